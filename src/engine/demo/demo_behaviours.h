#pragma once
// Two small behaviours of the engine's own, for demo and test scenes: they exercise
// copies, delayed destruction, routines and activation without any game code.
#include "platform/behaviour.h"

namespace ek {

// Copies `original` every `interval` seconds, `count` times, at its own position plus
// `step` per copy; each copy is destroyed `lifetime` seconds after it was made.
class DemoSpawner : public Behaviour {
public:
    Ref<Object> original;
    float interval = 0.5f;
    int count = 3;
    float lifetime = 1.0f;
    Vec2 step{1, 0};

    void on_start() override;
    static void describe(Describe<DemoSpawner>& d);

private:
    Routine Spawn();
    int spawned_ = 0;
};

// Switches `target` off and on every `period` seconds.
class DemoBlinker : public Behaviour {
public:
    Ref<Object> target;
    float period = 0.25f;

    void on_frame() override;
    static void describe(Describe<DemoBlinker>& d);

private:
    float since_ = 0;
};

class UiSlider;
class UiText;

// Moves a slider up and down by `step` from buttons, and shows its value on a label.
class DemoNudge : public Behaviour {
public:
    Ref<UiSlider> slider;
    Ref<UiText> label;
    float step = 10;

    void Up();
    void Down();
    void on_frame() override;
    static void describe(Describe<DemoNudge>& d);
};

void register_demo_types();

}  // namespace ek
