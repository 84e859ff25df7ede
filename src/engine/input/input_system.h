#pragma once
// The input phase: SDL events (when SDL video is up), replayed and injected events become
// this frame's input; a recording gets them too.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/world_impl.h"
#include "platform/input.h"

namespace ek {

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

    // Replays the events of a recording in the frames they were recorded in.
    // False with a message naming the file and line on a bad file (or a directory);
    // nothing is replayed then.
    bool load_replay(const std::string& path, std::string& error);
    // What the recording says of its run: the seed, the frame time of a headless run,
    // and the frame time of each frame of a run in a window (real time).
    std::optional<std::uint64_t> replay_seed() const { return replay_seed_; }
    std::optional<float> replay_frame_time(std::uint64_t frame) const;
    // Writes a first line with the run's seed and frame time, then each frame's events as
    // a JSON line; with `every_frame` (a run in real time) every frame gets a line with
    // its own frame time. The file is closed with the system.
    bool start_recording(const std::string& path, std::uint64_t seed, float dt, bool every_frame);
    // Closes the recording; false when any line of it could not be written.
    bool finish_recording();

private:
    void poll_sdl();
    int finger_id(std::int64_t touch, std::int64_t finger, bool make);
    WorldImpl& w_;
    Input input_;
    std::map<std::uint64_t, std::vector<InputEvent>> replay_;
    std::map<std::uint64_t, float> replay_dt_;  // frame times recorded in real time
    std::optional<std::uint64_t> replay_seed_;
    std::optional<float> replay_default_dt_;
    bool record_every_frame_ = false;
    std::FILE* record_ = nullptr;
    bool record_failed_ = false;
    std::vector<std::pair<std::pair<std::int64_t, std::int64_t>, int>> fingers_;
    bool mouse_down_ = false;
    std::function<bool(const InputEvent&)> capture_;
};

// One recording line: {"frame": N, "events": [...]}, with "dt" when the frame's time is
// kept (dt < 0: not kept).
std::string encode_input_line(std::uint64_t frame, const std::vector<InputEvent>& events, float dt = -1);
bool decode_input_line(const std::string& line, std::uint64_t& frame, std::vector<InputEvent>& events,
                       std::string& error, std::optional<float>* dt = nullptr);

}  // namespace ek
