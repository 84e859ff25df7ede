// Timed routines, delayed calls and delayed destruction.
#include <algorithm>

#include "engine/core/world_impl.h"

namespace ek {

TaskQueue::Id WorldImpl::add_task(Task t) {
    t.seq = next_task++;
    return tasks.add(std::move(t));
}

RoutineId WorldImpl::start_routine(Behaviour& owner, Routine r) {
    Routine::Handle h = r.release();
    if (!h) return {};
    if (!owner.active_and_enabled() || owner.object_->freed_) {
        log.error(owner.type().name + " on '" + owner.object().name() +
                  "': a routine cannot start while the behaviour is inactive");
        h.destroy();
        return {};
    }
    h.promise().clock = &clock;
    Task t;
    t.kind = Task::Kind::routine;
    t.owner = &owner;
    t.handle = h;
    // It waits for nothing yet: its first step runs inside the start call, which then
    // arms it with what it waits for.
    t.wake_time = clock.time;
    t.wake_frame = clock.frame + 1;
    const TaskQueue::Id id = add_task(t);
    ++owner.routines_;
    resume(id);
    return RoutineId{id};
}

// Runs one step of the routine `id`; ends it when it finishes, faults or was stopped
// from inside its own step, else arms it with what it waits for now.
inline void WorldImpl::resume(TaskQueue::Id id) {
    Task& before = tasks.at(id);
    Routine::Handle h = before.handle;
    before.running = true;
    h.resume();
    // The queue may have grown meanwhile: look the task up again.
    Task& t = tasks.at(id);
    t.running = false;
    auto& p = h.promise();
    if (!p.error && !t.dead && !h.done()) [[likely]] {  // waits again
        t.wake_time = p.wake_time;
        t.wake_frame = p.wake_frame;
        tasks.rearm(id);
        return;
    }
    after_last_step(id);
}

// A routine's step that ended it: by a fault, by its end, or by a stop from inside it.
void WorldImpl::after_last_step(TaskQueue::Id id) {
    Task& t = tasks.at(id);
    Routine::Handle h = t.handle;
    auto& p = h.promise();
    if (p.error) {
        try {
            std::rethrow_exception(p.error);
        } catch (const std::exception& e) {
            report(t.owner, "routine", e);
        }
        p.error = nullptr;
        if (!t.dead) kill_task(t);
    }
    if (t.dead && t.handle) {  // stopped during its own step
        t.handle.destroy();
        t.handle = {};
    } else if (!t.dead) {  // done
        kill_task(t);
    }
    tasks.release_if_done(id);
}

void WorldImpl::kill_task(Task& t) {
    if (t.dead) return;
    t.dead = true;
    if (t.kind == Task::Kind::call && t.owner) --t.owner->calls_;
    if (t.kind != Task::Kind::routine) return;
    if (t.owner) --t.owner->routines_;
    if (!t.running && t.handle) {
        t.handle.destroy();
        t.handle = {};
    }
}

void WorldImpl::stop_routines_of(Behaviour& b, bool calls_too) {
    if (b.routines_ == 0 && (!calls_too || b.calls_ == 0)) return;
    std::vector<TaskQueue::Id>& owned = owned_tasks;
    tasks.owned_by(b, owned);
    for (TaskQueue::Id id : owned) {
        Task* t = tasks.find(id);
        if (!t || (t->kind != Task::Kind::routine && !calls_too)) continue;
        kill_task(*t);
        tasks.release_if_done(id);
    }
}

// The due tasks only, in the order they were started; tasks started or armed meanwhile
// wait for the next frame.
void WorldImpl::run_due_tasks() {
    // This frame's list, taken out of the member (which keeps its capacity for the next).
    std::vector<TaskQueue::Id> due = std::move(due_tasks);
    tasks.take_due(clock, due);
    for (TaskQueue::Id id : due) {
        Task* t = tasks.find(id);
        if (!t) continue;  // stopped by a task before it
        if (t->kind == Task::Kind::routine) {
            resume(id);
            continue;
        }
        t->dead = true;
        if (t->kind == Task::Kind::call) {
            Behaviour* b = t->owner;
            --b->calls_;
            const detail::MemberCall<Behaviour> call = t->call;
            tasks.release_if_done(id);
            guarded(*b, "delayed call", [&] { call(*b); });
        } else {
            Ref<Object> target = t->target;
            tasks.release_if_done(id);
            if (Object* o = target.get()) mark_destroy(*o);
        }
    }
    due_tasks = std::move(due);
}

}  // namespace ek
