#pragma once
// The base of every game behaviour: lifecycle callbacks, routines, delayed calls and the
// few world services a behaviour reaches through itself.
#include <cstdint>
#include <string_view>

#include "platform/object.h"
#include "platform/routine.h"

namespace ek {

class Collider;
struct Collision;
class World;
struct WorldImpl;

class Behaviour : public Component {
public:
    // First-frame set-up: before the first on_fixed_step or on_frame of this behaviour.
    virtual void on_start() {}
    // Per-frame step; runs whatever the time scale.
    virtual void on_frame() { skip_ |= kSkipFrame; }
    virtual void on_fixed_step() { skip_ |= kSkipFixed; }
    virtual void on_late_step() { skip_ |= kSkipLate; }
    // A contact that involves a trigger collider began; `other` is the other side's collider.
    virtual void on_trigger(Collider& other) { (void)other; }
    // The 3-D collision event: the 2-D physics never raises it.
    virtual void on_collision(Collision& c) { (void)c; }

    bool started() const { return started_; }

    // Routines run their first step inside this call; they end with this behaviour's
    // object being deactivated or destroyed, or this behaviour being disabled.
    RoutineId start_routine(Routine r);
    void stop_routine(RoutineId id);
    void stop_all_routines();
    // Calls the described method `name` once, after `seconds` of game time.
    void call_later(std::string_view name, float seconds);

    // Shorthands for the world's services.
    void destroy(Object& o);
    void destroy(Object& o, float delay_seconds);
    Object& instantiate(const Object& templ, Vec3 position, float rotation = 0);
    float time() const;
    float delta_time() const;

private:
    friend class World;
    friend struct WorldImpl;
    enum : std::uint8_t { kSkipFrame = 1, kSkipFixed = 2, kSkipLate = 4 };
    std::uint8_t skip_ = 0;  // callbacks this type leaves empty, found on their first call
    bool started_ = false;
    std::uint32_t routines_ = 0;  // live routines owned here
    std::uint32_t calls_ = 0;     // delayed calls still to come
};

}  // namespace ek
