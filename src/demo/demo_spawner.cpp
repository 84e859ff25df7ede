/*
 * A single routine, begun at start, makes the copies one by one and ends once `spawned` reaches
 * `count`.
 */
#include "demo/demo_spawner.h"

#include "platform/log.h"
#include "platform/random.h"
#include "platform/world.h"

using namespace ek;

void DemoSpawner::on_start() { start_routine(Spawn()); }

Routine DemoSpawner::Spawn() {
    while (spawned < count) {
        co_await wait_seconds(interval);
        // The spawner's position is read anew for each copy, so a moving spawner takes the row
        // along. The first copy already stands one step off: with a step of {1, 0} the third is 3
        // units to the right.
        Vec3 at = object().position() + Vec3(step * static_cast<float>(spawned + 1));
        at.x += world().random().range(-jitter, jitter);
        at.y += world().random().range(-jitter, jitter);
        Object& copy = world().instantiate(*original, at);
        // The lifetime runs beside the loop, so copies overlap when it is longer than the
        // interval.
        world().destroy(copy, lifetime);
        ++spawned;
        world().log().info("spawned " + copy.name() + " " + std::to_string(spawned));
    }
}

void DemoSpawner::describe(Describe<DemoSpawner>& d) {
    d.about("A prop of the demo scene: copies an object every interval, each for a while")
        .field(EK_MEMBER(original))
        .help("what it copies")
        .field(EK_MEMBER(interval))
        .help("the wait between two copies", "s")
        .field(EK_MEMBER(count))
        .help("how many copies it makes", "copies")
        .field(EK_MEMBER(lifetime))
        .help("how long each copy lives", "s")
        .field(EK_MEMBER(step))
        .help("how far each copy stands from the one before", "units")
        .field(EK_MEMBER(jitter))
        .help("the most a copy is moved at random on each axis", "units")
        .state(EK_MEMBER(spawned));
}
