#pragma once
// Back to the main menu; nothing else changes.
#include "platform/behaviour.h"

class ExitGame : public ek::Behaviour {
    EK_TYPE(ExitGame);
    void MainMenu();
};
