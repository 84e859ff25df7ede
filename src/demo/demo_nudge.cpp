/*
 * Moves a slider by a step and rewrites its label from the slider in every frame, so changes made
 * elsewhere show too.
 */
#include "demo/demo_nudge.h"

using namespace ek;

void DemoNudge::Up() { slider->set_value(slider->value() + step); }
void DemoNudge::Down() { slider->set_value(slider->value() - step); }
// The cast drops the fraction: 49.9 shows as 49.
void DemoNudge::on_frame() { label->set_text("Slider: " + std::to_string(static_cast<int>(slider->value()))); }

void DemoNudge::describe(Describe<DemoNudge>& d) {
    d.field(EK_MEMBER(slider))
        .field(EK_MEMBER(label))
        .field(EK_MEMBER(step))
        .method(EK_MEMBER(Up))
        .method(EK_MEMBER(Down));
}
