#pragma once
// Starts the game over at the wave level, with the score and the knight's health fresh.
#include "platform/behaviour.h"

class Restart : public ek::Behaviour {
    EK_TYPE(Restart);
    void RestartGame();
};
