#pragma once
// The pause and resume buttons: the game is paused exactly while the pause panel is shown.
#include <vector>

#include "platform/behaviour.h"

class PauseMenu : public ek::Behaviour {
    EK_TYPE(PauseMenu);
    std::vector<ek::Ref<ek::Object>> Touch;  // the touch controls, hidden while paused
    ek::Ref<ek::Object> PauseObject;         // the pause panel
    static inline bool PauseCheck = false;   // the panel's flag as of the last per-frame step

    void Pause();
    void resume();

    void on_frame() override;
};
