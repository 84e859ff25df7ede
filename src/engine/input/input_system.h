#pragma once
// The input phase: SDL events (when SDL video is up), replayed and injected events become
// this frame's input; a recording gets them too.
#include <cstdint>
#include <cstdio>
#include <map>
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

    // Replays the events of a recording in the frames they were recorded in.
    // False with a message naming the file and line on a bad file (or a directory);
    // nothing is replayed then.
    bool load_replay(const std::string& path, std::string& error);
    // Writes each frame's events as a JSON line; the file is closed with the system.
    bool start_recording(const std::string& path);
    // Closes the recording; false when any line of it could not be written.
    bool finish_recording();

private:
    void poll_sdl();
    int finger_id(std::int64_t touch, std::int64_t finger, bool make);
    WorldImpl& w_;
    Input input_;
    std::map<std::uint64_t, std::vector<InputEvent>> replay_;
    std::FILE* record_ = nullptr;
    bool record_failed_ = false;
    std::vector<std::pair<std::pair<std::int64_t, std::int64_t>, int>> fingers_;
    bool mouse_down_ = false;
};

// One recording line: {"frame": N, "events": [...]}.
std::string encode_input_line(std::uint64_t frame, const std::vector<InputEvent>& events);
bool decode_input_line(const std::string& line, std::uint64_t& frame, std::vector<InputEvent>& events,
                       std::string& error);

}  // namespace ek
