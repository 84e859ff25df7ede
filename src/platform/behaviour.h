#pragma once
// The base of every game behaviour: lifecycle callbacks, routines and delayed calls. The
// world's services (time, copies, destruction...) are reached through world().
#include <cstdint>
#include <stdexcept>
#include <type_traits>

#include "platform/listener.h"
#include "platform/object.h"
#include "platform/routine.h"

namespace ek {

class Collider;
struct Collision;
class World;

class Behaviour : public Component {
public:
    // First-frame set-up: before the first on_fixed_step or on_frame of this behaviour.
    virtual void on_start() {}
    // Per-frame step; runs whatever the time scale. The frame calls only the steps a type
    // overrides (see TypeInfo::steps).
    virtual void on_frame() {}
    virtual void on_fixed_step() {}
    virtual void on_late_step() {}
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
    // Calls one of this behaviour's own methods once, after `seconds` of game time; it is
    // dropped with the behaviour (call_later(&AnimationSwitch::Addidle, 0.1f)).
    template <class T>
    void call_later(void (T::*method)(), float seconds) {
        static_assert(std::is_base_of_v<Behaviour, T>);
        if (!dynamic_cast<T*>(this)) throw std::logic_error(type().name + ": call_later with another type's method");
        schedule_call(detail::MemberCall<Behaviour>(method), seconds);
    }

private:
    void schedule_call(detail::MemberCall<Behaviour> call, float seconds);
    template <class>
    friend struct EnginePart;
    std::uint8_t steps_ = 0;  // its type's StepBits, set when it is made
    bool started_ = false;
    std::uint32_t routines_ = 0;  // live routines owned here
    std::uint32_t calls_ = 0;     // delayed calls still to come
};

}  // namespace ek
