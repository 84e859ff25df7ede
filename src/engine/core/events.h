#pragma once
// The event dump: one JSON object per line, for headless runs and tests.
#include <cstdio>
#include <string>

namespace ek {

class Object;
struct WorldImpl;

class EventLog {
public:
    EventLog(WorldImpl& w, std::FILE* out) : w_(w), out_(out) {}
    void instantiated(const Object& root);
    void destroyed(const Object& o);
    void activation(const Object& o, bool on);
    void scene_loaded(const std::string& name, int index);
    void log_line(bool error, const std::string& text);
    void button(const std::string& name, const char* kind);
    // Flushes; false when any write so far failed (a full disk). Writing never throws.
    bool finish();

private:
    void write(const char* event, const std::string& body);
    WorldImpl& w_;
    std::FILE* out_;
    bool failed_ = false;
};

}  // namespace ek
