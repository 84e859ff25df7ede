#include "engine/input/input_system.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "engine/data/json_read.h"
#include "engine/render/draw_list.h"

namespace ek {

using nlohmann::json;

namespace {
const char* type_name(InputEvent::Type t) {
    switch (t) {
    case InputEvent::Type::pointer_down: return "down";
    case InputEvent::Type::pointer_move: return "move";
    case InputEvent::Type::pointer_up: return "up";
    case InputEvent::Type::key_down: return "key_down";
    case InputEvent::Type::key_up: return "key_up";
    }
    return "?";
}
}  // namespace

std::string encode_input_line(std::uint64_t frame, const std::vector<InputEvent>& events, float dt) {
    json list = json::array();
    for (const InputEvent& e : events) {
        json j{{"type", type_name(e.type)}};
        if (e.type == InputEvent::Type::key_down || e.type == InputEvent::Type::key_up) j["key"] = e.key;
        else {
            j["id"] = e.pointer;
            j["x"] = e.x;
            j["y"] = e.y;
        }
        list.push_back(std::move(j));
    }
    json line{{"frame", frame}, {"events", std::move(list)}};
    if (dt >= 0) line["dt"] = dt;
    return line.dump(-1, ' ', false, json::error_handler_t::replace);
}

namespace {

// The reason a recorded event is malformed, or "" when `out` holds it.
std::string decode_event(const json& e, InputEvent& out) {
    if (!e.is_object()) return "an event is not a JSON object: " + json_excerpt(e);
    auto type = e.find("type");
    if (type == e.end() || !type->is_string()) return "an event without a \"type\" string: " + json_excerpt(e);
    const std::string& t = type->get_ref<const std::string&>();
    if (t == "key_down" || t == "key_up") {
        auto key = e.find("key");
        if (key == e.end() || !key->is_string()) return "a key event without a \"key\"";
        out.type = t == "key_down" ? InputEvent::Type::key_down : InputEvent::Type::key_up;
        out.key = key->get<std::string>();
        return {};
    }
    if (t == "down" || t == "move" || t == "up") {
        auto id = e.find("id"), x = e.find("x"), y = e.find("y");
        if (id == e.end() || x == e.end() || y == e.end()) return "a pointer event needs \"id\", \"x\" and \"y\"";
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
        out.x = static_cast<float>(x->get<double>());
        out.y = static_cast<float>(y->get<double>());
        return {};
    }
    return "unknown event type '" + printable(t) + "'";
}

}  // namespace

namespace {
// A frame time as the recorder writes it: finite, from 0 to 1 s.
bool read_dt(const json& j, float& out) {
    if (!j.is_number() || !(j.get<double>() >= 0 && j.get<double>() <= 1)) return false;
    out = j.get<float>();
    return true;
}
}  // namespace

bool decode_input_line(const std::string& line, std::uint64_t& frame, std::vector<InputEvent>& events,
                       std::string& error, std::optional<float>* dt) {
    JsonRead read = parse_json(line, "line");
    if (!read.ok()) {
        error = read.reason;
        return false;
    }
    const json& j = read.doc;
    if (!j.is_object()) {
        error = "not a JSON object";
        return false;
    }
    auto f = j.find("frame");
    auto ev = j.find("events");
    if (f == j.end() || !f->is_number_unsigned() || ev == j.end() || !ev->is_array()) {
        error = "expected {\"frame\": N, \"events\": [...]}";
        return false;
    }
    frame = f->get<std::uint64_t>();
    if (auto d = j.find("dt"); d != j.end()) {
        float v = 0;
        if (!read_dt(*d, v)) {
            error = "dt: expected a frame time from 0 to 1 s, got " + json_excerpt(*d);
            return false;
        }
        if (dt) *dt = v;
    }
    for (const json& e : *ev) {
        InputEvent out;
        error = decode_event(e, out);
        if (!error.empty()) return false;
        events.push_back(std::move(out));
    }
    return true;
}

InputSystem::~InputSystem() {
    if (record_) std::fclose(record_);
}

bool InputSystem::finish_recording() {
    if (!record_) return true;
    if (std::fclose(record_) != 0) record_failed_ = true;
    record_ = nullptr;
    return !record_failed_;
}

bool InputSystem::load_replay(const std::string& path, std::string& error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {  // a pipe is fine: read it to its end
        error = printable(path) + ": is a directory";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = printable(path) + ": cannot open";
        return false;
    }
    std::string line;
    bool first = true;
    for (int n = 1; std::getline(in, line); ++n) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        auto fail = [&](const std::string& why) {
            error = printable(path) + ": line " + std::to_string(n) + ": " + why;
            replay_.clear();
            replay_dt_.clear();
            return false;
        };
        // The first line may say how the run was made: {"seed": N, "dt": S}.
        if (first && line.find("\"frame\"") == std::string::npos) {
            first = false;
            JsonRead head = parse_json(line, "line");
            if (!head.ok() || !head.doc.is_object()) return fail(head.ok() ? "not a JSON object" : head.reason);
            for (auto& [key, v] : head.doc.items()) {
                float dt = 0;
                if (key == "seed" && v.is_number_unsigned()) replay_seed_ = v.get<std::uint64_t>();
                else if (key == "dt" && read_dt(v, dt) && dt > 0) replay_default_dt_ = dt;
                else return fail("expected {\"seed\": N, \"dt\": S} or a frame line, got " + json_excerpt(head.doc));
            }
            continue;
        }
        first = false;
        std::uint64_t frame = 0;
        std::vector<InputEvent> events;
        std::optional<float> dt;
        std::string e;
        if (!decode_input_line(line, frame, events, e, &dt)) return fail(e);
        auto& slot = replay_[frame];
        slot.insert(slot.end(), events.begin(), events.end());
        if (dt) replay_dt_[frame] = *dt;
    }
    return true;
}

std::optional<float> InputSystem::replay_frame_time(std::uint64_t frame) const {
    if (auto it = replay_dt_.find(frame); it != replay_dt_.end()) return it->second;
    return replay_default_dt_;
}

bool InputSystem::start_recording(const std::string& path, std::uint64_t seed, float dt, bool every_frame) {
    if (record_) std::fclose(record_);
    record_ = std::fopen(path.c_str(), "wb");
    record_failed_ = false;
    record_every_frame_ = every_frame;
    if (!record_) return false;
    std::string head = json{{"seed", seed}, {"dt", dt}}.dump() + "\n";
    if (std::fwrite(head.data(), 1, head.size(), record_) != head.size()) record_failed_ = true;
    return true;
}

void InputSystem::begin_frame(float unscaled_dt) {
    std::uint64_t frame = w_.clock.frame;
    if (auto it = replay_.find(frame); it != replay_.end()) {
        for (InputEvent& e : it->second) input_.pending_.push_back(std::move(e));
        replay_.erase(it);
    }
    if (SDL_WasInit(SDL_INIT_VIDEO)) poll_sdl();
    // Done here, for every source alike, so that a recording holds exactly what the game
    // used and replays to the same run.
    for (InputEvent& e : input_.pending_) {
        if (e.type == InputEvent::Type::key_down || e.type == InputEvent::Type::key_up) continue;
        if (!std::isfinite(e.x) || !std::isfinite(e.y)) e.x = e.y = InputEvent::off_canvas;
    }
    auto& pending = input_.pending_;
    if (record_ && (record_every_frame_ || !pending.empty())) {
        std::string line = encode_input_line(frame, pending, record_every_frame_ ? unscaled_dt : -1.0f) + "\n";
        if (std::fwrite(line.data(), 1, line.size(), record_) != line.size() || std::fflush(record_) != 0)
            record_failed_ = true;
    }
    if (capture_ && !pending.empty()) {
        std::size_t kept = 0;  // in order: the capture acts on each event as it comes
        for (std::size_t i = 0; i < pending.size(); ++i)
            if (!capture_(pending[i])) {
                if (kept != i) pending[kept] = std::move(pending[i]);
                ++kept;
            }
        pending.resize(kept);
    }
    input_.begin(unscaled_dt);
}

int InputSystem::finger_id(std::int64_t touch, std::int64_t finger, bool make) {
    for (auto& [key, id] : fingers_)
        if (key.first == touch && key.second == finger) return id;
    if (!make) return -1;
    // The lowest id not in use, so the ids of a replay stay small and stable.
    int id = 1;
    while (std::any_of(fingers_.begin(), fingers_.end(), [&](const auto& f) { return f.second == id; })) ++id;
    fingers_.push_back({{touch, finger}, id});
    return id;
}

void InputSystem::poll_sdl() {
    const Viewport* vp = nullptr;
    if (auto* dl = w_.find_system<DrawList>()) vp = &dl->viewport;
    Viewport fallback;
    if (!vp) vp = &fallback;
    auto& pending = input_.pending_;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
        case SDL_QUIT: w_.quit_requested = true; break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (ev.key.repeat) break;
            const char* name = SDL_GetKeyName(ev.key.keysym.sym);
            if (!name || !*name) break;
            pending.push_back(ev.type == SDL_KEYDOWN ? InputEvent::key_press(name) : InputEvent::key_release(name));
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Touch makes mouse events of its own too; the finger events already count.
            if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
            Vec2 c = vp->mouse_to_canvas(ev.button.x, ev.button.y);
            bool down = ev.type == SDL_MOUSEBUTTONDOWN;
            if (down == mouse_down_) break;
            mouse_down_ = down;
            pending.push_back(down ? InputEvent::down(0, c.x, c.y) : InputEvent::up(0, c.x, c.y));
            break;
        }
        case SDL_MOUSEMOTION: {
            if (ev.motion.which == SDL_TOUCH_MOUSEID || !mouse_down_) break;
            Vec2 c = vp->mouse_to_canvas(ev.motion.x, ev.motion.y);
            pending.push_back(InputEvent::move(0, c.x, c.y));
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // The mouse already counts as pointer 0 (with SDL_HINT_MOUSE_TOUCH_EVENTS set).
            if (ev.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
            // Finger positions are 0..1 of the window; ids are tracked from events only.
            Vec2 c = vp->to_canvas(ev.tfinger.x * static_cast<float>(vp->window_w),
                                   ev.tfinger.y * static_cast<float>(vp->window_h));
            int id = finger_id(ev.tfinger.touchId, ev.tfinger.fingerId, ev.type == SDL_FINGERDOWN);
            if (id < 0) break;
            if (ev.type == SDL_FINGERDOWN) pending.push_back(InputEvent::down(id, c.x, c.y));
            else if (ev.type == SDL_FINGERMOTION) pending.push_back(InputEvent::move(id, c.x, c.y));
            else {
                pending.push_back(InputEvent::up(id, c.x, c.y));
                fingers_.erase(std::remove_if(fingers_.begin(), fingers_.end(),
                                              [&](const auto& f) { return f.second == id; }),
                               fingers_.end());
            }
            break;
        }
        default: break;
        }
    }
}

}  // namespace ek
