#pragma once
// The game's noise drifts (the dying knight, a dying soldier, the pieces a soldier leaves):
// a noise value picks the heading, 360 times the value read as radians, not degrees, so a
// small change of the noise turns it far. The knight and a soldier read the OpenSimplex
// noise below; the pieces read the gradient noise (`perlin_noise`).
#include <cmath>

#include "platform/math.h"
#include "platform/noise.h"

// The OpenSimplex noise of seed 0 at a point whose coordinates were worked out in single
// precision, as the knight's and a soldier's drifts read it.
inline float drift_noise(float x, float y) {
    return ek::OpenSimplex2S::Noise2(0, static_cast<double>(x), static_cast<double>(y));
}

// `from` carried `speed` times `time` units along the heading of the noise value `n`; z stays.
inline ek::Vec3 noise_drift(ek::Vec3 from, float n, float speed, float time) {
    const float theta = 360.0f * n;
    return {from.x + std::cos(theta) * speed * time, from.y + std::sin(theta) * speed * time, from.z};
}
