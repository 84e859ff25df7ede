#pragma once
// The tell of something falling: a shadow on the ground under it, faint and small while
// it is high, darker and wider as it comes down, so a player sees where it will land
// from the moment it appears.
#include "platform/behaviour.h"
#include "platform/graphics.h"

class LandingShadow : public ek::Behaviour {
    EK_TYPE(LandingShadow);
    ek::Ref<ek::Sprite> shadow;  // on an object of its own, under this one
    float groundY = 0;           // where it lands
    float fullHeight = 8;        // above the ground, the shadow is at its faintest
    float minScale = 0.5f, maxScale = 1;
    float minAlpha = 0.45f, maxAlpha = 0.9f;

    void on_start() override;
    void on_late_step() override;
};
