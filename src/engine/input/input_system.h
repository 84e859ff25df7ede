#pragma once
// The input phase: SDL events (when SDL video is up), replayed and injected events become
// this frame's input; a recording gets them too.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/world_impl.h"
#include "engine/input/replay_reader.h"
#include "platform/input.h"

union SDL_Event;

namespace ek {

struct Viewport;

// Whether `name` is a key's name as a window gives it ("-", "=", "Return", "A", "Left";
// any case), which is what a key event of the game carries.
bool is_key_name(std::string_view name);

// What the input phase reaches inside Input: the events queued for the next frame, and
// the start of a frame.
template <>
struct EnginePart<Input> {
    static std::vector<InputEvent>& pending(Input& in) { return in.pending_; }
    static void begin(Input& in, float unscaled_dt) { in.begin(unscaled_dt); }
    // Forgets the last frame's events, which it has had: a picture drawn again while the
    // game is paused sees no key go down twice. What waits for the next frame stays.
    static void forget_frame(Input& in) {
        in.forget_went_down();
        in.primary_went_down_ = false;
        in.claimed_now_.clear();
        in.frame_.clear();
    }
};

class InputSystem : public Subsystem {
public:
    explicit InputSystem(WorldImpl& w) : w_(w) {}
    ~InputSystem() override;
    int order() const override { return 10; }
    void begin_frame(float unscaled_dt) override;

    Input& input() { return input_; }

    // Something drawn over the game (a full-screen ad) that takes events before the UI
    // and the game see them: an event it returns true for is its own. The recording
    // keeps every event, so a replay goes the same way.
    void set_capture(std::function<bool(const InputEvent&)> capture) { capture_ = std::move(capture); }
    // A tool over the window (the workbench) that sees SDL's events before they become
    // the game's: one it returns true for never reaches the game, nor a recording.
    void set_window_filter(std::function<bool(const SDL_Event&)> filter) { window_filter_ = std::move(filter); }
    // Reads the window's events outside a frame of the game (the game paused): what the
    // filter leaves waits for the next frame that runs.
    void poll_window();
    // Takes a press of `key` out of what waits for the next frame; true if there was one.
    bool take_key_press(std::string_view key);

    // Replays the events of a recording (a file or a pipe) in the frames they were
    // recorded in, reading it as the frames come (replay_reader.h). Its first line is read
    // here. With `wait` a frame waits for its line (a headless run: the same every time);
    // without, it takes what has come (a window). A wait ends when `stop` says so.
    // False with a message naming the file and line on a bad first line, or a directory.
    bool load_replay(const std::string& path, std::string& error, bool wait = true, std::function<bool()> stop = {});
    // The same from any source of a recording's text (a shared run, in memory); `name`
    // names it in errors.
    bool load_replay(const std::string& name, ReplayReader::Source source, std::string& error, bool wait = true);
    // Reads the recording up to `frame`, which begin_frame does too; after `failed`,
    // replay_error() names the file and line, and nothing more is replayed.
    ReplayReader::Status advance_replay(std::uint64_t frame);
    const std::string& replay_error() const { return replay_error_; }
    // What the recording says of its run: the seed, the frame time of a headless run or
    // of a frame of a run in a window (real time), and its last frame (once read).
    std::optional<std::uint64_t> replay_seed() const { return replay_ ? replay_->seed() : std::nullopt; }
    // How the recording says its run began (its first line); null without a recording.
    const RunHead* replay_head() const { return replay_ ? &replay_->head() : nullptr; }
    std::optional<float> replay_frame_time(std::uint64_t frame) const {
        return replay_ ? replay_->frame_time(frame) : std::nullopt;
    }
    std::optional<std::uint64_t> replay_last_frame() const { return replay_ ? replay_->last_frame() : std::nullopt; }
    // Writes a first line saying how the run was made (the data folder's hash it begins
    // with added), then each frame's events as a JSON line; with `every_frame` (a run in
    // real time) every frame gets a line with its own frame time. The file is closed with
    // the system.
    bool start_recording(const std::string& path, RunHead head, bool every_frame);
    // A data file saved again between two frames: the next frame's line carries it.
    void record_reload(const std::string& file, const std::string& hash);
    // Whether a data file was loaded again in this run (a shared run cannot carry it).
    bool data_reloaded() const { return data_reloaded_; }
    // The reloads the recording has before the frames now due (after advance_replay).
    std::vector<RecordedReload> take_replay_reloads();
    // Says, once in a replay, that it runs on other data than the recorded run did.
    void replay_data_differs(const std::string& what);
    // Ends the recording with the run's last frame, when given, and closes it; false when
    // any line of it could not be written.
    bool finish_recording(std::optional<std::uint64_t> last_frame = std::nullopt);

    // Hears every frame's input as a recording keeps it: its events, its frame time and the
    // screen's edges when they changed (null: as before).
    using FrameTap = std::function<void(std::uint64_t frame, const std::vector<InputEvent>& events, float dt,
                                        const SafeInsets* insets)>;
    void set_frame_tap(FrameTap tap) { tap_ = std::move(tap); }
    // Offered each event of the window first: one it returns true for never reaches the
    // game nor a recording (the controls of a watched run, which take them all, so that the
    // game hears only the run; a panel over the game).
    void set_live_filter(std::function<bool(const InputEvent&)> filter) { live_filter_ = std::move(filter); }
    // Stops replaying: from the next frame on only live input comes (a race's own world,
    // once the run has brought it to the level).
    void end_replay() { replay_.reset(); }
    bool replaying() const { return replay_ != nullptr; }

    // The screen's unsafe edges as the device has them now, in canvas pixels. While a
    // recording replays, the recording's edges stand instead (the layout it was played on).
    void set_device_insets(SafeInsets insets) { device_insets_ = insets; }

    // Canvas places are kept to an eighth of a pixel, finer than any screen, so that a run
    // packs small; the same for every source, so a replay goes the same way.
    static float kept_place(float v) { return std::round(v * 8.0f) / 8.0f; }

private:
    void poll_sdl();
    // One of SDL's events, as what it means to the game, onto `pending`.
    void window_event(const SDL_Event& ev, std::vector<InputEvent>& pending, std::ptrdiff_t& hidden_at);
    void mouse_event(const SDL_Event& ev, const Viewport& vp, std::vector<InputEvent>& pending);
    void finger_event(const SDL_Event& ev, const Viewport& vp, std::vector<InputEvent>& pending);
    // The screen's edges for this frame; true when they changed.
    bool take_insets(std::optional<SafeInsets> from_replay);
    int finger_id(std::int64_t touch, std::int64_t finger, bool make);
    WorldImpl& w_;
    Input input_;
    std::unique_ptr<ReplayReader> replay_;
    bool replay_wait_ = true;
    std::string replay_error_;
    bool record_every_frame_ = false;
    std::FILE* record_ = nullptr;
    bool record_failed_ = false;
    std::vector<RecordedReload> reloads_to_record_;
    std::string replay_path_;
    bool said_data_differs_ = false;
    std::vector<std::pair<std::pair<std::int64_t, std::int64_t>, int>> fingers_;
    bool mouse_down_ = false;
    std::function<bool(const InputEvent&)> capture_;
    std::function<bool(const SDL_Event&)> window_filter_;
    FrameTap tap_;
    std::function<bool(const InputEvent&)> live_filter_;
    SafeInsets device_insets_;
    SafeInsets insets_;  // as this system last gave them to the UI
    bool data_reloaded_ = false;
};

}  // namespace ek
