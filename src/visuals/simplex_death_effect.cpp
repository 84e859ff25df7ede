/*
 * Stores the clock at start, then shifts the object's y by a noise sample each frame until the
 * duration has run out, and destroys it.
 */
#include "visuals/simplex_death_effect.h"

#include <algorithm>
#include <cmath>

#include "platform/noise.h"
#include "platform/world.h"

using namespace ek;

void SimplexDeathEffect::on_start() { time = world().time(); }

// The jolt is per frame, not per second: its pace follows the frame rate.
void SimplexDeathEffect::on_frame() {
    Vec3 p = object().position();
    const float t = world().time();
    // The clock term slides the sampling point, so the noise changes even where scale adds little.
    float n = perlin_noise(p.x * scale + t * speed, p.y * scale + t * speed);
    // Maps noise from 0..1 to -1..1: with amplitude 1, a sample of 0.75 lifts by 0.5 and 0.25
    // lowers by as much.
    object().set_position({p.x, p.y + amplitude * (2 * n - 1), p.z});
    if (world().time() > time + duration) world().destroy(object());
}

void SimplexDeathEffect::describe(Describe<SimplexDeathEffect>& d) {
    d.field(EK_MEMBER(duration))
        .field(EK_MEMBER(scale))
        .field(EK_MEMBER(speed))
        .field(EK_MEMBER(amplitude))
        .field(EK_MEMBER(frequency))
        .state(EK_MEMBER(time));
}
