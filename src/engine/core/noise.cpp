#include "platform/noise.h"
#include "platform/random.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/exact_float.h"

namespace ek {

// ---------------------------------------------------------------------------
// OpenSimplex2S. Mirrors the Java original: long arithmetic wraps (done here in
// uint64_t), >> on long is arithmetic, and each (float) cast of a double constant
// is kept where the original rounds.
namespace OpenSimplex2S {
namespace {

constexpr std::uint64_t kPrimeX = 0x5205402B9270C86FULL;
constexpr std::uint64_t kPrimeY = 0x598CD327003817B5ULL;
constexpr std::uint64_t kHashMultiplier = 0x53A3F72DEEC546F5ULL;

constexpr double kSkew = 0.366025403784439;
constexpr double kUnskew = -0.21132486540518713;

constexpr int kGradExponent = 7;
constexpr int kGradCount = 1 << kGradExponent;
constexpr double kNormalizer = 0.05481866495625118;
constexpr float kRSquared = 2.0f / 3.0f;

// Offsets of the vertices past the base one, rounded once to float like the original.
constexpr float kA1Slope = static_cast<float>(2 * (1 + 2 * kUnskew) * (1 / kUnskew + 2));
constexpr float kA1Offset = static_cast<float>(-2 * (1 + 2 * kUnskew) * (1 + 2 * kUnskew));
constexpr float kOnePlus2U = static_cast<float>(1 + 2 * kUnskew);
constexpr float k3UPlus2 = static_cast<float>(3 * kUnskew + 2);
constexpr float k3UPlus1 = static_cast<float>(3 * kUnskew + 1);
constexpr float kUPlus1 = static_cast<float>(kUnskew + 1);
constexpr float kU = static_cast<float>(kUnskew);

// 24 unit directions at 7.5 + 15k degrees, as float literals, then scaled in
// double and rounded back; the gradient table repeats them.
constexpr float kDirections[48] = {
    0.38268343236509f,   0.923879532511287f,
    0.923879532511287f,  0.38268343236509f,
    0.923879532511287f,  -0.38268343236509f,
    0.38268343236509f,   -0.923879532511287f,
    -0.38268343236509f,  -0.923879532511287f,
    -0.923879532511287f, -0.38268343236509f,
    -0.923879532511287f, 0.38268343236509f,
    -0.38268343236509f,  0.923879532511287f,

    0.130526192220052f,  0.99144486137381f,
    0.608761429008721f,  0.793353340291235f,
    0.793353340291235f,  0.608761429008721f,
    0.99144486137381f,   0.130526192220051f,
    0.99144486137381f,   -0.130526192220051f,
    0.793353340291235f,  -0.60876142900872f,
    0.608761429008721f,  -0.793353340291235f,
    0.130526192220052f,  -0.99144486137381f,
    -0.130526192220052f, -0.99144486137381f,
    -0.608761429008721f, -0.793353340291235f,
    -0.793353340291235f, -0.608761429008721f,
    -0.99144486137381f,  -0.130526192220052f,
    -0.99144486137381f,  0.130526192220051f,
    -0.793353340291235f, 0.608761429008721f,
    -0.608761429008721f, 0.793353340291235f,
    -0.130526192220052f, 0.99144486137381f,
};

constexpr std::array<float, kGradCount * 2> make_gradients() {
    std::array<float, kGradCount * 2> g{};
    for (std::size_t i = 0; i < g.size(); ++i)
        g[i] = static_cast<float>(static_cast<double>(kDirections[i % 48]) / kNormalizer);
    return g;
}
constexpr std::array<float, kGradCount * 2> kGradients = make_gradients();

// Java's (int)x (truncating, saturating, NaN -> 0) followed by the original's
// floor fix-up, whose "- 1" wraps at INT_MIN just as Java's int does.
int fast_floor(double x) {
    std::int32_t xi;
    if (std::isnan(x))
        xi = 0;
    else if (x >= 2147483647.0)
        xi = std::numeric_limits<std::int32_t>::max();
    else if (x <= -2147483648.0)
        xi = std::numeric_limits<std::int32_t>::min();
    else
        xi = static_cast<std::int32_t>(x);
    if (x < xi) return static_cast<std::int32_t>(static_cast<std::uint32_t>(xi) - 1u);
    return xi;
}

float grad(std::uint64_t seed, std::uint64_t xsvp, std::uint64_t ysvp, float dx, float dy) {
    std::uint64_t hash = (seed ^ xsvp ^ ysvp) * kHashMultiplier;
    hash ^= static_cast<std::uint64_t>(static_cast<std::int64_t>(hash) >> (64 - kGradExponent + 1));
    const auto gi = static_cast<std::size_t>(hash & static_cast<std::uint64_t>((kGradCount - 1) << 1));
    return kGradients[gi] * dx + kGradients[gi | 1] * dy;
}

float contribution(float a, float g) { return (a * a) * (a * a) * g; }

}  // namespace

float Noise2(std::int64_t seed_signed, double x, double y) {
    const auto seed = static_cast<std::uint64_t>(seed_signed);

    const double s = kSkew * (x + y);
    const double xs = x + s, ys = y + s;

    const int xsb = fast_floor(xs), ysb = fast_floor(ys);
    const auto xi = static_cast<float>(xs - xsb);
    const auto yi = static_cast<float>(ys - ysb);

    const std::uint64_t xsbp = static_cast<std::uint64_t>(static_cast<std::int64_t>(xsb)) * kPrimeX;
    const std::uint64_t ysbp = static_cast<std::uint64_t>(static_cast<std::int64_t>(ysb)) * kPrimeY;

    const float t = (xi + yi) * kU;
    const float dx0 = xi + t, dy0 = yi + t;

    const float a0 = kRSquared - dx0 * dx0 - dy0 * dy0;
    float value = contribution(a0, grad(seed, xsbp, ysbp, dx0, dy0));

    // The opposite corner of the rhombus always lies in range; its falloff
    // follows from a0 and t directly.
    const float a1 = kA1Slope * t + (kA1Offset + a0);
    const float dx1 = dx0 - kOnePlus2U, dy1 = dy0 - kOnePlus2U;
    value += contribution(a1, grad(seed, xsbp + kPrimeX, ysbp + kPrimeY, dx1, dy1));

    // Two of the four further vertices, each only inside its radius.
    auto add = [&](float dx, float dy, std::uint64_t xsvp, std::uint64_t ysvp) {
        const float a = kRSquared - dx * dx - dy * dy;
        if (a > 0) value += contribution(a, grad(seed, xsvp, ysvp, dx, dy));
    };

    const float xmyi = xi - yi;
    if (t < kUnskew) {
        if (xi + xmyi > 1.0f)
            add(dx0 - k3UPlus2, dy0 - k3UPlus1, xsbp + (kPrimeX << 1), ysbp + kPrimeY);
        else
            add(dx0 - kU, dy0 - kUPlus1, xsbp, ysbp + kPrimeY);

        if (yi - xmyi > 1.0f)
            add(dx0 - k3UPlus1, dy0 - k3UPlus2, xsbp + kPrimeX, ysbp + (kPrimeY << 1));
        else
            add(dx0 - kUPlus1, dy0 - kU, xsbp + kPrimeX, ysbp);
    } else {
        if (xi + xmyi < 0.0f)
            add(dx0 + kUPlus1, dy0 + kU, xsbp - kPrimeX, ysbp);
        else
            add(dx0 - kUPlus1, dy0 - kU, xsbp + kPrimeX, ysbp);

        if (yi < xmyi)
            add(dx0 + kU, dy0 + kUPlus1, xsbp, ysbp - kPrimeY);
        else
            add(dx0 - kU, dy0 - kUPlus1, xsbp, ysbp + kPrimeY);
    }
    return value;
}

}  // namespace OpenSimplex2S

// ---------------------------------------------------------------------------
// Gradient noise. The permutation is our own fixed shuffle, built at compile time.
namespace {

constexpr std::array<std::uint8_t, 512> make_permutation() {
    std::array<std::uint8_t, 256> p{};
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>(i);
    std::uint64_t state = 0xE3BE4EE9C0FFEE17ULL;
    for (std::size_t i = p.size() - 1; i > 0; --i) {
        const std::uint64_t z = splitmix64(state);
        const auto j = static_cast<std::size_t>(z % (i + 1));
        const std::uint8_t tmp = p[i];
        p[i] = p[j];
        p[j] = tmp;
    }
    // Doubled so a hashed index plus a coordinate never needs wrapping.
    std::array<std::uint8_t, 512> out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = p[i & 255];
    return out;
}
constexpr std::array<std::uint8_t, 512> kPerm = make_permutation();

// Eight unit directions, 45 degrees apart.
constexpr float kDiag = 0.70710678f;
constexpr float kGradX[8] = {1.0f, kDiag, 0.0f, -kDiag, -1.0f, -kDiag, 0.0f, kDiag};
constexpr float kGradY[8] = {0.0f, kDiag, 1.0f, kDiag, 0.0f, -kDiag, -1.0f, -kDiag};

float fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }
float mix(float a, float b, float t) { return a + t * (b - a); }

// Lattice coordinate modulo 256, for any finite floor value (exact in float).
std::size_t wrap256(float floored) {
    const float m = floored - 256.0f * std::floor(floored / 256.0f);
    return static_cast<std::size_t>(m) & 255u;
}

}  // namespace

float perlin_noise(float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return 0.5f;
    const float fx = std::floor(x), fy = std::floor(y);
    const float dx = x - fx, dy = y - fy;
    const std::size_t ix = wrap256(fx), iy = wrap256(fy);

    auto corner = [&](std::size_t cx, std::size_t cy, float ox, float oy) {
        const std::size_t h = kPerm[kPerm[ix + cx] + iy + cy] & 7u;
        return kGradX[h] * ox + kGradY[h] * oy;
    };
    const float n00 = corner(0, 0, dx, dy);
    const float n10 = corner(1, 0, dx - 1.0f, dy);
    const float n01 = corner(0, 1, dx, dy - 1.0f);
    const float n11 = corner(1, 1, dx - 1.0f, dy - 1.0f);

    const float u = fade(dx), v = fade(dy);
    // With unit gradients the sum stays within +-sqrt(1/2); scale that to +-1.
    const float n = mix(mix(n00, n10, u), mix(n01, n11, u), v) * 1.41421356f;
    const float out = 0.5f + 0.5f * n;
    return out < 0.0f ? 0.0f : (out > 1.0f ? 1.0f : out);
}

}  // namespace ek
