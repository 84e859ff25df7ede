#include "platform/random.h"

#include "engine/core/exact_float.h"

namespace ek {

void Random::seed(std::uint64_t seed) {
    // splitmix64 outputs are distinct for consecutive states, so the state is never all zero.
    std::uint64_t sm = seed;
    for (auto& word : s_) word = splitmix64(sm);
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

float Random::mix(float a, float b, float t) {
    // The two-sided form is exact at both ends and cannot overflow on b - a.
    const float r = (1.0f - t) * a + t * b;
    const float lo = a < b ? a : b;
    const float hi = a < b ? b : a;
    return r < lo ? lo : (r > hi ? hi : r);
}

}  // namespace ek
