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

    // Inline: a canvas draws three numbers a pixel, every frame.
    std::uint64_t next_u64() {
        const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
        const std::uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = rotl(s_[3], 45);
        return result;
    }

    // Uniform in [0, 1], both ends included.
    float value() { return unit_from_bits(static_cast<std::uint32_t>(next_u64() >> 40)); }

    // Uniform between a and b, both included; a > b is fine.
    float range(float a, float b) { return mix(a, b, value()); }

    // Uniform in [a, b); returns a when b <= a.
    int range(int a, int b);

    // The low 24 bits as k / (2^24 - 1): 0 maps to 0 and 0xFFFFFF to exactly 1. Both
    // are exact floats below 2^24, so the quotient is one correctly rounded division.
    static float unit_from_bits(std::uint32_t bits) {
        constexpr std::uint32_t all_ones = (1u << 24) - 1;
        return static_cast<float>(bits & all_ones) / static_cast<float>(all_ones);
    }

    // a at t == 0, b at t == 1, and never outside [min(a, b), max(a, b)].
    static float mix(float a, float b, float t);

private:
    static constexpr std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    std::uint64_t s_[4]{};
};

}  // namespace ek
