#pragma once
// A whole run of the game as data: how it was started (the build, the seed, the frame
// time, the first scene, the settings and the ad service it began with) and the input of
// every frame. Replayed from its start it plays to the same end, so it is all a shared
// link carries: never a score, which only a replay may tell.
//
// Packed (pack_run) it is a few bytes a frame with input and nothing for the others:
//
//   "EKR" version            varint, 1
//   build, scene, ads        a varint length and the bytes
//   seed                     varint
//   dt, ads latency          a float's 4 bytes, a double's 8 (little-endian)
//   settings                 a count, then each key, a kind (0 int, 1 float) and its value
//   last frame               varint
//   frame times              a count of runs, then each: frames, then a time
//   insets                   a count, then each: frames since the last change, 4 places
//   keys                     a count, then each key name once
//   input                    a count of frames with input, then each: frames since the
//                            last, a count of events, then each event
//
// Varints are 7 bits a byte, low first; signed values are zig-zagged. A canvas place that
// is a whole eighth of a pixel (as the input system keeps them) is a varint of eighths,
// from the pointer's last place; any other float is written whole. A frame time that is a
// whole 2880th of a second (as a window's frames are kept) is a varint of those.
//
// Unpacking is for bytes from anywhere: every count is checked against what is left and
// against the limits below before anything is made, and each fault names its field.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/replay_reader.h"
#include "platform/input.h"
#include "platform/settings.h"
#include "platform/ui.h"

namespace ek {

struct RunFrame {
    std::uint64_t frame = 0;
    std::vector<InputEvent> events;
    std::optional<float> dt;  // a frame in real time (a window) keeps its own
    std::optional<SafeInsets> insets;  // the screen's edges changed in this frame
    bool operator==(const RunFrame&) const = default;
};

struct RunRecord {
    std::string build;
    std::uint64_t seed = 0;
    float dt = 1.0f / 60.0f;
    std::string scene;     // "": the first of the build order
    SettingsMap settings;  // as the run began
    std::string ads = "ok";
    double ads_latency = 0.3;
    // Frames with input, a frame time of their own or new insets, in order, each once.
    std::vector<RunFrame> frames;
    std::uint64_t last_frame = 0;
    bool operator==(const RunRecord&) const = default;
};

// What a run may hold, so that a hostile one costs little to refuse.
struct RunLimits {
    static constexpr std::size_t packed_bytes = std::size_t{1} << 20;
    static constexpr std::uint64_t frames = std::uint64_t{1} << 22;  // about 19 hours at 60 a second
    static constexpr std::size_t events = std::size_t{1} << 20;
    static constexpr std::size_t events_in_frame = 4096;
    static constexpr std::size_t settings = 64;
    static constexpr std::size_t keys = 256;
    static constexpr std::size_t name_bytes = 64;  // build, scene, ad mode, a setting's key, a key's name
    static constexpr float place = 1e6f;  // a canvas place or inset, either way
};

// A float's bits: two frame times are the same only when these are (libc++ 13, the
// browser's, has no std::bit_cast).
inline std::uint32_t float_bits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// A pointer's moves change nothing in the game (a press is its button's from down to up,
// and nothing reads where a pointer is in between): a shared run leaves them out, and the
// frames that had nothing else.
void leave_out_moves(RunRecord& run);

std::string pack_run(const RunRecord& run);
// False with `error` naming the field ("seed: ...", "input: frame 12: event 0: x: ...").
bool unpack_run(std::string_view bytes, RunRecord& run, std::string& error);
// Whether `bytes` begin as a packed run does.
bool looks_packed(std::string_view bytes);

// What a recording's first line says of the run (replay_reader.h).
RunHead head_of(const RunRecord& run);
// The recording as --record writes it (replay_reader.h), the run's first line first.
std::string recording_text(const RunRecord& run);
// Reads a whole recording (a file --record wrote) into a run; the build is this one's.
bool read_recording(const std::string& path, RunRecord& run, std::string& error);

}  // namespace ek
