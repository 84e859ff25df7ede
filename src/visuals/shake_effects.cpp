// The two noise shakes: a drifting shrink and a jolting end.
#include <algorithm>
#include <cmath>

#include "platform/noise.h"
#include "platform/world.h"
#include "visuals/death_effect.h"
#include "visuals/simplex_death_effect.h"

using namespace ek;

void DeathEffect::on_start() { startTime = world().time(); }

// The noise is read where the object stands now, so the path bends as it goes.
void DeathEffect::on_frame() {
    const float now = world().time();
    Vec3 p = object().position();
    float n = perlin_noise(p.x * scale, p.y * scale);
    float f = time > 0 ? std::clamp((now - startTime) / time, 0.0f, 1.0f) : 1.0f;
    object().set_local_scale({1 - f, 1 - f});
    float theta = 360.0f * n;  // radians, as the effect has always had it
    float dt = delta_time();
    object().set_position({p.x + std::cos(theta) * speed * dt, p.y + std::sin(theta) * speed * dt, p.z});
}

void SimplexDeathEffect::on_start() { time = world().time(); }

// The jolt is per frame, not per second: its pace follows the frame rate.
void SimplexDeathEffect::on_frame() {
    Vec3 p = object().position();
    const float t = world().time();
    float n = perlin_noise(p.x * scale + t * speed, p.y * scale + t * speed);
    object().set_position({p.x, p.y + amplitude * (2 * n - 1), p.z});
    if (world().time() > time + duration) destroy(object());
}

void DeathEffect::describe(Describe<DeathEffect>& d) {
    d.field(EK_MEMBER(speed)).field(EK_MEMBER(scale)).field(EK_MEMBER(time)).state(EK_MEMBER(startTime));
}

void SimplexDeathEffect::describe(Describe<SimplexDeathEffect>& d) {
    d.field(EK_MEMBER(duration))
        .field(EK_MEMBER(scale))
        .field(EK_MEMBER(speed))
        .field(EK_MEMBER(amplitude))
        .field(EK_MEMBER(frequency))
        .state(EK_MEMBER(time));
}
