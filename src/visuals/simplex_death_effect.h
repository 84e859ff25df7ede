#pragma once
// Jolts its object up or down sixty times a second by a noise-picked amount of at most
// `amplitude`, the jolts adding up, and removes it once `duration` seconds have passed.
// Whatever its name says, the noise is the engine's gradient noise (`perlin_noise`, an
// improved Perlin noise from 0 to 1, read where the object stands and moved on by the
// clock), not OpenSimplex.
#include "game/tempo.h"
#include "platform/behaviour.h"

class SimplexDeathEffect : public ek::Behaviour {
    EK_TYPE(SimplexDeathEffect);
    float duration = 1;
    float scale = 1;
    float speed = 1;
    float amplitude = 1;  // the largest single jolt, world units
    float frequency = 1;  // kept for the scenes; nothing reads it

    void on_start() override;
    void on_frame() override;

private:
    float time = 0;  // the game clock at set-up
    tempo::Ticks jolts;
};
