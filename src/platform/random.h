#pragma once
// The engine's random generator: xoshiro256** seeded through splitmix64. Our own
// mappings to floats and ranges, so a seed gives the same run on every compiler
// and standard library (no std:: distributions).
#include <cstdint>

namespace ek {

// One step of splitmix64: advances `state` and returns a well-mixed 64-bit value.
constexpr std::uint64_t splitmix64(std::uint64_t& state) {
    state += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}
// The same mix as a plain hash of one value.
constexpr std::uint64_t mix64(std::uint64_t x) { return splitmix64(x); }

class Random {
public:
    explicit Random(std::uint64_t seed = 1) { this->seed(seed); }

    void seed(std::uint64_t seed);

    std::uint64_t next_u64();

    // Uniform in [0, 1], both ends included.
    float value() { return unit_from_bits(static_cast<std::uint32_t>(next_u64() >> 40)); }

    // Uniform between a and b, both included; a > b is fine.
    float range(float a, float b) { return mix(a, b, value()); }

    // Uniform in [a, b); returns a when b <= a.
    int range(int a, int b);

    // The low 24 bits as k / (2^24 - 1): 0 maps to 0 and 0xFFFFFF to exactly 1.
    static float unit_from_bits(std::uint32_t bits);

    // a at t == 0, b at t == 1, and never outside [min(a, b), max(a, b)].
    static float mix(float a, float b, float t);

private:
    std::uint64_t s_[4]{};
};

}  // namespace ek
