#pragma once
// Loads the high score from the settings store when its scene starts; nothing writes it.
#include <string>

#include "platform/behaviour.h"

class HighScoreManager : public ek::Behaviour {
    EK_TYPE(HighScoreManager);
    static inline int highScore = 0;
    std::string highScoreKey = "HighScore";

    void on_start() override;
};
