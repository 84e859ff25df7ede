/*
 * Turns world events into lines of JSON. Each event method builds only the members particular to
 * it, and write() puts the frame, time and event name in front and closes the object. A failed
 * write does not interrupt the caller: it is remembered until finish() reports it.
 */
#include "engine/core/events.h"

#include <nlohmann/json.hpp>

#include "engine/core/world_impl.h"

namespace ek {

namespace {
// Names and log lines may hold any bytes (a scene name from the command line, a file
// name): bytes that are not UTF-8 become U+FFFD instead of stopping the dump.
std::string q(const std::string& s) { return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }
std::string num(double v) { return nlohmann::json(v).dump(); }  // a non-finite value is null
}  // namespace

// The body is pasted straight after the event's name, so it must be empty or begin with a comma.
// The name itself is not escaped.
void EventLog::write(const char* event, const std::string& body) {
    std::string line = "{\"frame\":" + std::to_string(w_.clock.frame) + ",\"time\":" + num(w_.clock.time) +
                       ",\"event\":\"" + event + "\"" + body + "}\n";
    if (std::fwrite(line.data(), 1, line.size(), out_) != line.size()) failed_ = true;
}

bool EventLog::finish() {
    // Buffered bytes may fail only when flushed, so the flush counts too. Nothing resets failed_,
    // so one failure makes every later call return false.
    if (std::fflush(out_) != 0 || std::ferror(out_)) failed_ = true;
    return !failed_;
}

void EventLog::instantiated(const Object& o) {
    Vec3 p = o.position();
    write("instantiate", ",\"id\":" + std::to_string(o.id()) + ",\"name\":" + q(o.name()) +
                             ",\"template\":" + q(o.template_name()) + ",\"tag\":" + q(o.tag()) +
                             ",\"x\":" + num(p.x) + ",\"y\":" + num(p.y));
}

void EventLog::destroyed(const Object& o) {
    write("destroy", ",\"id\":" + std::to_string(o.id()) + ",\"name\":" + q(o.name()) + ",\"tag\":" + q(o.tag()));
}

void EventLog::activation(const Object& o, bool on) {
    write(on ? "activate" : "deactivate", ",\"id\":" + std::to_string(o.id()) + ",\"name\":" + q(o.name()));
}

void EventLog::scene_loaded(const std::string& name, int index) {
    write("scene_loaded", ",\"name\":" + q(name) + ",\"index\":" + std::to_string(index));
}

void EventLog::log_line(bool error, const std::string& text) {
    // The std::string is needed because two character pointers cannot be joined with +.
    write("log", std::string(",\"level\":\"") + (error ? "error" : "info") + "\",\"text\":" + q(text));
}

void EventLog::button(const std::string& name, const char* kind) {
    // Unlike the name, kind goes in unescaped, so it must hold no quotes, backslashes or control
    // characters.
    write("button", ",\"name\":" + q(name) + ",\"kind\":\"" + kind + "\"");
}

void EventLog::reloaded(const std::string& file, bool ok) {
    write("reload", ",\"file\":" + q(file) + ",\"ok\":" + (ok ? "true" : "false"));
}

}  // namespace ek
