// Behaviour: its routines and delayed calls.
#include "engine/core/world_impl.h"

namespace ek {

RoutineId Behaviour::start_routine(Routine r) { return impl_of(world()).start_routine(*this, std::move(r)); }

// An empty id, one whose task is gone, or one owned by another behaviour is ignored, so a
// behaviour can stop only its own routines.
void Behaviour::stop_routine(RoutineId id) {
    if (!id) return;
    WorldImpl& w = impl_of(world());
    Task* t = w.tasks.find(id.value);
    if (!t || t->owner != this) return;
    w.kill_task(*t);
    w.tasks.release_if_done(id.value);
}

void Behaviour::stop_all_routines() { impl_of(world()).stop_routines_of(*this, false); }

void Behaviour::schedule_call(detail::MemberCall<Behaviour> call, float seconds) {
    WorldImpl& w = impl_of(world());
    Task t;
    t.kind = Task::Kind::call;
    t.owner = this;
    t.call = call;
    // Two marks are set, a time and a frame: with a delay of 0 in frame 10, wake_time is already
    // reached but wake_frame is 11.
    t.wake_time = w.clock.time + static_cast<double>(seconds);
    t.wake_frame = w.clock.frame + 1;
    w.add_task(t);
    ++calls_;
}

}  // namespace ek
