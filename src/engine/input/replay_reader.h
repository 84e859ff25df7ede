#pragma once
// A recording read as the frames need it, a line at a time: a long one takes no more
// memory than a short one, and a pipe that stays open drives the game as its lines come.
//
//   {"seed": S, "dt": D, ...}                       the first line, if any: how the run was made
//   {"frame": N, "events": [...](, "dt": S)         frames from 1, each at most once, in order;
//    (, "reloads": [{"file": F, "hash": H}])        the files saved again before that frame;
//    (, "insets": [L, T, R, B])}                    the screen's edges from that frame on
//   {"last_frame": N}                               the last line, if any: the run ended after N
//
// Besides the seed and frame time the first line may name the build, the first scene, the
// settings the run began with and the ad service's mode and latency (RunHead). A frame's
// "insets" are the screen's unsafe edges in canvas pixels, from that frame on.
//
// Blank lines are skipped (and counted in the line numbers of errors).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/input.h"
#include "platform/settings.h"
#include "platform/ui.h"

namespace ek {

// A data file saved while the run was recorded, as the recording carries it: its place
// under the data folder and the hash of what was loaded (data_hash.h).
struct RecordedReload {
    std::string file;
    std::string hash;
    bool operator==(const RecordedReload&) const = default;
};

// What a recording's first line says of how its run was made.
struct RunHead {
    std::optional<std::uint64_t> seed;
    std::optional<float> dt;
    std::optional<std::string> data;  // the data folder's hash as the run began
    std::string build;                // "" where not said
    std::string scene;
    std::optional<SettingsMap> settings;
    std::string ads;
    std::optional<double> ads_latency;
};
std::string encode_head(const RunHead& head);

class ReplayReader {
public:
    // A line is refused past this, so that a stream with no line ends (/dev/zero) fails
    // at once instead of filling memory.
    static constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;

    // What a read from the stream gave: bytes (count > 0), its end, nothing yet (only when
    // not waiting), a fault (`error` set) or a stop asked for while waiting (a signal).
    struct Chunk {
        enum class Kind { bytes, end, nothing, failed, stopped } kind = Kind::end;
        std::size_t count = 0;
        std::string error;
    };
    // Reads up to `n` bytes into `buf`; when `wait`, until something comes.
    using Source = std::function<Chunk(char* buf, std::size_t n, bool wait)>;

    enum class Status { ok, failed, stopped };

    // `name` names the stream in errors (the file's path).
    ReplayReader(std::string name, Source source) : name_(std::move(name)), source_(std::move(source)) {}

    // Reads up to the first line, waiting for it: the run's own line, or the first frame's.
    Status start();
    // Reads lines until the one of `frame` or a later one is in, or the recording's end;
    // without `wait`, only what has already come. Lines of frames up to `frame` become
    // due: take_due() hands their events over (a late line's too, in order).
    Status advance(std::uint64_t frame, bool wait);
    std::vector<InputEvent> take_due();
    // The reloads of the frames now due, in order: the frame loop makes them before its frame.
    std::vector<RecordedReload> take_due_reloads();
    // The frame time recorded for `frame` (a run in real time), else the run's own.
    std::optional<float> frame_time(std::uint64_t frame) const;

    std::optional<std::uint64_t> seed() const { return head_.seed; }
    // The data folder's hash as the recorded run began, when the recording says it.
    const std::optional<std::string>& data_hash() const { return head_.data; }
    const RunHead& head() const { return head_; }
    // The frame time `frame`'s own line gave (a run in real time), once it is due.
    std::optional<float> own_frame_time(std::uint64_t frame) const {
        return due_frame_ == frame ? due_dt_ : std::nullopt;
    }
    // The newest insets of the lines made due since the last call.
    std::optional<SafeInsets> take_due_insets() { return std::exchange(due_insets_, std::nullopt); }
    // The frame of the line read ahead, waiting for its frame.
    std::optional<std::uint64_t> next_line_frame() const {
        return next_ ? std::optional<std::uint64_t>(next_->frame) : std::nullopt;
    }
    // The run's last frame: its last line's, or once the stream has ended without one,
    // the last frame that has a line (0 for none).
    std::optional<std::uint64_t> last_frame() const { return last_frame_; }
    bool ended() const { return ended_; }
    std::uint64_t bytes_read() const { return bytes_read_; }  // from the stream, so far
    // "FILE: line N: why", after a failed status.
    const std::string& error() const { return error_; }

private:
    struct FrameLine {
        std::uint64_t frame = 0;
        std::vector<InputEvent> events;
        std::optional<float> dt;
        std::vector<RecordedReload> reloads;
        std::optional<SafeInsets> insets;
    };
    enum class Got { line, end, nothing, failed, stopped };
    Got next_line(bool wait, std::string& line);
    Status fail(const std::string& why);
    // Reads one line into its place: the run's line, a frame's (next_), or the last one.
    Status take_line(const std::string& line, bool first);
    void make_due(FrameLine& f, std::uint64_t frame);
    Status end_here();

    std::string name_;
    Source source_;
    std::string buffer_;      // bytes read past the last whole line
    std::size_t scanned_ = 0;  // of buffer_, known to hold no line end
    bool source_done_ = false;
    std::uint64_t bytes_read_ = 0;
    std::uint64_t line_no_ = 0;
    bool started_ = false;
    bool ended_ = false;
    std::string error_;

    RunHead head_;
    std::vector<RecordedReload> due_reloads_;
    std::optional<std::uint64_t> last_frame_;
    std::optional<FrameLine> next_;  // read, for a frame still to come
    std::uint64_t read_up_to_ = 0;   // the last frame whose line was read
    std::vector<InputEvent> due_;
    std::uint64_t due_frame_ = 0;
    std::optional<float> due_dt_;
    std::optional<SafeInsets> due_insets_;
};

// One recording line: {"frame": N, "events": [...]}, with "dt" when the frame's time is
// kept (dt < 0: not kept), "reloads" when files were saved again before the frame and
// "insets" when given.
std::string encode_input_line(std::uint64_t frame, const std::vector<InputEvent>& events, float dt = -1,
                              const std::vector<RecordedReload>& reloads = {}, const SafeInsets* insets = nullptr);
// Reads a frame's line alone (no order, no frame 0 check): false with the reason in `error`.
bool decode_input_line(const std::string& line, std::uint64_t& frame, std::vector<InputEvent>& events,
                       std::string& error, std::optional<float>* dt = nullptr,
                       std::vector<RecordedReload>* reloads = nullptr, std::optional<SafeInsets>* insets = nullptr);

// A Source over a recording's text in memory.
ReplayReader::Source text_source(std::string text);

// A Source over a file or a pipe (never a directory). A wait is given up when `stop`
// says so (checked a few times a second). False, with `error` set, when it cannot open.
bool open_replay_file(const std::string& path, std::function<bool()> stop, ReplayReader::Source& out,
                      std::string& error);

}  // namespace ek
