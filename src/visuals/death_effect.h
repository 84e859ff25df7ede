#pragma once
// Sends its object drifting in a direction the noise picks where the object stands,
// while it shrinks to nothing over `time` seconds; it then drifts on until removed.
#include "platform/behaviour.h"

class DeathEffect : public ek::Behaviour {
    EK_TYPE(DeathEffect);
    float speed = 1;
    float scale = 1;  // world to noise coordinates
    float time = 1;   // seconds to shrink away; 0 or less: gone at once

    void on_start() override;
    void on_frame() override;

private:
    float startTime = 0;
};
