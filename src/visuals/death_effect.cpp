#include "visuals/death_effect.h"

#include <algorithm>
#include <cmath>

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
    float theta = 360.0f * n;  // radians, as the effect has always had it
    float dt = world().delta_time();
    object().set_position({p.x + std::cos(theta) * speed * dt, p.y + std::sin(theta) * speed * dt, p.z});
}

void DeathEffect::describe(Describe<DeathEffect>& d) {
    d.field(EK_MEMBER(speed)).field(EK_MEMBER(scale)).field(EK_MEMBER(time)).state(EK_MEMBER(startTime));
}
