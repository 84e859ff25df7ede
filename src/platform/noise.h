#pragma once
// Coherent noise for terrain, flicker and wobble effects.
#include <cstdint>

namespace ek {

namespace OpenSimplex2S {

// OpenSimplex 2 ("smooth" variant) by KdotJPG, 2-D, standard orientation.
// Bit-for-bit the same float as the published Java noise2(long, double, double);
// output lies in about [-1, 1].
float Noise2(std::int64_t seed, double x, double y);

}  // namespace OpenSimplex2S

// Classic (improved) gradient noise on a unit lattice, mapped to [0, 1]; 0.5 on
// lattice points. Fixed table, so the same everywhere and on every run.
float perlin_noise(float x, float y);

}  // namespace ek
