/*
 * Turns a request for a shared run, from the page or the command line, into a mode and a decoded
 * record, then drives a session in that mode. read_shared_start settles the mode, and a run that
 * cannot be read or comes from another build becomes a fault instead of an error return.
 * SharedPlay is then used in order: prepare loads the run as input replay where it is needed,
 * begin hooks the overlay and ghost into the world and loop, and frame is called repeatedly. The
 * flag catching_up_ ties these together: while it is set, the replay plays a race's own world and
 * live input is swallowed.
 */
#include "engine/app/shared_play.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "engine/data/json_read.h"
#include "engine/host/host.h"
#include "engine/input/input_system.h"
#include "engine/share/build_id.h"
#include "engine/share/run_link.h"
#include "engine/share/share_system.h"

namespace ek {

namespace {

// A full address carries the marker after '#', while a bare fragment must start with it. A file
// whose name starts with "run=" is therefore taken for a link.
bool is_link(const std::string& arg) {
    return arg.find("#run=") != std::string::npos || arg.find("#race=") != std::string::npos ||
           arg.rfind("run=", 0) == 0 || arg.rfind("race=", 0) == 0;
}

// A link, or a file: a packed run, a recording (--record's), or a link's text.
bool read_run_arg(const std::string& arg, RunRecord& run, bool& race, std::string& error) {
    // The mode stays at watch unless read_link changes it, so packed bytes never turn a watch into
    // a race. The caller's race flag is only ever raised here: a watch link does not undo it.
    LinkMode mode = LinkMode::watch;
    if (is_link(arg)) {
        if (!read_link(arg, run, mode, error)) return false;
        race = race || mode == LinkMode::race;
        return true;
    }
    const std::string name = printable(arg);
    struct stat st {};
    // Directories and devices are refused along with missing paths, because the size used below as
    // a bound has meaning for a regular file.
    if (::stat(arg.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = name + ": neither a link to a run nor a file that holds one";
        return false;
    }
    std::ifstream in(arg, std::ios::binary);
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    // Leading white space is skipped, so an indented recording is still recognised by its brace.
    // It is then read again by path, since part of the stream has been consumed.
    const std::size_t text_at = head.find_first_not_of(" \t\r\n");
    if (text_at != std::string::npos && head[text_at] == '{') return read_recording(arg, run, error);
    // Packed bytes or a link's text: either is small, and more is not read.
    const std::size_t most = std::max(RunLimits::packed_bytes, LinkLimits::text + 4096);
    std::string all = head;
    // Adds what the head did not cover, up to the limit. With a size of 10000 below the limit, the
    // head holds 4096 bytes and 5904 are copied; a file that fitted in the head adds none.
    std::copy_n(std::istreambuf_iterator<char>(in), std::min<std::size_t>(most, static_cast<std::size_t>(st.st_size)) -
                                                       std::min<std::size_t>(head.size(), static_cast<std::size_t>(st.st_size)),
                std::back_inserter(all));
    if (static_cast<std::size_t>(st.st_size) > most) {
        error = name + ": " + std::to_string(st.st_size) + " bytes, more than a run or its link may be";
        return false;
    }
    std::string why;
    bool ok = looks_packed(all) ? unpack_run(all, run, why) : read_link(all, run, mode, why);
    if (!ok) error = name + ": " + (looks_packed(all) ? "the run: " : "") + why;
    race = race || (!looks_packed(all) && mode == LinkMode::race);
    return ok;
}

}  // namespace

// The page's run takes precedence over the command line's, and its race flag replaces cfg.race.
// With neither present, the default mode, play, is returned and from_link stays false.
SharedStart read_shared_start(const RunConfig& cfg) {
    SharedStart s;
    RunRecord run;
    bool race = cfg.race;
    bool read = false;
    std::string error;
    host::PageRun page;
    if (host::page_run(page)) {
        s.from_link = true;
        race = page.race;
        if (!page.fault.empty()) {
            s.mode = SharedStart::Mode::fault;
            s.fault = page.fault;
            return s;
        }
        read = unpack_run(page.packed, run, error);
        if (!read) error = "the run: " + error;
    } else if (!cfg.shared_run.empty()) {
        s.from_link = true;
        read = read_run_arg(cfg.shared_run, run, race, error);
    } else {
        return s;
    }
    if (!read) {
        s.mode = SharedStart::Mode::fault;
        s.fault = error;
        return s;
    }
    s.run = std::move(run);
    // The run is moved into the result before this check, so the fault still carries it and next()
    // can offer its level.
    if (s.run->build != build_id()) {
        s.mode = SharedStart::Mode::fault;
        s.fault = "This run was played on another build of the game (" + s.run->build + "; this is " + build_id() +
                  "), where it would not play the same.";
        return s;
    }
    s.mode = race ? SharedStart::Mode::race : SharedStart::Mode::watch;
    return s;
}

SharedPlay::SharedPlay(SharedStart start, World& world, bool windowed)
    : start_(std::move(start)), world_(world), windowed_(windowed) {}

// A fault whose run could not be read still gets memory settings, but empty ones.
std::unique_ptr<Settings> SharedPlay::settings() const {
    if (!start_.from_link) return nullptr;
    return start_.run ? std::make_unique<MemorySettings>(start_.run->settings) : std::make_unique<MemorySettings>();
}

bool SharedPlay::prepare(std::string& error) {
    WorldImpl& w = impl_of(world_);
    using Mode = SharedStart::Mode;
    if (start_.mode == Mode::watch) w.watched = true;
    // A race's own world plays the run up to its first level, where the player takes over.
    if (start_.mode == Mode::race && !w.system<InputSystem>().replaying()) {
        // With a build order of menu then level, a run that began in the menu has to be caught up,
        // and so does one whose scene is not in the list. A run that began in the level needs no
        // catching up, as the player can start there at once.
        const auto& order = world_.build_order();
        const std::string scene = first_scene(world_, *start_.run);
        const auto at = std::find(order.begin(), order.end(), scene);
        catching_up_ = at == order.begin() || at == order.end();
    }
    // This return also protects the dereference below: a fault may have no run, while watch and
    // race always have one.
    if (start_.mode != Mode::watch && !catching_up_) return true;
    return w.system<InputSystem>().load_replay("the shared run", text_source(recording_text(*start_.run)), error,
                                               !windowed_);
}

bool SharedPlay::begin(FrameLoop& loop, std::string& error) {
    WorldImpl& w = impl_of(world_);
    overlay_ = &w.system<RunOverlay>();
    // The overlay sees each event first, even while catching up, so its own controls keep working.
    // The lambdas set in this method capture this, so the object must stay in place for as long as
    // they can be called.
    w.system<InputSystem>().set_live_filter([this](const InputEvent& e) { return overlay_->take(e) || catching_up_; });
    switch (start_.mode) {
    case SharedStart::Mode::watch: overlay_->watch(); break;
    case SharedStart::Mode::race: {
        ghost_ = std::make_unique<Ghost>(*start_.run);
        if (!ghost_->start(w.data_dir, error)) return false;
        w.system<GhostView>().show(ghost_.get());
        overlay_->race([this] { return ghost_->score(); }, [this] { return ghost_->over(); },
                       [this] { return catching_up_; });
        loop.set_before_step([this](float dt) { ghost_->keep_pace(dt); });
        loop.set_driving(!catching_up_);
        break;
    }
    case SharedStart::Mode::fault:
        overlay_->fault(start_.run ? "This run is from another build" : "This link cannot be played",
                        start_.fault, start_.run.has_value());
        break;
    case SharedStart::Mode::play: break;
    }
    return true;
}

bool SharedPlay::frame(FrameLoop& loop) {
    switch (start_.mode) {
    case SharedStart::Mode::watch: return watch_frame(loop);
    case SharedStart::Mode::race: return race_frame(loop);
    default: return loop.step();
    }
}

bool SharedPlay::watch_frame(FrameLoop& loop) {
    const std::uint64_t last = start_.run->last_frame;
    overlay_->set_over(loop.frames_run() >= last);
    // At speed 4 one call makes four steps, and reaching the last frame between them ends the
    // session at once.
    if (!windowed_) {
        // Headless, a frame of the loop is the run's next frames at its speed.
        for (int n = 0; n < overlay_->speed(); ++n)
            if (loop.frames_run() >= last || !loop.step()) return false;
        return true;
    }
    const auto now = std::chrono::steady_clock::now();
    // timed_ still holds the previous call's answer here, so the first call and the first one
    // after a pause count no elapsed time. Otherwise the whole pause would be owed at once.
    const double real = timed_ ? std::chrono::duration<double>(now - last_).count() : 0.0;
    last_ = now;
    timed_ = !overlay_->paused() && !overlay_->over();
    // A stall counts as at most a quarter of a second, before the speed is applied.
    if (timed_) owed_ += std::min(real, 0.25) * overlay_->speed();
    else owed_ = 0;
    // The run's frames whose time has come, at the speed asked, a few at most at once; the
    // last is shown (when the next would not fit, by the frame time of this one).
    const int most = 2 * overlay_->speed();
    int stepped = 0;
    bool shown = false;
    while (timed_ && stepped < most && loop.frames_run() < last) {
        const double dt = loop.next_frame_time();
        // The small tolerance keeps rounding in the sums from putting off a frame that is due.
        if (owed_ + 1e-6 < dt) break;
        owed_ = std::max(0.0, owed_ - dt);
        ++stepped;
        // Decided before stepping, because the step itself does the showing. At speed 2 with 1/60
        // s elapsed and frames of 1/60 s, 2/60 is owed: the first step leaves 1/60 and stays
        // unshown, the second leaves nothing and is shown.
        shown = stepped == most || owed_ + 1e-6 < dt || loop.frames_run() + 1 >= last;
        if (!(shown ? loop.step() : loop.step_unshown())) return false;
        if (shown) break;
    }
    if (stepped == most) owed_ = 0;  // a slow screen watches slower rather than fall behind
    // Reached when paused, over, or when too little time is owed for a frame; the picture is still
    // redrawn so that the overlay can change.
    if (!shown) loop.show_again();
    return true;
}

bool SharedPlay::race_frame(FrameLoop& loop) {
    if (!catching_up_) return loop.step();
    InputSystem& in = impl_of(world_).system<InputSystem>();
    // Windowed, catching up is spread over several calls of about 8 ms each, with at least one
    // frame stepped per call. Headless, the loop runs on until the handover.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(8);
    for (;;) {
        // The level: the player takes over from here.
        if (world_.active_scene_index() >= 1 || loop.frames_run() >= start_.run->last_frame) {
            // The replay ends before the flag drops, so recorded and live input do not both steer
            // the world. The code player, held back since begin, may drive from the next frame.
            in.end_replay();
            catching_up_ = false;
            loop.set_driving(true);
            break;
        }
        if (!(windowed_ ? loop.step_unshown() : loop.step())) return false;
        if (windowed_ && std::chrono::steady_clock::now() >= until) break;
    }
    if (windowed_) loop.show_again();
    return true;
}

nlohmann::json SharedPlay::state() const {
    // Indexed by the enum's value, so the names must keep the order of SharedStart::Mode.
    static const char* const modes[] = {"play", "watch", "race", "fault"};
    nlohmann::json j{{"mode", modes[static_cast<int>(start_.mode)]}, {"catching_up", catching_up_}};
    if (overlay_) {
        j["speed"] = overlay_->speed();
        j["paused"] = overlay_->paused();
        j["over"] = overlay_->over();
        j["panel"] = overlay_->fault_shown();
    }
    if (const int* score = RunViews::get().score) j["score"] = *score;
    if (ghost_) {
        j["ghost_score"] = ghost_->score();
        j["ghost_over"] = ghost_->over();
    }
    if (!start_.fault.empty()) j["fault"] = start_.fault;
    return j;
}

// The copy keeps the run and from_link, so the next session starts from the same record and its
// settings. The fault text is cleared, as state() would otherwise go on reporting it.
std::optional<SharedStart> SharedPlay::next() {
    if (!overlay_) return std::nullopt;
    SharedStart::Mode mode;
    switch (overlay_->take_ask()) {
    case RunOverlay::Ask::watch_again: mode = SharedStart::Mode::watch; break;
    case RunOverlay::Ask::race: mode = SharedStart::Mode::race; break;
    case RunOverlay::Ask::play_anew: mode = SharedStart::Mode::play; break;
    default: return std::nullopt;
    }
    SharedStart s = start_;
    s.mode = mode;
    s.fault.clear();
    return s;
}

}  // namespace ek
