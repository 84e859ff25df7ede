#pragma once
// Jolts its object up and down by a noise-picked amount in every frame and removes it
// once `duration` seconds have passed.
#include "platform/behaviour.h"

class SimplexDeathEffect : public ek::Behaviour {
    EK_TYPE(SimplexDeathEffect);
    float duration = 1;
    float scale = 1;
    float speed = 1;
    float amplitude = 1;  // the largest jolt in one frame, world units
    float frequency = 1;  // kept for the scenes; nothing reads it

    void on_start() override;
    void on_frame() override;

private:
    float time = 0;  // the game clock at set-up
};
