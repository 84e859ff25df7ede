#pragma once
// Tries the level it sits in again: the score and the stored health stay as they are.
#include <string>

#include "platform/behaviour.h"

class Reset : public ek::Behaviour {
    EK_TYPE(Reset);
    void Check();
    void on_start() override;
    void on_frame() override {}

private:
    int currentLevel = 0;  // the level's place in the build order, taken at set-up
    std::string levelName;  // and its scene, which is loaded: a level outside the order is at -1
};
