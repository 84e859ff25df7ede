/*
 * Drives three scene behaviours from start and frame callbacks, one spawning copies in a timed
 * routine, one toggling an object and one tying a slider to a label, and registers them by name.
 */
#include "engine/demo/demo_behaviours.h"

#include "platform/log.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace ek {

void DemoSpawner::on_start() { start_routine(Spawn()); }

Routine DemoSpawner::Spawn() {
    while (spawned_ < count) {
        co_await wait_seconds(interval);
        // The position is read after the wait, so copies follow a spawner that moves. Adding 1
        // offsets even the first copy: a step of (1, 0) gives 1, 2, 3 along x.
        Vec3 at = object().position() + Vec3(step * static_cast<float>(spawned_ + 1));
        Object& copy = instantiate(*original, at);
        destroy(copy, lifetime);
        ++spawned_;
        world().log().info("spawned " + copy.name() + " " + std::to_string(spawned_));
    }
}

void DemoSpawner::describe(Describe<DemoSpawner>& d) {
    d.field("original", &DemoSpawner::original)
        .field("interval", &DemoSpawner::interval)
        .field("count", &DemoSpawner::count)
        .field("lifetime", &DemoSpawner::lifetime)
        .field("step", &DemoSpawner::step)
        .state("spawned", &DemoSpawner::spawned_);
}

void DemoBlinker::on_frame() {
    since_ += delta_time();
    if (since_ >= period) {
        // Time beyond the period is dropped: with 0.1 s frames and a 0.25 s period, the switch
        // comes every 0.3 s.
        since_ = 0;
        target->set_active(!target->active_self());
    }
}

void DemoBlinker::describe(Describe<DemoBlinker>& d) {
    d.field("target", &DemoBlinker::target).field("period", &DemoBlinker::period).state("since", &DemoBlinker::since_);
}

void DemoNudge::Up() { slider->set_value(slider->value() + step); }
void DemoNudge::Down() { slider->set_value(slider->value() - step); }
// Rewritten each frame, so changes made outside Up and Down show too. The cast cuts the fraction:
// 9.9 reads 9.
void DemoNudge::on_frame() { label->set_text("Slider: " + std::to_string(static_cast<int>(slider->value()))); }

void DemoNudge::describe(Describe<DemoNudge>& d) {
    d.field("slider", &DemoNudge::slider)
        .field("label", &DemoNudge::label)
        .field("step", &DemoNudge::step)
        .method("Up", &DemoNudge::Up)
        .method("Down", &DemoNudge::Down);
}

void register_demo_types() {
    // The name is a separate string, so renaming the class leaves it unchanged.
    Registry::types().add<DemoSpawner>("DemoSpawner");
    Registry::types().add<DemoBlinker>("DemoBlinker");
    Registry::types().add<DemoNudge>("DemoNudge");
}

}  // namespace ek
