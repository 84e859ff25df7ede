/*
 * Up and Down shift the slider by `step`, while the label is rewritten from the slider in every
 * frame, so it also follows a change made elsewhere.
 */
#include "demo/demo_nudge.h"

using namespace ek;

void DemoNudge::Up() { slider->set_value(slider->value() + step); }
void DemoNudge::Down() { slider->set_value(slider->value() - step); }
// The cast cuts the fraction off: 12.9 shows as 12.
void DemoNudge::on_frame() { label->set_text("Slider: " + std::to_string(static_cast<int>(slider->value()))); }

void DemoNudge::describe(Describe<DemoNudge>& d) {
    d.about("A prop of the demo scene: moves a slider up and down from buttons and shows its value")
        .field(EK_MEMBER(slider))
        .help("the slider it moves")
        .field(EK_MEMBER(label))
        .help("the label that shows the value")
        .field(EK_MEMBER(step))
        .help("how much a press moves it")
        .method(EK_MEMBER(Up))
        .method(EK_MEMBER(Down));
}
