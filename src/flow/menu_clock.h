#pragma once
// Keeps the main menu's clock running: a game left paused, fallen or won arrives with the
// time scale at 0, and nothing else in the menu sets it. While a full-screen ad is up the
// clock stands still, as the ad wants.
#include "platform/behaviour.h"

class MenuClock : public ek::Behaviour {
    EK_TYPE(MenuClock);
    void on_frame() override;
};
