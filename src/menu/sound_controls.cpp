/*
 * Turns button presses into changes of the stored mute, volume and vibration settings. Each press
 * writes the setting first and then calls Show, which reads everything back, so the labels follow
 * the store and no copy is kept here.
 */
#include "menu/sound_controls.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/audio.h"
#include "platform/device.h"

using namespace ek;

namespace {
// On the grid of steps, so that ten steps down from 100% end at 0% and not at 0.0000001.
float snapped(float v, float step) { return std::clamp(std::round(v / step) * step, 0.0f, 1.0f); }
}  // namespace

void SoundControls::ToggleMute() {
    set_muted(world(), !muted(world()));
    Show();
}

void SoundControls::VolumeUp() {
    set_muted(world(), false);
    // The step must be above 0, since snapping divides by it. From 0.72 with a step of 0.1, 0.82
    // lands on 0.8.
    set_volume(world(), snapped(volume(world()) + step, step));
    Show();
}

void SoundControls::VolumeDown() {
    if (!muted(world())) set_volume(world(), snapped(volume(world()) - step, step));
    Show();
}

void SoundControls::ToggleVibration() {
    set_vibration_on(world(), !vibration_on(world()));
    Show();
}

// The settings may have changed while this was disabled, so the labels are read afresh.
void SoundControls::on_enable() { Show(); }

void SoundControls::Show() {
    // Rounded, so a float just under 0.7 still reads 70.
    const int percent = static_cast<int>(std::lround(volume(world()) * 100));
    // A volume that rounds to 0% reads as off even when not muted.
    label->set_text(muted(world()) || percent == 0 ? "Sound off" : "Sound " + std::to_string(percent) + "%");
    if (vibrationLabel) vibrationLabel->set_text(vibration_on(world()) ? "Buzz on" : "Buzz off");
}

void SoundControls::describe(Describe<SoundControls>& d) {
    d.about(
         "The player's sound buttons: mute, volume up and down, the buzz at hits, with labels that say the choice; "
         "kept in the settings")
        .field(EK_MEMBER(label))
        .help("the label that shows the volume (\"Sound 80%\")")
        .field(EK_MEMBER(vibrationLabel))
        .help("the label of the buzz (\"Buzz on\"); none, no buzz button")
        .field(EK_MEMBER(step))
        .help("how much a press of volume up or down changes it", "of the full volume")
        .method(EK_MEMBER(ToggleMute))
        .method(EK_MEMBER(VolumeUp))
        .method(EK_MEMBER(VolumeDown))
        .method(EK_MEMBER(ToggleVibration));
}
