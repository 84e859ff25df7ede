/*
 * Runs one routine that places copies of an object at intervals, each a step further out and with
 * a limited life, until the count is reached.
 */
#include "demo/demo_spawner.h"

#include "platform/log.h"
#include "platform/random.h"
#include "platform/world.h"

using namespace ek;

void DemoSpawner::on_start() { start_routine(Spawn()); }

Routine DemoSpawner::Spawn() {
    while (spawned < count) {
        // Waiting first means that the first copy comes one interval after the start.
        co_await wait_seconds(interval);
        // Measured from where this object is now: with spawned at 2, the third copy lies 3 steps
        // away, before the jitter.
        Vec3 at = object().position() + Vec3(step * static_cast<float>(spawned + 1));
        at.x += world().random().range(-jitter, jitter);
        at.y += world().random().range(-jitter, jitter);
        Object& copy = world().instantiate(*original, at);
        world().destroy(copy, lifetime);
        ++spawned;
        world().log().info("spawned " + copy.name() + " " + std::to_string(spawned));
    }
}

void DemoSpawner::describe(Describe<DemoSpawner>& d) {
    d.field(EK_MEMBER(original))
        .field(EK_MEMBER(interval))
        .field(EK_MEMBER(count))
        .field(EK_MEMBER(lifetime))
        .field(EK_MEMBER(step))
        .field(EK_MEMBER(jitter))
        .state(EK_MEMBER(spawned));
}
