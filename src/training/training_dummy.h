#pragma once
// A straw target for the training yard: hurts the knight when its button is pressed, so
// the knight's health, tint and death can be tried before any soldier exists.
#include "platform/behaviour.h"

class TrainingDummy : public ek::Behaviour {
    EK_TYPE(TrainingDummy);
    int damage = 15;

    void HitKnight();
};
