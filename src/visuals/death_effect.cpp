/*
 * Shrinks and moves its object in each frame: the scale follows from the time since on_start,
 * while the position builds on where the last frame left it.
 */
#include "visuals/death_effect.h"

#include <algorithm>

#include "game/noise_drift.h"
#include "platform/noise.h"
#include "platform/world.h"

using namespace ek;

void DeathEffect::on_start() { startTime = world().time(); }

// The noise is read where the object stands now, so the path bends as it goes.
void DeathEffect::on_frame() {
    const float now = world().time();
    Vec3 p = object().position();
    float n = perlin_noise(p.x * scale, p.y * scale);
    // Halfway through, f is 0.5; the clamp holds it at 1 afterwards, so the scale stays at 0 and
    // never turns negative.
    float f = time > 0 ? std::clamp((now - startTime) / time, 0.0f, 1.0f) : 1.0f;
    // Sets the scale outright, so a scale the object had before is not kept.
    object().set_local_scale({1 - f, 1 - f});
    object().set_position(noise_drift(p, n, speed, world().delta_time()));
}

void DeathEffect::describe(Describe<DeathEffect>& d) {
    d.about(
         "Sends its object drifting the way the noise picks where it stands, shrinking away (a piece of a soldier's "
         "remains)")
        .field(EK_MEMBER(speed))
        .help("how fast it drifts", "units/s")
        .field(EK_MEMBER(scale))
        .help("how far apart the noise is read for places: a larger one sends neighbours apart", "per unit")
        .field(EK_MEMBER(time))
        .help("how long it takes to shrink away; 0 or less, gone at once", "s")
        .state(EK_MEMBER(startTime));
}
