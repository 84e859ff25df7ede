#pragma once
// The pause and resume buttons: the game is paused exactly while the pause panel is shown.
// A player who looks away (the page hidden, the phone locked) finds the game paused, as
// if they had pressed pause; a level being played keeps the screen on.
#include <vector>

#include "platform/behaviour.h"
#include "platform/device.h"

class PauseMenu : public ek::Behaviour {
    EK_TYPE(PauseMenu);
    std::vector<ek::Ref<ek::Object>> Touch;  // the touch controls, hidden while paused
    ek::Ref<ek::Object> PauseObject;         // the pause panel
    // The pause button: a focus loss pauses only where it could be pressed (not over the
    // death panel, which hides it). Unset: always.
    ek::Ref<ek::Object> PauseButton;
    static inline bool PauseCheck = false;   // the panel's flag as of the last per-frame step

    void Pause();
    void resume();

    void on_enable() override;
    void on_disable() override;
    void on_frame() override;
    void on_late_step() override;

private:
    void FocusLost();
    bool CanPause() const;
    void CloseUnderEnding();
    ek::FocusListenerId focus_ = 0;
};
