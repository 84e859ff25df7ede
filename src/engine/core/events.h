#pragma once
// What the world reports as it runs, to whoever listens (the event dump, the sound cues),
// and the event dump itself: one JSON object per line, for headless runs and tests.
#include <cstdio>
#include <string>

#include "platform/ref.h"

namespace ek {

class Object;
class World;
template <>
struct EnginePart<World>;
using WorldImpl = EnginePart<World>;

// Listeners hear every event in the order it happens; they must not change the world.
class WorldListener {
public:
    virtual ~WorldListener() = default;
    virtual void instantiated(const Object& root) { (void)root; }
    virtual void destroyed(const Object& o) { (void)o; }
    virtual void activation(const Object& o, bool on) { (void)o, (void)on; }
    virtual void scene_loaded(const std::string& name, int index) { (void)name, (void)index; }
    virtual void button(const std::string& name, const char* kind) { (void)name, (void)kind; }
    // A data file saved while the game runs was read again (ok) or kept its old version.
    virtual void reloaded(const std::string& file, bool ok) { (void)file, (void)ok; }
};

class EventLog final : public WorldListener {
public:
    EventLog(WorldImpl& w, std::FILE* out) : w_(w), out_(out) {}
    void instantiated(const Object& root) override;
    void destroyed(const Object& o) override;
    void activation(const Object& o, bool on) override;
    void scene_loaded(const std::string& name, int index) override;
    void log_line(bool error, const std::string& text);
    void button(const std::string& name, const char* kind) override;
    void reloaded(const std::string& file, bool ok) override;
    // Flushes; false when any write so far failed (a full disk). Writing never throws.
    bool finish();

private:
    void write(const char* event, const std::string& body);
    WorldImpl& w_;
    std::FILE* out_;
    bool failed_ = false;
};

}  // namespace ek
