#pragma once
// Props of the demo scene: they show copies, delayed destruction, routines, activation
// and a slider at work, without any of the game's rules.
#include "platform/behaviour.h"
#include "platform/ui.h"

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

// Switches `target` off and on every `period` seconds.
class DemoBlinker : public ek::Behaviour {
    EK_TYPE(DemoBlinker);
    ek::Ref<ek::Object> target;
    float period = 0.25f;

    void on_frame() override;

private:
    float since = 0;
};

// Moves a slider up and down by `step` from buttons, and shows its value on a label.
class DemoNudge : public ek::Behaviour {
    EK_TYPE(DemoNudge);
    ek::Ref<ek::UiSlider> slider;
    ek::Ref<ek::UiText> label;
    float step = 10;

    void Up();
    void Down();
    void on_frame() override;
};
