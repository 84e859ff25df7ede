#pragma once
// The player's sound buttons (the pause panel's): mute on and off, volume up and down in
// tenths, and a label showing the choice, "Sound 80%" or "Sound off"; beside them the
// buzz at the knight's hits, "Buzz on" or "Buzz off". The choices are kept in the
// settings store.
#include "platform/behaviour.h"
#include "platform/ui.h"

class SoundControls : public ek::Behaviour {
    EK_TYPE(SoundControls);
    ek::Ref<ek::UiText> label;
    ek::Ref<ek::UiText> vibrationLabel;  // unset: no buzz button
    float step = 0.1f;

    void ToggleMute();
    void VolumeUp();    // also turns the sound back on
    void VolumeDown();  // nothing while muted
    void ToggleVibration();

    void on_enable() override;

private:
    void Show();
};
