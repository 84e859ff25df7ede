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
    float f = time > 0 ? std::clamp((now - startTime) / time, 0.0f, 1.0f) : 1.0f;
    object().set_local_scale({1 - f, 1 - f});
    object().set_position(noise_drift(p, n, speed, world().delta_time()));
}

void DeathEffect::describe(Describe<DeathEffect>& d) {
    d.field(EK_MEMBER(speed)).field(EK_MEMBER(scale)).field(EK_MEMBER(time)).state(EK_MEMBER(startTime));
}
