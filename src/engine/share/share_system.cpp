/*
 * Records the input of the run being played and turns it into a link on request. keep() installs a
 * tap on the input system that fills run_ frame by frame; share() takes a copy through
 * run_so_far() and offers it to the host, or builds the link here when the host does not take it.
 * The outcome comes back through a callback and lands in state_ and link_, where the game can poll
 * it.
 */
#include "engine/share/share_system.h"

#include <SDL.h>

#include <cstdio>

#include "engine/host/host.h"
#include "engine/input/input_system.h"
#include "engine/share/run_link.h"

namespace ek {

RunViews& RunViews::get() {
    static RunViews views;
    return views;
}

// Only the address is kept, so the int must outlive every later read of the score.
void set_run_score(const int* score) { RunViews::get().score = score; }
void set_run_player_tag(std::string tag) { RunViews::get().player_tag = std::move(tag); }

void ShareSystem::keep(RunRecord head) {
    run_ = std::move(head);
    run_.frames.clear();
    keeping_ = true;
    too_long_ = false;
    events_ = 0;
    w_.system<InputSystem>().set_frame_tap(
        [this](std::uint64_t frame, const std::vector<InputEvent>& events, float dt, const SafeInsets* insets) {
            if (too_long_) return;
            const bool own_dt = float_bits(dt) != float_bits(run_.dt);
            // Plain frames are skipped: input on frames 3 and 10 alone gives two entries, and
            // their frame numbers hold the gap.
            if (events.empty() && !own_dt && !insets) return;
            events_ += events.size();
            // Frames have a cap of their own because one may be kept for its dt or insets without
            // holding an event.
            if (events_ > RunLimits::events || run_.frames.size() >= RunLimits::events || frame > RunLimits::frames) {
                too_long_ = true;  // past what a link may hold: kept no more
                run_.frames = {};
                return;
            }
            RunFrame f;
            f.frame = frame;
            f.events = events;
            if (own_dt) f.dt = dt;
            if (insets) f.insets = *insets;
            run_.frames.push_back(std::move(f));
        });
}

std::string ShareSystem::why_not() const {
    if (!keeping_) return "the run was not kept";
    if (too_long_) return "the run grew past what a link may hold";
    // A file saved while the game ran changed it, and a link holds no files.
    if (auto* in = w_.find_system<InputSystem>(); in && in->data_reloaded())
        return "data files were loaded again while this run was played, and a link holds none";
    return {};
}

std::optional<RunRecord> ShareSystem::run_so_far() const {
    if (!why_not().empty()) return std::nullopt;
    RunRecord run = run_;
    // Set on the copy, so run_ keeps growing and can be shared again later.
    run.last_frame = w_.clock.frame;
    leave_out_moves(run);
    return run;
}

void ShareSystem::share() {
    if (w_.beside || w_.watched || *state_ == ShareState::working) return;
    const std::optional<RunRecord> run = run_so_far();
    if (!run) {
        w_.log.error("share: " + why_not());
        *state_ = too_long_ ? ShareState::too_long : ShareState::failed;
        return;
    }
    *state_ = ShareState::working;
    // Weak, and without `this`, so a late answer neither keeps the state alive nor touches a
    // destroyed system.
    std::weak_ptr<ShareState> state = state_;
    std::weak_ptr<std::string> link = link_;
    auto done = [state, link](host::ShareOutcome outcome, const std::string& made) {
        auto s = state.lock();
        auto l = link.lock();
        if (!s || !l) return;  // the world that asked is gone
        *l = made;
        switch (outcome) {
        case host::ShareOutcome::shared: *s = ShareState::shared; break;
        case host::ShareOutcome::copied: *s = ShareState::copied; break;
        case host::ShareOutcome::failed: *s = ShareState::failed; break;
        case host::ShareOutcome::too_long: *s = ShareState::too_long; break;
        }
    };
    // The state is already working, so done may be called before this returns.
    if (host::share_run(pack_run(*run), done)) return;
    // The desktop: the link is made here, printed and put on the clipboard.
    std::string error;
    const std::string made = run_link(*run, default_page(), error);
    if (made.empty()) {
        w_.log.error("share: " + error);
        // The outcome hangs on the wording of run_link's error: it must go on containing "too
        // long".
        done(error.find("too long") != std::string::npos ? host::ShareOutcome::too_long : host::ShareOutcome::failed, {});
        return;
    }
    std::printf("%s\n", made.c_str());
    std::fflush(stdout);
    // Without video or a clipboard the printed link still counts as shared.
    const bool copied = SDL_WasInit(SDL_INIT_VIDEO) && SDL_SetClipboardText(made.c_str()) == 0;
    done(copied ? host::ShareOutcome::copied : host::ShareOutcome::shared, made);
}

namespace {
ShareSystem& shares(World& w) { return impl_of(w).system<ShareSystem>(); }
}  // namespace

void share_run(World& w) { shares(w).share(); }
ShareState share_state(World& w) { return shares(w).state(); }

}  // namespace ek
