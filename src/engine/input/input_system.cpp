/*
 * Gathers each frame's input from a replay, the window and injected events into one queue, and
 * passes it to Input. begin_frame fixes the order: replay, screen edges, window, clean-up,
 * recording, tap, capture, and last Input's own begin. The recording and the tap come before the
 * capture, so they keep events that the game itself never gets. SDL events pass the window filter
 * first and the live filter after translation, both ahead of the recording. A replay that fails is
 * dropped, and its message stays behind in replay_error_.
 */
#include "engine/input/input_system.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/data/data_hash.h"
#include "engine/data/json_read.h"
#include "engine/render/draw_list.h"
#include "engine/ui/ui_system.h"

namespace ek {

using nlohmann::json;

// SDL's own table of names, which needs no window: the events of one say the same names.
bool is_key_name(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    const std::string text(name);
    return SDL_GetScancodeFromName(text.c_str()) != SDL_SCANCODE_UNKNOWN;
}

// Closes the file without a last_frame line; a reader then takes the last frame's line as the end.
InputSystem::~InputSystem() {
    if (record_) std::fclose(record_);
}

// record_failed_ stays set from the first short write on, so the result speaks for the whole
// recording and not just for this last line. With no recording open there is nothing to fail, and
// the answer is true.
bool InputSystem::finish_recording(std::optional<std::uint64_t> last_frame) {
    if (!record_) return true;
    if (last_frame) {
        const std::string line = json{{"last_frame", *last_frame}}.dump() + "\n";
        if (std::fwrite(line.data(), 1, line.size(), record_) != line.size()) record_failed_ = true;
    }
    // Closing writes out what is still buffered, so a full disk may show only here.
    if (std::fclose(record_) != 0) record_failed_ = true;
    record_ = nullptr;
    return !record_failed_;
}

bool InputSystem::load_replay(const std::string& path, std::string& error, bool wait, std::function<bool()> stop) {
    replay_.reset();
    replay_error_.clear();
    ReplayReader::Source source;
    if (!open_replay_file(path, std::move(stop), source, error)) return false;
    return load_replay(path, std::move(source), error, wait);
}

bool InputSystem::load_replay(const std::string& path, ReplayReader::Source source, std::string& error, bool wait) {
    replay_.reset();
    replay_error_.clear();
    replay_ = std::make_unique<ReplayReader>(path, std::move(source));
    replay_wait_ = wait;
    replay_path_ = path;
    said_data_differs_ = false;
    // start() reads just the first line, which is enough to know the recorded data hash. The
    // folders are compared only when both the recording and this run have one.
    if (replay_->start() == ReplayReader::Status::ok) {
        if (const auto& recorded = replay_->data_hash(); recorded && !w_.data_dir.empty() && *recorded != folder_hash(w_.data_dir))
            replay_data_differs("the data folder " + w_.data_dir + " is not the one the recorded run began with");
        return true;
    }
    // A status other than ok with no error text means `stop` ended the wait, so a message is made
    // up here. It must be built before the reader goes, as the text belongs to the reader.
    error = replay_->error().empty() ? printable(path) + ": stopped before its first line" : replay_->error();
    replay_.reset();
    return false;
}

ReplayReader::Status InputSystem::advance_replay(std::uint64_t frame) {
    // With no reader, the kept message tells two cases apart: a replay that failed keeps answering
    // failed, while one that was never loaded, or was ended, answers ok.
    if (!replay_) return replay_error_.empty() ? ReplayReader::Status::ok : ReplayReader::Status::failed;
    ReplayReader::Status s = replay_->advance(frame, replay_wait_);
    if (s == ReplayReader::Status::failed) {
        replay_error_ = replay_->error();
        replay_.reset();
    }
    return s;
}

bool InputSystem::start_recording(const std::string& path, RunHead head, bool every_frame) {
    if (record_) std::fclose(record_);
    record_ = std::fopen(path.c_str(), "wb");
    record_failed_ = false;
    record_every_frame_ = every_frame;
    if (!record_) return false;
    // The folder is hashed only when the caller gave no hash of its own.
    if (!head.data && !w_.data_dir.empty()) head.data = folder_hash(w_.data_dir);
    const std::string line = encode_head(head) + "\n";
    // A short write here does not change the return value; finish_recording reports it.
    if (std::fwrite(line.data(), 1, line.size(), record_) != line.size()) record_failed_ = true;
    return true;
}

void InputSystem::record_reload(const std::string& file, const std::string& hash) {
    // Set even when nothing is being recorded, because data_reloaded() speaks of the run. The
    // reload itself waits for the next begin_frame, which then writes a line even if the frame has
    // no events.
    data_reloaded_ = true;
    if (record_) reloads_to_record_.push_back({file, hash});
}

std::vector<RecordedReload> InputSystem::take_replay_reloads() {
    return replay_ ? replay_->take_due_reloads() : std::vector<RecordedReload>{};
}

void InputSystem::replay_data_differs(const std::string& what) {
    // exchange returns the old value, so only the first call after load_replay gets through to the
    // log.
    if (std::exchange(said_data_differs_, true)) return;
    w_.log.error(printable(replay_path_) + ": " + what + ": the replay may go otherwise than the recorded run");
}

bool InputSystem::take_insets(std::optional<SafeInsets> from_replay) {
    // In a replay, a frame without recorded edges keeps the ones in force; the device's own are
    // not looked at until the replay is over.
    SafeInsets now = replay_ ? from_replay.value_or(insets_) : device_insets_;
    for (float* v : {&now.left, &now.top, &now.right, &now.bottom})
        *v = std::isfinite(*v) ? std::clamp(kept_place(*v), 0.0f, 1e6f) : 0.0f;
    // Compared after rounding, so tiny changes do not count: 10.3 and 10.27 both become 10.25. The
    // clamp to 0..1e6 above matches what the replay reader accepts for insets.
    if (now == insets_) return false;
    insets_ = now;
    ui_system(w_.world).set_safe_insets(now);
    return true;
}

void InputSystem::begin_frame(float unscaled_dt) {
    std::uint64_t frame = w_.clock.frame;
    std::optional<SafeInsets> replay_insets;
    if (replay_) {
        // The frame loop has read up to this frame already; a world stepped on its own
        // (tests) reads here.
        if (advance_replay(frame) == ReplayReader::Status::failed) w_.log.error(replay_error_);
        // Asked again because a failed advance has just dropped the reader. For the same reason
        // the error above is logged once and not every frame.
        if (replay_) {
            for (InputEvent& e : replay_->take_due()) input_.inject(std::move(e));
            replay_insets = replay_->take_due_insets();
        }
    }
    const bool insets_changed = take_insets(replay_insets);
    poll_window();
    // The page and SDL may both say it was hidden: one focus loss a frame.
    auto lost = [](const InputEvent& e) { return e.type == InputEvent::Type::focus_lost; };
    if (auto& p = EnginePart<Input>::pending(input_); std::count_if(p.begin(), p.end(), lost) > 1)
        p.erase(std::remove_if(std::find_if(p.begin(), p.end(), lost) + 1, p.end(), lost), p.end());
    // Done here, for every source alike, so that a recording holds exactly what the game
    // used and replays to the same run.
    for (InputEvent& e : EnginePart<Input>::pending(input_)) {
        // Key events carry no canvas place, so there is nothing to round.
        if (e.type == InputEvent::Type::key_down || e.type == InputEvent::Type::key_up) continue;
        // One bad coordinate moves the whole point off the canvas. JSON has no NaN or infinity, so
        // such a value would be written as null, which the replay reader refuses.
        if (!std::isfinite(e.x) || !std::isfinite(e.y)) e.x = e.y = InputEvent::off_canvas;
        e.x = kept_place(e.x);
        e.y = kept_place(e.y);
    }
    auto& pending = EnginePart<Input>::pending(input_);
    // Null means "as before", both to the recorded line and to the tap.
    const SafeInsets* new_insets = insets_changed ? &insets_ : nullptr;
    // Without record_every_frame_, a frame in which nothing happened gets no line, and the -1
    // passed below leaves dt out of the lines that are written.
    if (record_ && (record_every_frame_ || !pending.empty() || !reloads_to_record_.empty() || new_insets)) {
        std::string line = encode_input_line(frame, pending, record_every_frame_ ? unscaled_dt : -1.0f,
                                             reloads_to_record_, new_insets) +
                           "\n";
        reloads_to_record_.clear();
        // Flushed line by line, so a run that is killed leaves its frames in the file, and a
        // reader on a pipe gets them as they happen.
        if (std::fwrite(line.data(), 1, line.size(), record_) != line.size() || std::fflush(record_) != 0)
            record_failed_ = true;
    }
    if (tap_) tap_(frame, pending, unscaled_dt, new_insets);
    if (capture_ && !pending.empty()) {
        // Closes the gaps in place: of three events with the second captured, the third moves to
        // place 1, `kept` ends at 2 and the queue is cut to two.
        std::size_t kept = 0;  // in order: the capture acts on each event as it comes
        for (std::size_t i = 0; i < pending.size(); ++i)
            if (!capture_(pending[i])) {
                if (kept != i) pending[kept] = std::move(pending[i]);
                ++kept;
            }
        pending.resize(kept);
    }
    EnginePart<Input>::begin(input_, unscaled_dt);
}

void InputSystem::poll_window() {
    if (!SDL_WasInit(SDL_INIT_VIDEO) || w_.beside) return;
    auto& pending = EnginePart<Input>::pending(input_);
    // Only what this poll adds is offered to the live filter; replayed and injected events already
    // in the queue lie before this mark. window_event erases only behind it, so the mark stays
    // valid.
    const std::size_t before = pending.size();
    poll_sdl();
    if (live_filter_)
        pending.erase(std::remove_if(pending.begin() + static_cast<std::ptrdiff_t>(before), pending.end(),
                                     [this](const InputEvent& e) { return live_filter_(e); }),
                      pending.end());
}

// Compares the name exactly, upper and lower case included, and removes each waiting press of it.
// The release stays queued, which does no harm: Input ignores the release of a key it does not
// hold.
bool InputSystem::take_key_press(std::string_view key) {
    auto& pending = EnginePart<Input>::pending(input_);
    const auto n = std::erase_if(
        pending, [&](const InputEvent& e) { return e.type == InputEvent::Type::key_down && e.key == key; });
    return n > 0;
}

int InputSystem::finger_id(std::int64_t touch, std::int64_t finger, bool make) {
    for (auto& [key, id] : fingers_)
        if (key.first == touch && key.second == finger) return id;
    // Only a finger going down may make an id; a move or lift of a finger that is not known gets
    // -1.
    if (!make) return -1;
    // The lowest id not in use, so the ids of a replay stay small and stable.
    int id = 1;
    while (std::any_of(fingers_.begin(), fingers_.end(), [&](const auto& f) { return f.second == id; })) ++id;
    // Ids start at 1, since 0 is the mouse. With 1 and 3 in use the new finger gets 2.
    fingers_.push_back({{touch, finger}, id});
    return id;
}

void InputSystem::poll_sdl() {
    const Viewport* vp = nullptr;
    if (auto* dl = w_.find_system<DrawList>()) vp = &dl->viewport;
    // Stands in when there is no draw list, so positions can still be converted.
    Viewport fallback;
    if (!vp) vp = &fallback;
    auto& pending = EnginePart<Input>::pending(input_);
    std::ptrdiff_t hidden_at = -1;  // the first focus loss SDL told of in this poll
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        // An event the filter keeps is skipped altogether, even a request to quit.
        if (window_filter_ && window_filter_(ev)) continue;
        switch (ev.type) {
        case SDL_QUIT: w_.quit_requested = true; break;
        case SDL_WINDOWEVENT: window_event(ev, pending, hidden_at); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // The repeats of a key held down would otherwise each count as a new press in
            // key_down().
            if (ev.key.repeat) break;
            const char* name = SDL_GetKeyName(ev.key.keysym.sym);
            if (!name || !*name) break;
            pending.push_back(ev.type == SDL_KEYDOWN ? InputEvent::key_press(name) : InputEvent::key_release(name));
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION: mouse_event(ev, *vp, pending); break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: finger_event(ev, *vp, pending); break;
        default: break;
        }
    }
}

// Put away, as a hidden page is; a window merely behind another is still seen. One shown
// again before the game saw it go (a window opening: hidden, then shown) was never away.
void InputSystem::window_event(const SDL_Event& ev, std::vector<InputEvent>& pending, std::ptrdiff_t& hidden_at) {
    if (ev.window.event == SDL_WINDOWEVENT_MINIMIZED || ev.window.event == SDL_WINDOWEVENT_HIDDEN) {
        // Only the first hide sets the mark. Events are only appended during a poll, so the index
        // still fits when a show arrives.
        if (hidden_at < 0) hidden_at = static_cast<std::ptrdiff_t>(pending.size());
        pending.push_back(InputEvent::focus_lost());
    } else if ((ev.window.event == SDL_WINDOWEVENT_SHOWN || ev.window.event == SDL_WINDOWEVENT_RESTORED) &&
               hidden_at >= 0) {
        // Takes back the focus losses queued since the mark and leaves other events in place. A
        // window hidden in an earlier poll has no mark now, and its loss stands.
        pending.erase(std::remove_if(pending.begin() + hidden_at, pending.end(),
                                     [](const InputEvent& e) { return e.type == InputEvent::Type::focus_lost; }),
                      pending.end());
        hidden_at = -1;
    }
}

// The left button is pointer 0. Touch makes mouse events of its own too; the finger events
// already count.
void InputSystem::mouse_event(const SDL_Event& ev, const Viewport& vp, std::vector<InputEvent>& pending) {
    if (ev.type == SDL_MOUSEMOTION) {
        // Motion counts only while the left button is down, so the mouse, like a finger, sends
        // moves only between a press and a release.
        if (ev.motion.which == SDL_TOUCH_MOUSEID || !mouse_down_) return;
        Vec2 c = vp.mouse_to_canvas(ev.motion.x, ev.motion.y);
        pending.push_back(InputEvent::move(0, c.x, c.y));
        return;
    }
    if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) return;
    Vec2 c = vp.mouse_to_canvas(ev.button.x, ev.button.y);
    bool down = ev.type == SDL_MOUSEBUTTONDOWN;
    // Keeps presses and releases in pairs: a second press in a row, or a release whose press was
    // never seen, adds nothing.
    if (down == mouse_down_) return;
    mouse_down_ = down;
    pending.push_back(down ? InputEvent::down(0, c.x, c.y) : InputEvent::up(0, c.x, c.y));
}

// Finger positions are 0..1 of the window; ids are tracked from events only. The mouse
// already counts as pointer 0 (with SDL_HINT_MOUSE_TOUCH_EVENTS set).
void InputSystem::finger_event(const SDL_Event& ev, const Viewport& vp, std::vector<InputEvent>& pending) {
    if (ev.tfinger.touchId == SDL_MOUSE_TOUCHID) return;
    Vec2 c =
        vp.to_canvas(ev.tfinger.x * static_cast<float>(vp.window_w), ev.tfinger.y * static_cast<float>(vp.window_h));
    int id = finger_id(ev.tfinger.touchId, ev.tfinger.fingerId, ev.type == SDL_FINGERDOWN);
    // Happens when the finger's press never got here, for instance because the window filter took
    // it.
    if (id < 0) return;
    if (ev.type == SDL_FINGERDOWN) {
        pending.push_back(InputEvent::down(id, c.x, c.y));
    } else if (ev.type == SDL_FINGERMOTION) {
        pending.push_back(InputEvent::move(id, c.x, c.y));
    } else {
        pending.push_back(InputEvent::up(id, c.x, c.y));
        // The id is freed only after the lift is queued; the next finger to go down may then get
        // the same number.
        fingers_.erase(std::remove_if(fingers_.begin(), fingers_.end(), [&](const auto& f) { return f.second == id; }),
                       fingers_.end());
    }
}

}  // namespace ek
