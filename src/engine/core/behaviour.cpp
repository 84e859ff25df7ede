// Behaviour: its routines and delayed calls, and its shorthands for the world.
#include "engine/core/world_impl.h"

namespace ek {

RoutineId Behaviour::start_routine(Routine r) { return impl_of(world()).start_routine(*this, std::move(r)); }

void Behaviour::stop_routine(RoutineId id) {
    if (!id) return;
    for (Task& t : impl_of(world()).tasks)
        if (t.id == id.value && t.owner == this) impl_of(world()).kill_task(t);
}

void Behaviour::stop_all_routines() { impl_of(world()).stop_routines_of(*this, false); }

void Behaviour::call_later(std::string_view name, float seconds) {
    WorldImpl& w = impl_of(world());
    const MethodInfo* m = type().method(name);
    if (!m) {
        w.log.error(type().name + " on '" + object().name() + "': no method '" + std::string(name) +
                    "' to call later");
        return;
    }
    Task t;
    t.kind = Task::Kind::call;
    t.id = w.next_task++;
    t.owner = this;
    t.method = m;
    t.wake_time = w.clock.time + static_cast<double>(seconds);
    t.wake_frame = w.clock.frame + 1;
    w.tasks.push_back(t);
    ++calls_;
}

void Behaviour::destroy(Object& o) { world().destroy(o); }
void Behaviour::destroy(Object& o, float delay) { world().destroy(o, delay); }
Object& Behaviour::instantiate(const Object& templ, Vec3 position, float rotation) {
    return world().instantiate(templ, position, rotation);
}
float Behaviour::time() const { return world().time(); }
float Behaviour::delta_time() const { return world().delta_time(); }

}  // namespace ek
