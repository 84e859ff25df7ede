#pragma once
// A prop of the demo scene: a slider and its label at work.
#include "platform/behaviour.h"
#include "platform/ui.h"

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
