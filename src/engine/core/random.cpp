#include "platform/random.h"

#include "engine/core/exact_float.h"

namespace ek {
namespace {

std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

void Random::seed(std::uint64_t seed) {
    // splitmix64 outputs are distinct for consecutive states, so the state is never all zero.
    std::uint64_t sm = seed;
    for (auto& word : s_) word = splitmix64(sm);
}

std::uint64_t Random::next_u64() {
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

int Random::range(int a, int b) {
    if (b <= a) return a;
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) - a);
    // Reject the low values that would make the modulo favour small results.
    const std::uint64_t threshold = (0 - span) % span;
    std::uint64_t r;
    do r = next_u64();
    while (r < threshold);
    return static_cast<int>(a + static_cast<std::int64_t>(r % span));
}

float Random::unit_from_bits(std::uint32_t bits) {
    constexpr std::uint32_t kMax = (1u << 24) - 1;
    // Both are exact floats below 2^24, so the quotient is one correctly rounded division.
    return static_cast<float>(bits & kMax) / static_cast<float>(kMax);
}

float Random::mix(float a, float b, float t) {
    // The two-sided form is exact at both ends and cannot overflow on b - a.
    const float r = (1.0f - t) * a + t * b;
    const float lo = a < b ? a : b;
    const float hi = a < b ? b : a;
    return r < lo ? lo : (r > hi ? hi : r);
}

}  // namespace ek
