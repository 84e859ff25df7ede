// Timed routines, delayed calls and delayed destruction.
#include <algorithm>

#include "engine/core/world_impl.h"

namespace ek {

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
    t.id = next_task++;
    t.owner = &owner;
    t.handle = h;
    tasks.push_back(t);
    ++owner.routines_;
    RoutineId id{t.id};
    resume(tasks.size() - 1);  // the first step runs inside the start call
    return id;
}

// Runs one step of the routine at tasks[i]; ends it when it finishes, faults or was
// stopped from inside its own step.
void WorldImpl::resume(std::size_t i) {
    std::uint64_t id = tasks[i].id;
    Routine::Handle h = tasks[i].handle;
    running.push_back(id);
    h.resume();
    running.pop_back();
    // The task list may have grown meanwhile: find our entry again by position.
    Task& t = tasks[i];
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
    } else if (!t.dead && h.done()) {
        kill_task(t);
    } else if (!t.dead) {
        t.wake_time = p.wake_time;
        t.wake_frame = p.wake_frame;
    }
}

void WorldImpl::kill_task(Task& t) {
    if (t.dead) return;
    t.dead = true;
    if (t.kind == Task::Kind::call && t.owner) --t.owner->calls_;
    if (t.kind != Task::Kind::routine) return;
    if (t.owner) --t.owner->routines_;
    bool is_running = std::find(running.begin(), running.end(), t.id) != running.end();
    if (!is_running && t.handle) {
        t.handle.destroy();
        t.handle = {};
    }
}

void WorldImpl::stop_routines_of(Behaviour& b, bool calls_too) {
    if (b.routines_ == 0 && (!calls_too || b.calls_ == 0)) return;
    for (Task& t : tasks) {
        if (t.dead || t.owner != &b) continue;
        if (t.kind == Task::Kind::routine || calls_too) kill_task(t);
    }
}

void WorldImpl::run_due_tasks() {
    std::size_t n = tasks.size();
    for (std::size_t i = 0; i < n; ++i) {
        Task& t = tasks[i];
        if (t.dead) continue;
        if (clock.frame < t.wake_frame || clock.time < t.wake_time) continue;
        if (t.kind == Task::Kind::routine) {
            resume(i);
        } else {
            t.dead = true;
            if (t.kind == Task::Kind::call) {
                Behaviour* b = t.owner;
                --b->calls_;
                const detail::MemberCall<Behaviour> call = t.call;
                guarded(*b, "delayed call", [&] { call(*b); });
            } else if (Object* o = t.target.get()) {
                mark_destroy(*o);
            }
        }
    }
    tasks.erase(std::remove_if(tasks.begin(), tasks.end(), [](const Task& t) { return t.dead && !t.handle; }),
                tasks.end());
}

}  // namespace ek
