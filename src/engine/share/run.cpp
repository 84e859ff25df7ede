#include "engine/share/run.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>

#include "engine/data/json_read.h"
#include "engine/input/replay_reader.h"
#include "engine/share/build_id.h"
#include "engine/store/settings_json.h"

namespace ek {

namespace {

constexpr char kRunMagic[] = {'E', 'K', 'R'};
constexpr std::uint64_t kRunVersion = 1;
// A canvas place in eighths of a pixel, a frame time in 2880ths of a second: what the
// input system and the frame loop keep them to.
constexpr float kRunPlaceSteps = 8;
constexpr float kRunTimeSteps = 2880;

std::uint64_t run_zigzag(std::int64_t v) {
    return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}
std::int64_t run_unzigzag(std::uint64_t v) { return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1); }

class RunWriter {
public:
    void varint(std::uint64_t v) {
        while (v >= 0x80) {
            out.push_back(static_cast<char>((v & 0x7f) | 0x80));
            v >>= 7;
        }
        out.push_back(static_cast<char>(v));
    }
    void bytes(const void* p, std::size_t n) { out.append(static_cast<const char*>(p), n); }
    void text(std::string_view s) {
        varint(s.size());
        out.append(s);
    }
    void f32(float f) { bytes(&f, sizeof f); }
    void f64(double d) { bytes(&d, sizeof d); }
    // A value that is a whole number of `steps` within a float's exact integers is a
    // varint (of its distance from `from`, zig-zagged, with a 0 bit); anything else is a 1
    // bit and the float's own bits.
    void stepped(float v, float steps, std::int64_t& from) {
        const float scaled = v * steps;
        const bool exact = std::fabs(scaled) < 16777216.0f && scaled == std::round(scaled) &&
                           float_bits(static_cast<float>(static_cast<std::int64_t>(scaled)) / steps) ==
                               float_bits(v);
        if (exact) {
            const auto n = static_cast<std::int64_t>(scaled);
            varint(run_zigzag(n - from) << 1);
            from = n;
        } else {
            varint(1);
            f32(v);
        }
    }
    std::string out;
};

class RunReader {
public:
    explicit RunReader(std::string_view in) : in_(in) {}
    bool failed() const { return !error.empty(); }
    std::size_t left() const { return in_.size() - at_; }

    // Each read names what it reads: the first fault is kept, and every read after it gives 0.
    bool fail(const std::string& what, const std::string& why) {
        if (error.empty()) error = what + ": " + why;
        return false;
    }
    std::uint64_t varint(const std::string& what) {
        std::uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (failed()) return 0;
            if (at_ >= in_.size()) return fail(what, "the run ends inside it"), 0;
            const auto b = static_cast<unsigned char>(in_[at_++]);
            if (shift == 63 && b > 1) return fail(what, "a number past 64 bits"), 0;
            v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) return v;
        }
        return fail(what, "a number past 64 bits"), 0;
    }
    // A count of items, each at least `each` bytes long, of at most `most`.
    std::size_t count(const std::string& what, std::uint64_t most, std::size_t each) {
        const std::uint64_t n = varint(what);
        if (failed()) return 0;
        if (n > most) return fail(what, std::to_string(n) + " is more than " + std::to_string(most)), 0;
        if (each > 0 && n > left() / each) return fail(what, std::to_string(n) + " would not fit in what is left"), 0;
        return static_cast<std::size_t>(n);
    }
    bool bytes(void* p, std::size_t n, const std::string& what) {
        if (failed()) return false;
        if (left() < n) return fail(what, "the run ends inside it");
        std::memcpy(p, in_.data() + at_, n);
        at_ += n;
        return true;
    }
    float f32(const std::string& what) {
        float f = 0;
        bytes(&f, sizeof f, what);
        return f;
    }
    double f64(const std::string& what) {
        double d = 0;
        bytes(&d, sizeof d, what);
        return d;
    }
    // A name of plain characters (printable ASCII), 1 to RunLimits::name_bytes long;
    // `allowed` narrows them.
    std::string name(const std::string& what, bool (*allowed)(char) = nullptr, bool may_be_empty = false) {
        const std::size_t n = count(what, RunLimits::name_bytes, 1);
        if (failed()) return {};
        std::string s(in_.substr(at_, n));
        at_ += n;
        if (s.empty() && !may_be_empty) return fail(what, "empty"), std::string();
        for (char c : s)
            if (c < 0x20 || c > 0x7e || (allowed && !allowed(c)))
                return fail(what, "'" + printable(s) + "' has a character it may not"), std::string();
        return s;
    }
    float stepped(const std::string& what, float steps, std::int64_t& from) {
        const std::uint64_t tag = varint(what);
        if (failed()) return 0;
        if (tag == 1) return f32(what);
        if (tag & 1) return fail(what, "an unknown form"), 0.0f;
        const std::int64_t n = from + run_unzigzag(tag >> 1);
        if (std::llabs(n) >= 16777216) return fail(what, "out of reach"), 0.0f;
        from = n;
        return static_cast<float>(n) / steps;
    }
    std::string error;

private:
    std::string_view in_;
    std::size_t at_ = 0;
};

bool run_scene_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; }
bool run_id_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

enum RunEventKind : std::uint64_t { kDown, kMove, kUp, kKeyDown, kKeyUp, kFocusLost, kKinds };

RunEventKind event_kind(InputEvent::Type t) {
    switch (t) {
    case InputEvent::Type::pointer_down: return kDown;
    case InputEvent::Type::pointer_move: return kMove;
    case InputEvent::Type::pointer_up: return kUp;
    case InputEvent::Type::key_down: return kKeyDown;
    case InputEvent::Type::key_up: return kKeyUp;
    case InputEvent::Type::focus_lost: return kFocusLost;
    }
    return kFocusLost;
}

InputEvent::Type event_type(std::uint64_t k) {
    constexpr InputEvent::Type types[] = {InputEvent::Type::pointer_down, InputEvent::Type::pointer_move,
                                          InputEvent::Type::pointer_up,   InputEvent::Type::key_down,
                                          InputEvent::Type::key_up,       InputEvent::Type::focus_lost};
    return types[k];
}

bool key_event(InputEvent::Type t) { return t == InputEvent::Type::key_down || t == InputEvent::Type::key_up; }
bool pointer_event(InputEvent::Type t) { return !key_event(t) && t != InputEvent::Type::focus_lost; }

bool run_place(float v) { return std::isfinite(v) && std::fabs(v) <= RunLimits::place; }

// The writing, part by part in the order the run holds them.

void write_head(RunWriter& w, const RunRecord& run) {
    w.bytes(kRunMagic, sizeof kRunMagic);
    w.varint(kRunVersion);
    w.text(run.build);
    w.varint(run.seed);
    w.f32(run.dt);
    w.text(run.scene);
    w.text(run.ads);
    w.f64(run.ads_latency);
    w.varint(run.settings.size());
    for (const auto& [key, value] : run.settings) {
        w.text(key);
        if (const int* i = std::get_if<int>(&value)) {
            w.varint(0);
            w.varint(run_zigzag(*i));
        } else {
            w.varint(1);
            w.f32(std::get<float>(value));
        }
    }
    w.varint(run.last_frame);
}

// Frame times as runs of frames that took the same: a frame without one of its own
// takes the run's.
void write_times(RunWriter& w, const std::vector<RunFrame>& frames) {
    struct TimeRun {
        std::uint64_t frames;
        std::optional<float> dt;
    };
    std::vector<TimeRun> times;
    auto add_time = [&](std::uint64_t n, std::optional<float> dt) {
        if (n == 0) return;
        auto same = [](std::optional<float> a, std::optional<float> b) {
            return a.has_value() == b.has_value() && (!a || float_bits(*a) == float_bits(*b));
        };
        if (!times.empty() && same(times.back().dt, dt)) times.back().frames += n;
        else times.push_back({n, dt});
    };
    std::uint64_t at = 0;
    for (const RunFrame& f : frames) {
        add_time(f.frame - at - 1, std::nullopt);
        add_time(1, f.dt);
        at = f.frame;
    }
    w.varint(times.size());
    for (const TimeRun& t : times) {
        w.varint(t.frames);
        std::int64_t from = 0;
        if (!t.dt) w.varint(0);
        else {
            w.varint(1);
            w.stepped(*t.dt, kRunTimeSteps, from);
        }
    }
}

void write_insets(RunWriter& w, const std::vector<RunFrame>& frames) {
    const auto changes = std::count_if(frames.begin(), frames.end(), [](const RunFrame& f) { return !!f.insets; });
    w.varint(static_cast<std::uint64_t>(changes));
    std::uint64_t at = 0;
    std::int64_t from[4] = {};
    for (const RunFrame& f : frames) {
        if (!f.insets) continue;
        w.varint(f.frame - at);
        at = f.frame;
        const float v[4] = {f.insets->left, f.insets->top, f.insets->right, f.insets->bottom};
        for (int i = 0; i < 4; ++i) w.stepped(v[i], kRunPlaceSteps, from[i]);
    }
}

// The keys' names once, then each frame's events, a key by its place among them.
void write_input(RunWriter& w, const std::vector<RunFrame>& frames) {
    std::vector<const RunFrame*> with_events;
    std::vector<std::string> keys;
    std::map<std::string, std::size_t, std::less<>> key_index;
    for (const RunFrame& f : frames) {
        if (!f.events.empty()) with_events.push_back(&f);
        for (const InputEvent& e : f.events)
            if (key_event(e.type) && key_index.emplace(e.key, keys.size()).second) keys.push_back(e.key);
    }
    w.varint(keys.size());
    for (const std::string& k : keys) w.text(k);

    w.varint(with_events.size());
    std::uint64_t at = 0;
    std::map<int, std::pair<std::int64_t, std::int64_t>> last_place;  // by pointer
    for (const RunFrame* f : with_events) {
        w.varint(f->frame - at);
        at = f->frame;
        w.varint(f->events.size());
        for (const InputEvent& e : f->events) {
            w.varint(event_kind(e.type));
            if (key_event(e.type)) {
                w.varint(key_index.find(e.key)->second);
            } else if (pointer_event(e.type)) {
                w.varint(static_cast<std::uint64_t>(e.pointer));
                auto& [x, y] = last_place[e.pointer];
                w.stepped(e.x, kRunPlaceSteps, x);
                w.stepped(e.y, kRunPlaceSteps, y);
            }
        }
    }
}

// The reading, in the same order. Each part checks its fields as it reads them; after a
// fault every read gives 0, so a part need not stop at once.

void read_settings(RunReader& r, SettingsMap& settings) {
    const std::size_t n = r.count("settings", RunLimits::settings, 3);
    for (std::size_t i = 0; i < n && !r.failed(); ++i) {
        const std::string at = "settings: item " + std::to_string(i);
        std::string key = r.name(at + ": key", key_char);
        const std::uint64_t kind = r.varint(at + ": kind");
        if (r.failed()) break;
        SettingValue value;
        if (kind == 0) {
            const std::int64_t v = run_unzigzag(r.varint(at + ": value"));
            if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
                r.fail(at + ": value", "past a whole number's range");
            value = static_cast<int>(v);
        } else if (kind == 1) {
            const float v = r.f32(at + ": value");
            if (!std::isfinite(v)) r.fail(at + ": value", "not a finite number");
            value = v;
        } else {
            r.fail(at + ": kind", "expected 0 (whole) or 1 (float)");
        }
        if (!r.failed() && !settings.emplace(std::move(key), value).second) r.fail(at + ": key", "given twice");
    }
}

void read_head(RunReader& r, RunRecord& run) {
    if (std::uint64_t v = r.varint("version"); !r.failed() && v != kRunVersion)
        r.fail("version", "this game reads runs of version " + std::to_string(kRunVersion) + ", not " + std::to_string(v));
    run.build = r.name("build", run_id_char);
    run.seed = r.varint("seed");
    run.dt = r.f32("frame time");
    if (!r.failed() && !(run.dt > 0 && run.dt <= 1)) r.fail("frame time", "expected above 0 s, at most 1 s");
    run.scene = r.name("scene", run_scene_char, true);
    run.ads = r.name("ad service");
    run.ads_latency = r.f64("ad service's latency");
    if (!r.failed() && !(run.ads_latency >= 0 && run.ads_latency <= 3600))
        r.fail("ad service's latency", "expected seconds from 0 to 3600");
    read_settings(r, run.settings);
    run.last_frame = r.varint("last frame");
    if (!r.failed() && run.last_frame > RunLimits::frames)
        r.fail("last frame", std::to_string(run.last_frame) + " is more than " + std::to_string(RunLimits::frames));
}

// The frames of a run being read, by number: each part adds what it has for a frame.
struct FramesRead {
    std::uint64_t last = 0;  // the run's last frame
    std::map<std::uint64_t, RunFrame> by_number;
    RunFrame& at(std::uint64_t n) {
        RunFrame& f = by_number[n];
        f.frame = n;
        return f;
    }
    // The next frame that has something, `step` after `from`, within the run.
    void step_on(RunReader& r, const std::string& what, std::uint64_t& from) const {
        const std::uint64_t step = r.varint(what);
        if (!r.failed() && (step == 0 || step > last - from)) r.fail(what, "not after the last, within the run");
        from += step;
    }
};

void read_times(RunReader& r, FramesRead& frames) {
    std::uint64_t at = 0;
    const std::size_t time_runs = r.count("frame times", RunLimits::frames, 2);
    for (std::size_t i = 0; i < time_runs && !r.failed(); ++i) {
        const std::string what = "frame times: run " + std::to_string(i);
        const std::uint64_t n = r.varint(what + ": frames");
        if (!r.failed() && (n == 0 || n > frames.last - at)) r.fail(what + ": frames", "past the run's last frame");
        const std::uint64_t own = r.varint(what);
        if (r.failed()) break;
        if (own > 1) {
            r.fail(what, "an unknown form");
            break;
        }
        if (own == 1) {
            std::int64_t from = 0;
            const float dt = r.stepped(what, kRunTimeSteps, from);
            if (!r.failed() && !(dt >= 0 && dt <= 1)) r.fail(what, "expected from 0 to 1 s");
            if (!r.failed() && frames.by_number.size() + n > RunLimits::events)
                r.fail(what, "more frames of their own time than a run may have");
            for (std::uint64_t k = 1; k <= n && !r.failed(); ++k) frames.at(at + k).dt = dt;
        }
        at += n;
    }
}

void read_insets(RunReader& r, FramesRead& frames) {
    const std::size_t insets = r.count("insets", RunLimits::frames, 5);
    std::uint64_t at = 0;
    std::int64_t from[4] = {};
    for (std::size_t i = 0; i < insets && !r.failed(); ++i) {
        const std::string what = "insets: item " + std::to_string(i);
        frames.step_on(r, what + ": frame", at);
        float v[4];
        for (int k = 0; k < 4; ++k) {
            v[k] = r.stepped(what, kRunPlaceSteps, from[k]);
            if (!r.failed() && !(run_place(v[k]) && v[k] >= 0)) r.fail(what, "expected canvas pixels from 0 on");
        }
        if (!r.failed()) frames.at(at).insets = SafeInsets{v[0], v[1], v[2], v[3]};
    }
}

// One event; a pointer's place is read from where that pointer last was.
InputEvent read_event(RunReader& r, const std::string& ev, const std::vector<std::string>& keys,
                      std::map<int, std::pair<std::int64_t, std::int64_t>>& last_place) {
    InputEvent e;
    const std::uint64_t kind = r.varint(ev + ": kind");
    if (!r.failed() && kind >= kKinds) r.fail(ev + ": kind", "unknown: " + std::to_string(kind));
    if (r.failed()) return e;
    e.type = event_type(kind);
    if (key_event(e.type)) {
        const std::uint64_t key = r.varint(ev + ": key");
        if (!r.failed() && key >= keys.size()) r.fail(ev + ": key", "no key " + std::to_string(key));
        if (!r.failed()) e.key = keys[static_cast<std::size_t>(key)];
    } else if (pointer_event(e.type)) {
        const std::uint64_t id = r.varint(ev + ": pointer");
        if (!r.failed() && id > static_cast<std::uint64_t>(InputEvent::max_pointer_id))
            r.fail(ev + ": pointer", "expected 0 to " + std::to_string(InputEvent::max_pointer_id));
        if (r.failed()) return e;
        e.pointer = static_cast<int>(id);
        auto& [x, y] = last_place[e.pointer];
        e.x = r.stepped(ev + ": x", kRunPlaceSteps, x);
        if (!r.failed() && !run_place(e.x)) r.fail(ev + ": x", "not a place on or near the canvas");
        e.y = r.stepped(ev + ": y", kRunPlaceSteps, y);
        if (!r.failed() && !run_place(e.y)) r.fail(ev + ": y", "not a place on or near the canvas");
    }
    return e;
}

void read_input(RunReader& r, FramesRead& frames) {
    std::vector<std::string> keys(r.count("keys", RunLimits::keys, 2));
    for (std::size_t i = 0; i < keys.size() && !r.failed(); ++i) keys[i] = r.name("keys: item " + std::to_string(i));
    const std::size_t with_events = r.count("input", RunLimits::frames, 3);
    std::uint64_t at = 0;
    std::size_t events = 0;
    std::map<int, std::pair<std::int64_t, std::int64_t>> last_place;
    for (std::size_t i = 0; i < with_events && !r.failed(); ++i) {
        frames.step_on(r, "input: item " + std::to_string(i) + ": frame", at);
        const std::string what = "input: frame " + std::to_string(at);
        const std::size_t n = r.count(what + ": events", RunLimits::events_in_frame, 1);
        if (!r.failed() && (n == 0 || (events += n) > RunLimits::events))
            r.fail(what + ": events", n == 0 ? "none" : "more events than a run may have");
        if (r.failed()) break;
        RunFrame& f = frames.at(at);
        for (std::size_t k = 0; k < n && !r.failed(); ++k) {
            InputEvent e = read_event(r, what + ": event " + std::to_string(k), keys, last_place);
            if (!r.failed()) f.events.push_back(std::move(e));
        }
    }
}

}  // namespace

void leave_out_moves(RunRecord& run) {
    for (RunFrame& f : run.frames)
        std::erase_if(f.events, [](const InputEvent& e) { return e.type == InputEvent::Type::pointer_move; });
    std::erase_if(run.frames, [](const RunFrame& f) { return f.events.empty() && !f.dt && !f.insets; });
}

bool looks_packed(std::string_view bytes) {
    return bytes.size() >= sizeof kRunMagic && std::memcmp(bytes.data(), kRunMagic, sizeof kRunMagic) == 0;
}

std::string pack_run(const RunRecord& run) {
    RunWriter w;
    write_head(w, run);
    write_times(w, run.frames);
    write_insets(w, run.frames);
    write_input(w, run.frames);
    return std::move(w.out);
}

bool unpack_run(std::string_view bytes, RunRecord& out, std::string& error) {
    if (bytes.size() > RunLimits::packed_bytes) {
        error = "the run is " + std::to_string(bytes.size()) + " bytes, more than " +
                std::to_string(RunLimits::packed_bytes);
        return false;
    }
    if (!looks_packed(bytes)) {
        error = "not a run of this game (it does not begin as one)";
        return false;
    }
    RunReader r(bytes.substr(sizeof kRunMagic));
    RunRecord run;
    read_head(r, run);
    FramesRead frames{run.last_frame, {}};
    if (!r.failed()) {
        read_times(r, frames);
        read_insets(r, frames);
        read_input(r, frames);
    }
    if (!r.failed() && r.left() > 0) r.fail("the end", std::to_string(r.left()) + " bytes more than the run holds");
    if (r.failed()) {
        error = r.error;
        return false;
    }
    run.frames.reserve(frames.by_number.size());
    for (auto& [n, f] : frames.by_number) run.frames.push_back(std::move(f));
    out = std::move(run);
    return true;
}

RunHead head_of(const RunRecord& run) {
    RunHead head;
    head.seed = run.seed;
    head.dt = run.dt;
    head.build = run.build;
    head.scene = run.scene;
    head.settings = run.settings;
    head.ads = run.ads;
    head.ads_latency = run.ads_latency;
    return head;
}

std::string recording_text(const RunRecord& run) {
    std::string out = encode_head(head_of(run)) + "\n";
    for (const RunFrame& f : run.frames)
        out += encode_input_line(f.frame, f.events, f.dt.value_or(-1.0f), {}, f.insets ? &*f.insets : nullptr) + "\n";
    out += "{\"last_frame\":" + std::to_string(run.last_frame) + "}\n";
    return out;
}

bool read_recording(const std::string& path, RunRecord& run, std::string& error) {
    ReplayReader::Source source;
    if (!open_replay_file(path, {}, source, error)) return false;
    ReplayReader reader(path, std::move(source));
    RunRecord out;
    out.build = build_id();
    std::uint64_t frame = 1;
    for (;;) {
        if (reader.advance(frame, true) != ReplayReader::Status::ok) {
            error = reader.error();
            return false;
        }
        RunFrame f;
        f.frame = frame;
        f.events = reader.take_due();
        f.dt = reader.own_frame_time(frame);
        f.insets = reader.take_due_insets();
        if (!f.events.empty() || f.dt || f.insets) {
            if (out.frames.size() >= RunLimits::events || frame > RunLimits::frames) {
                error = printable(path) + ": more than a run may hold";
                return false;
            }
            out.frames.push_back(std::move(f));
        }
        if (const std::optional<std::uint64_t> next = reader.next_line_frame()) frame = *next;
        else if (reader.ended()) break;
        else ++frame;
    }
    const RunHead& head = reader.head();
    out.seed = head.seed.value_or(0);
    out.dt = head.dt.value_or(out.dt);
    out.scene = head.scene;
    if (head.settings) out.settings = *head.settings;
    if (!head.build.empty()) out.build = head.build;
    if (!head.ads.empty()) out.ads = head.ads;
    if (head.ads_latency) out.ads_latency = *head.ads_latency;
    const std::uint64_t last = out.frames.empty() ? 0 : out.frames.back().frame;
    out.last_frame = std::max(reader.last_frame().value_or(last), last);
    run = std::move(out);
    return true;
}

}  // namespace ek
