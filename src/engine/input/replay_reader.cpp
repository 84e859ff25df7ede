/*
 * Writes and reads recordings, which are text with one JSON object to a line: an optional first
 * line on how the run was made, the frames in rising order, and an optional last_frame line. The
 * encoders make these lines. ReplayReader pulls chunks from a Source, cuts them into lines, and
 * holds at most one parsed frame that is not due yet. A caller runs advance() for a frame and then
 * takes what fell due. Malformed input ends the reading for good, with a message naming the line.
 */
#include "engine/input/replay_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include <nlohmann/json.hpp>

#include "engine/data/json_read.h"
#include "engine/store/settings_json.h"

namespace ek {

using nlohmann::json;

namespace {

// These words are the file format: decode_event compares against the same ones, so the two must
// change together. The "?" is for a value outside the enum, and the reader would refuse it.
const char* type_name(InputEvent::Type t) {
    switch (t) {
    case InputEvent::Type::pointer_down: return "down";
    case InputEvent::Type::pointer_move: return "move";
    case InputEvent::Type::pointer_up: return "up";
    case InputEvent::Type::key_down: return "key_down";
    case InputEvent::Type::key_up: return "key_up";
    case InputEvent::Type::focus_lost: return "focus_lost";
    }
    return "?";
}

// The first key of `j` not in `keys`, or "".
std::string unknown_key(const json& j, std::initializer_list<const char*> keys) {
    // The library keeps an object's keys sorted, so the "first" one is the first by name, not by
    // place in the line.
    for (auto it = j.begin(); it != j.end(); ++it)
        if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return it.key() == k; })) return it.key();
    return {};
}

// The reason a recorded event is malformed, or "" when `out` holds it.
std::string decode_event(const json& e, InputEvent& out) {
    if (!e.is_object()) return "an event is not a JSON object: " + json_excerpt(e);
    auto type = e.find("type");
    if (type == e.end() || !type->is_string()) return "an event without a \"type\" string: " + json_excerpt(e);
    // A reference into the parsed document, with no copy; it holds as long as `e` does.
    const std::string& t = type->get_ref<const std::string&>();
    if (t == "key_down" || t == "key_up") {
        auto key = e.find("key");
        if (key == e.end() || !key->is_string()) return "a key event without a \"key\"";
        // An extra key is refused, not skipped, so a misspelt or foreign line is reported instead
        // of being replayed in part.
        if (std::string k = unknown_key(e, {"type", "key"}); !k.empty())
            return "a key event with an unknown key '" + printable(k) + "'";
        out.type = t == "key_down" ? InputEvent::Type::key_down : InputEvent::Type::key_up;
        out.key = key->get<std::string>();
        return {};
    }
    if (t == "focus_lost") {
        if (std::string k = unknown_key(e, {"type"}); !k.empty())
            return "a focus_lost event with an unknown key '" + printable(k) + "'";
        out.type = InputEvent::Type::focus_lost;
        return {};
    }
    if (t == "down" || t == "move" || t == "up") {
        auto id = e.find("id"), x = e.find("x"), y = e.find("y");
        if (id == e.end() || x == e.end() || y == e.end()) return "a pointer event needs \"id\", \"x\" and \"y\"";
        if (std::string k = unknown_key(e, {"type", "id", "x", "y"}); !k.empty())
            return "a pointer event with an unknown key '" + printable(k) + "'";
        // The parser stores whole numbers from 0 up as unsigned and negative ones as signed, and
        // is_number_integer is true of both, so each is compared in its own type. -1 fails in the
        // signed branch, and 1.0 is a float and fails at once.
        if (!id->is_number_integer() || (id->is_number_unsigned() ? id->get<std::uint64_t>() > InputEvent::max_pointer_id
                                                                    : id->get<std::int64_t>() < 0 ||
                                                                          id->get<std::int64_t>() > InputEvent::max_pointer_id))
            return "id: expected a whole number from 0 to " + std::to_string(InputEvent::max_pointer_id) + ", got " +
                   json_excerpt(*id);
        // The recorder writes finite floats only; anything else (null, 1e300) is not one of its lines.
        for (auto v : {x, y})
            if (!v->is_number() || !(std::fabs(v->get<double>()) <= std::numeric_limits<float>::max()))
                return std::string(v == x ? "x" : "y") + ": expected a finite number, got " + json_excerpt(*v);
        out.type = t == "down" ? InputEvent::Type::pointer_down
                               : (t == "move" ? InputEvent::Type::pointer_move : InputEvent::Type::pointer_up);
        out.pointer = id->get<int>();
        // Converting a double beyond a float's range would be undefined; the check above has ruled
        // that out.
        out.x = static_cast<float>(x->get<double>());
        out.y = static_cast<float>(y->get<double>());
        return {};
    }
    return "unknown event type '" + printable(t) + "'";
}

// A frame time as the recorder writes it: finite, from 0 to 1 s.
bool read_dt(const json& j, float& out) {
    // Both ends are allowed, so a frame may have taken 0 s. The first line's dt is stricter, and
    // read_head refuses 0 itself.
    if (!j.is_number() || !(j.get<double>() >= 0 && j.get<double>() <= 1)) return false;
    out = j.get<float>();
    return true;
}

// A frame's reloads: [{"file": "scenes/Wave.json", "hash": "0123456789abcdef"}, ...].
std::string decode_reloads(const json& j, std::vector<RecordedReload>* out) {
    if (!j.is_array()) return "reloads: expected a list of {\"file\": F, \"hash\": H}";
    for (const json& r : j) {
        // end() serves as "not found" for an entry that is no object, so find is called on objects
        // only.
        auto file = r.is_object() ? r.find("file") : r.end();
        auto hash = r.is_object() ? r.find("hash") : r.end();
        // Exactly two members with both names found leaves no room for an unknown third, which
        // makes an unknown_key check needless.
        if (!r.is_object() || r.size() != 2 || file == r.end() || hash == r.end() || !file->is_string() ||
            !hash->is_string())
            return "reloads: expected {\"file\": F, \"hash\": H}, got " + json_excerpt(r);
        // A null `out` still has the list checked, so a caller that does not want the reloads gets
        // the same errors.
        if (out) out->push_back({file->get<std::string>(), hash->get<std::string>()});
    }
    return {};
}

// A canvas place as the recorder writes it: finite, within the canvas's reach.
bool read_place(const json& j, float& out) {
    // The bound of 1e6 is also where InputSystem clamps the screen's edges, so the edges it
    // records can be read back.
    if (!j.is_number() || !(std::fabs(j.get<double>()) <= 1e6)) return false;
    out = j.get<float>();
    return true;
}

// [left, top, right, bottom] in canvas pixels, none negative.
bool read_insets(const json& j, SafeInsets& out) {
    if (!j.is_array() || j.size() != 4) return false;
    float v[4];
    for (std::size_t i = 0; i < 4; ++i)
        if (!read_place(j[i], v[i]) || v[i] < 0) return false;
    // `out` is written only once all four numbers are good; a refused list leaves it as it was.
    out = {v[0], v[1], v[2], v[3]};
    return true;
}

// A frame's line, parsed already; "" when it reads.
std::string decode_frame(const json& j, std::uint64_t& frame, std::vector<InputEvent>& events, std::optional<float>* dt,
                         std::vector<RecordedReload>* reloads, std::optional<SafeInsets>* insets) {
    if (!j.is_object()) return "not a JSON object";
    auto f = j.find("frame");
    auto ev = j.find("events");
    // The frame must be a whole number from 0 up: -1 and 2.0 both fail here. Frame 0 passes and is
    // refused later, in take_line.
    if (f == j.end() || !f->is_number_unsigned() || ev == j.end() || !ev->is_array())
        return "expected {\"frame\": N, \"events\": [...]}";
    if (std::string k = unknown_key(j, {"frame", "events", "dt", "reloads", "insets"}); !k.empty())
        return "unknown key '" + printable(k) + "' in a frame's line";
    if (auto r = j.find("reloads"); r != j.end())
        if (std::string why = decode_reloads(*r, reloads); !why.empty()) return why;
    frame = f->get<std::uint64_t>();
    // dt, like reloads and insets, may be missing, and then the caller's value stays untouched.
    // When present it is checked even if the caller passed null.
    if (auto d = j.find("dt"); d != j.end()) {
        float v = 0;
        if (!read_dt(*d, v)) return "dt: expected a frame time from 0 to 1 s, got " + json_excerpt(*d);
        if (dt) *dt = v;
    }
    if (auto in = j.find("insets"); in != j.end()) {
        SafeInsets v;
        if (!read_insets(*in, v))
            return "insets: expected [left, top, right, bottom] in canvas pixels, none below 0, got " + json_excerpt(*in);
        if (insets) *insets = v;
    }
    // Events are appended as they decode, so when a later one is bad the earlier ones are already
    // in `events`. Whoever gets an error must drop the list, as take_line does with its local
    // FrameLine.
    for (const json& e : *ev) {
        InputEvent out;
        std::string why = decode_event(e, out);
        if (!why.empty()) return why;
        events.push_back(std::move(out));
    }
    return {};
}

// A name the first line gives: printable, short.
bool read_name(const json& j, std::string& out) {
    if (!j.is_string()) return false;
    const std::string& s = j.get_ref<const std::string&>();
    if (s.empty() || s.size() > 64) return false;
    // Refuses control characters and bytes above 0x7e. Where char is signed, the bytes of UTF-8
    // letters are negative and fail the first test; where it is unsigned they fail the second.
    for (char c : s)
        if (c < 0x20 || c > 0x7e) return false;
    out = s;
    return true;
}

// The first line of a recording; "" when it reads.
std::string read_head(const json& j, RunHead& head) {
    const std::string said = "expected {\"seed\": N, \"dt\": S, \"data\": H} or a frame's line, got ";
    // No key is required, so {} is a valid first line that says nothing about the run. Any key not
    // named below refuses the whole line.
    for (auto& [key, v] : j.items()) {
        float dt = 0;
        if (key == "seed") {
            if (!v.is_number_unsigned()) return "seed: expected a whole number, got " + json_excerpt(v);
            head.seed = v.get<std::uint64_t>();
        } else if (key == "dt") {
            // read_dt allows 0, but a fixed frame time of 0 would never move the run's time on.
            if (!read_dt(v, dt) || dt <= 0) return "dt: expected a frame time above 0 s, at most 1 s, got " + json_excerpt(v);
            head.dt = dt;
        } else if (key == "data") {
            if (!v.is_string()) return "data: expected the data folder's hash, got " + json_excerpt(v);
            head.data = v.get<std::string>();
        } else if (key == "build" || key == "scene" || key == "ads") {
            std::string& out = key == "build" ? head.build : (key == "scene" ? head.scene : head.ads);
            if (!read_name(v, out)) return key + ": expected a name of 1 to 64 plain characters, got " + json_excerpt(v);
        } else if (key == "ads_latency") {
            if (!v.is_number() || !(v.get<double>() >= 0 && v.get<double>() <= 3600))
                return "ads_latency: expected seconds from 0 to 3600, got " + json_excerpt(v);
            head.ads_latency = v.get<double>();
        } else if (key == "settings") {
            if (!v.is_object() || v.size() > 64) return "settings: expected an object of at most 64 values, got " + json_excerpt(v);
            SettingsMap m;
            for (auto& [k, value] : v.items()) {
                if (!valid_settings_key(k)) return "settings: key '" + printable(k) + "': expected [A-Za-z0-9_.-]";
                // The number's written form picks the type: 1 is stored as an int and 1.0 as a
                // float. A whole number outside int, such as 3000000000, fits neither branch and
                // is refused.
                if (value.is_number_integer() && value.get<double>() >= INT_MIN && value.get<double>() <= INT_MAX)
                    m.emplace(k, value.get<int>());
                else if (value.is_number_float() && std::fabs(value.get<double>()) <= std::numeric_limits<float>::max())
                    m.emplace(k, value.get<float>());
                else
                    return "settings: " + printable(k) + ": expected a whole number or a finite float, got " + json_excerpt(value);
            }
            // Set only after each value has passed, so a head never holds half its settings. An
            // empty object still sets it, which differs from a line without "settings".
            head.settings = std::move(m);
        } else {
            return said + json_excerpt(j);
        }
    }
    return {};
}

}  // namespace

// Leaves out what the frame does not have: a negative dt, an empty reload list and null insets
// write no key at all. A float's value is kept exactly as a JSON number, so places and times come
// back as the same floats.
std::string encode_input_line(std::uint64_t frame, const std::vector<InputEvent>& events, float dt,
                              const std::vector<RecordedReload>& reloads, const SafeInsets* insets) {
    json list = json::array();
    for (const InputEvent& e : events) {
        json j{{"type", type_name(e.type)}};
        if (e.type == InputEvent::Type::key_down || e.type == InputEvent::Type::key_up) j["key"] = e.key;
        else if (e.type != InputEvent::Type::focus_lost) {
            j["id"] = e.pointer;
            j["x"] = e.x;
            j["y"] = e.y;
        }
        list.push_back(std::move(j));
    }
    json line{{"frame", frame}, {"events", std::move(list)}};
    if (dt >= 0) line["dt"] = dt;
    if (!reloads.empty()) {
        json r = json::array();
        for (const RecordedReload& x : reloads) r.push_back({{"file", x.file}, {"hash", x.hash}});
        line["reloads"] = std::move(r);
    }
    // Left, top, right, bottom: read_insets takes the four by position, so this order is part of
    // the format.
    if (insets) line["insets"] = {insets->left, insets->top, insets->right, insets->bottom};
    // Without an indent the dump is a single line, and a line end inside a string is escaped,
    // which is what lets the reader cut at '\n'. `replace` swaps bytes that are not valid UTF-8
    // for a substitute character; the default would throw.
    return line.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Decodes one frame's line on its own, without the reader's checks of frame order. `error` is
// overwritten either way and is empty on success. The last three outputs may be null, and their
// parts of the line are checked all the same.
bool decode_input_line(const std::string& line, std::uint64_t& frame, std::vector<InputEvent>& events,
                       std::string& error, std::optional<float>* dt, std::vector<RecordedReload>* reloads,
                       std::optional<SafeInsets>* insets) {
    JsonRead read = parse_json(line, "line");
    error = read.ok() ? decode_frame(read.doc, frame, events, dt, reloads, insets) : read.reason;
    return error.empty();
}

std::string encode_head(const RunHead& head) {
    // Starts as an object so that a head with nothing set is written as {}; a plain json value
    // would be written as null, which take_line refuses.
    json j = json::object();
    if (head.seed) j["seed"] = *head.seed;
    if (head.dt) j["dt"] = *head.dt;
    if (head.data) j["data"] = *head.data;
    if (!head.build.empty()) j["build"] = head.build;
    if (!head.scene.empty()) j["scene"] = head.scene;
    if (head.settings) j["settings"] = settings_json(*head.settings);
    if (!head.ads.empty()) j["ads"] = head.ads;
    if (head.ads_latency) j["ads_latency"] = *head.ads_latency;
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

// --- the reader ---

ReplayReader::Status ReplayReader::fail(const std::string& why) {
    // A non-empty error_ is what makes the failure last: advance() looks at it before anything
    // else. A frame parsed ahead is dropped, so it never falls due.
    error_ = printable(name_) + ": line " + std::to_string(line_no_) + ": " + why;
    ended_ = true;
    next_.reset();
    return Status::failed;
}

ReplayReader::Got ReplayReader::next_line(bool wait, std::string& line) {
    for (;;) {
        // The search goes on from where the last one ended. A long line that comes in many chunks
        // is thus looked through once, not from its start for each chunk.
        if (std::size_t nl = buffer_.find('\n', scanned_); nl != std::string::npos) {
            line.assign(buffer_, 0, nl);
            buffer_.erase(0, nl + 1);
            scanned_ = 0;
            ++line_no_;
            return Got::line;
        }
        scanned_ = buffer_.size();
        // Limits what a source without line ends can make the buffer hold: kMaxLineBytes and at
        // most one chunk more.
        if (buffer_.size() > kMaxLineBytes) {
            // Lines are counted when they are taken out. This one never will be, so it is counted
            // here for the message to name the right line.
            ++line_no_;
            fail("longer than " + std::to_string(kMaxLineBytes) + " bytes");
            return Got::failed;
        }
        if (source_done_) {
            if (buffer_.empty()) return Got::end;
            line = std::move(buffer_);  // a last line without its line end
            // A moved-from string may hold anything, so it is cleared; the next call then finds an
            // empty buffer and answers `end`.
            buffer_.clear();
            scanned_ = 0;
            ++line_no_;
            return Got::line;
        }
        char chunk[65536];
        // Reached only when the buffer has no whole line, so lines that have already come are
        // handed out before the source is asked for more.
        Chunk c = source_(chunk, sizeof chunk, wait);
        switch (c.kind) {
        case Chunk::Kind::bytes:
            buffer_.append(chunk, c.count);
            bytes_read_ += c.count;
            break;
        case Chunk::Kind::end: source_done_ = true; break;
        // The part of a line read so far stays in buffer_, and the next call goes on from there.
        case Chunk::Kind::nothing: return Got::nothing;
        case Chunk::Kind::stopped: return Got::stopped;
        case Chunk::Kind::failed:
            ++line_no_;
            fail("cannot be read: " + c.error);
            return Got::failed;
        }
    }
}

// Adds to what is already due rather than replacing it, since one advance may pass several lines.
// Events and reloads pile up in order, while of several insets the last one stands.
void ReplayReader::make_due(FrameLine& f, std::uint64_t frame) {
    if (due_.empty()) due_ = std::move(f.events);
    else due_.insert(due_.end(), std::make_move_iterator(f.events.begin()), std::make_move_iterator(f.events.end()));
    due_reloads_.insert(due_reloads_.end(), f.reloads.begin(), f.reloads.end());
    if (f.insets) due_insets_ = f.insets;
    if (f.frame == frame) {
        due_frame_ = frame;
        due_dt_ = f.dt;
    }
}

ReplayReader::Status ReplayReader::take_line(const std::string& line, bool first) {
    JsonRead read = parse_json(line, "line");
    if (!read.ok()) return fail(read.reason);
    const json& j = read.doc;
    if (!j.is_object()) return fail("not a JSON object");
    // A frame's line is allowed as the first line too, so a recording may do without a head.
    if (j.contains("frame")) {
        FrameLine f;
        std::string why = decode_frame(j, f.frame, f.events, &f.dt, &f.reloads, &f.insets);
        if (!why.empty()) return fail(why);
        if (f.frame == 0) return fail("frame 0: frames count from 1");
        // Catches both repeats and steps back: after frame 5, another 5 or a 4 fails. Gaps are
        // fine, as quiet frames need no line.
        if (f.frame <= read_up_to_)
            return fail("frame " + std::to_string(f.frame) + " after frame " + std::to_string(read_up_to_) +
                        ": each frame once, in order");
        read_up_to_ = f.frame;
        // Would overwrite a waiting frame, so a line may be read only while next_ is empty;
        // advance() returns before reading otherwise.
        next_ = std::move(f);
        return Status::ok;
    }
    if (auto last = j.find("last_frame"); last != j.end()) {
        // The end may lie after the last written frame, as a run can finish with quiet frames:
        // after frame 40, both 40 and 60 are accepted and 39 is not.
        if (j.size() != 1 || !last->is_number_unsigned() || last->get<std::uint64_t>() < read_up_to_)
            return fail("expected {\"last_frame\": N}, N from the last frame's line on, got " + json_excerpt(j));
        last_frame_ = last->get<std::uint64_t>();
        // Nothing behind this line is read any more.
        ended_ = true;
        return Status::ok;
    }
    // The first line may say how the run was made.
    if (first) {
        std::string why = read_head(j, head_);
        return why.empty() ? Status::ok : fail(why);
    }
    return fail("expected a frame's line or {\"last_frame\": N}, got " + json_excerpt(j));
}

ReplayReader::Status ReplayReader::start() {
    // The first line is read once; advance() calls here each time and normally gets ok straight
    // back.
    if (started_) return Status::ok;
    started_ = true;
    std::string line;
    for (;;) {
        // Waits for the first line whatever the caller does later, because the head has to be
        // known before the run begins.
        switch (next_line(true, line)) {
        case Got::line:
            // Blank lines are passed over, though next_line has counted them, so the line numbers
            // in messages match the file.
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
            return take_line(line, true);
        case Got::end: return end_here();
        case Got::nothing: continue;  // not when waiting
        case Got::failed: return Status::failed;
        case Got::stopped: return Status::stopped;
        }
    }
}

ReplayReader::Status ReplayReader::advance(std::uint64_t frame, bool wait) {
    // Must come before start(), which answers ok on any later call, even after a bad first line.
    if (!error_.empty()) return Status::failed;
    if (Status s = start(); s != Status::ok) return s;
    std::string line;
    for (;;) {
        // `<=` and not `==`: a line that came too late for its own frame is handed over in the
        // next frame that runs, not lost.
        if (next_ && next_->frame <= frame) {
            make_due(*next_, frame);
            next_.reset();
        }
        if (next_ || ended_ || read_up_to_ >= frame) return Status::ok;
        switch (next_line(wait, line)) {
        case Got::line:
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
            if (Status s = take_line(line, false); s != Status::ok) return s;
            continue;
        case Got::end: return end_here();
        // Only without `wait`: the frame goes ahead with what has come so far.
        case Got::nothing: return Status::ok;
        case Got::failed: return Status::failed;
        case Got::stopped: return Status::stopped;
        }
    }
}

// A recording that stops without its last line (what a killed game leaves) ended with its
// last frame's line.
ReplayReader::Status ReplayReader::end_here() {
    ended_ = true;
    // A value from a last_frame line is kept; otherwise a recording cut off after frame 120 gives
    // 120.
    if (!last_frame_) last_frame_ = read_up_to_;
    return Status::ok;
}

std::vector<InputEvent> ReplayReader::take_due() {
    std::vector<InputEvent> out;
    // The swap leaves due_ empty, so asking twice in one frame gives the events once.
    out.swap(due_);
    return out;
}

std::vector<RecordedReload> ReplayReader::take_due_reloads() {
    std::vector<RecordedReload> out;
    out.swap(due_reloads_);
    return out;
}

std::optional<float> ReplayReader::frame_time(std::uint64_t frame) const {
    // A time of the frame's own wins over the fixed one from the first line. If the recording has
    // neither, the result is empty.
    if (due_frame_ == frame && due_dt_) return due_dt_;
    return head_.dt;
}

// --- files and pipes ---

ReplayReader::Source text_source(std::string text) {
    // The text and the position are shared, because a std::function may be copied: copies of the
    // source then go on from one common place.
    auto state = std::make_shared<std::pair<std::string, std::size_t>>(std::move(text), 0);
    // The wait flag is ignored, as all the text is there from the start. Once it is used up, each
    // further call answers `end` again.
    return [state](char* buf, std::size_t n, bool) {
        auto& [t, at] = *state;
        if (at >= t.size()) return ReplayReader::Chunk{ReplayReader::Chunk::Kind::end, 0, {}};
        const std::size_t k = std::min(n, t.size() - at);
        std::memcpy(buf, t.data() + at, k);
        at += k;
        return ReplayReader::Chunk{ReplayReader::Chunk::Kind::bytes, k, {}};
    };
}

bool open_replay_file(const std::string& path, std::function<bool()> stop, ReplayReader::Source& out,
                      std::string& error) {
    struct stat st {};
    // Asked before opening, because a directory can be opened for reading and would only fail at
    // the first read, with a less clear message.
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        error = printable(path) + ": is a directory";
        return false;
    }
    // Not blocking, so that opening a pipe no one writes to yet returns; reads wait in poll.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = printable(path) + ": cannot open: " + std::strerror(errno);
        return false;
    }
    // The source owns the descriptor: it is closed when the last copy of the function below is
    // gone, whether the reading ended, failed or was dropped midway.
    auto owned = std::shared_ptr<int>(new int(fd), [](int* p) {
        ::close(*p);
        delete p;
    });
    out = [owned, stop = std::move(stop)](char* buf, std::size_t n, bool wait) {
        using Kind = ReplayReader::Chunk::Kind;
        for (;;) {
            pollfd p{*owned, POLLIN, 0};
            // A waiting read wakes every 200 ms, so `stop` is asked about five times a second even
            // while nothing arrives. Without `wait` poll returns at once.
            const int ready = ::poll(&p, 1, wait ? 200 : 0);
            if (ready < 0 && errno != EINTR) return ReplayReader::Chunk{Kind::failed, 0, std::strerror(errno)};
            // Covers a timeout and a poll broken off by a signal alike.
            if (ready <= 0) {
                if (!wait) return ReplayReader::Chunk{Kind::nothing, 0, {}};
                if (stop && stop()) return ReplayReader::Chunk{Kind::stopped, 0, {}};
                continue;
            }
            // poll also counts a hang-up as ready, so this read is what tells data from the end.
            const ssize_t got = ::read(*owned, buf, n);
            if (got > 0) return ReplayReader::Chunk{Kind::bytes, static_cast<std::size_t>(got), {}};
            // Zero bytes means the end of a file, or a pipe that its writers have closed.
            if (got == 0) return ReplayReader::Chunk{Kind::end, 0, {}};
            // Nothing to read after all, or a signal came in between; neither is an error, so a
            // waiting caller polls again.
            if (errno == EAGAIN || errno == EINTR) {
                if (!wait) return ReplayReader::Chunk{Kind::nothing, 0, {}};
                continue;
            }
            return ReplayReader::Chunk{Kind::failed, 0, std::strerror(errno)};
        }
    };
    return true;
}

}  // namespace ek
