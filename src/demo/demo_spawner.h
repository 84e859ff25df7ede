#pragma once
// A prop of the demo scene: copies, delayed destruction and routines at work, without
// any of the game's rules.
#include "platform/behaviour.h"

// Copies `original` every `interval` seconds, `count` times, at its own position plus
// `step` per copy and a random offset of up to `jitter` on each axis; each copy is
// destroyed `lifetime` seconds after it was made.
class DemoSpawner : public ek::Behaviour {
    EK_TYPE(DemoSpawner);
    ek::Ref<ek::Object> original;
    float interval = 0.5f;
    int count = 3;
    float lifetime = 1.0f;
    ek::Vec2 step{1, 0};
    float jitter = 0;

    void on_start() override;

private:
    ek::Routine Spawn();
    int spawned = 0;
};
