#pragma once
// The main menu's start button: a new game from the scene after this one.
#include "platform/behaviour.h"

class StartGame : public ek::Behaviour {
    EK_TYPE(StartGame);
    void OnClickstart();
};
