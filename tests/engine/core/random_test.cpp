/*
 * Checks that a seed fixes the generator's raw 64-bit sequence, and that the floats and integers
 * made from it stay within their bounds and reach them. Sequence tests compare whole runs of draws
 * or fixed constants, conversion tests feed chosen bit patterns straight in, and range tests draw
 * many samples. The seeds are fixed, so the statistical limits give the same verdict on each run
 * of the same generator. Each test makes its own generators and can run alone.
 */
#include "platform/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <set>
#include <vector>

namespace {

// The generator comes by reference, so the draws advance the caller's object and a second call
// carries on from there.
std::vector<std::uint64_t> draw(ek::Random& r, int n) {
    std::vector<std::uint64_t> out;
    for (int i = 0; i < n; ++i) out.push_back(r.next_u64());
    return out;
}

TEST(Random, SeedDeterminesSequence) {
    ek::Random a(42), b(42), c(43);
    const auto seq = draw(a, 64);
    EXPECT_EQ(seq, draw(b, 64));
    EXPECT_NE(seq, draw(c, 64));

    // Reseeding restarts the sequence, whatever was drawn before.
    c.seed(42);
    EXPECT_EQ(seq, draw(c, 64));

    // Seed 0 must not leave the generator stuck at zero.
    ek::Random zero(0);
    const auto z = draw(zero, 4);
    // The OR is zero just when all four draws are zero; a single zero draw would be legitimate.
    EXPECT_NE(z[0] | z[1] | z[2] | z[3], 0u);
}

TEST(Random, SequenceIsFixedAcrossBuilds) {
    // Recorded runs replay from a seed; these must never change.
    ek::Random r;  // default seed 1
    EXPECT_EQ(r.next_u64(), 0xB3F2AF6D0FC710C5ULL);
    EXPECT_EQ(r.next_u64(), 0x853B559647364CEAULL);
    EXPECT_EQ(r.next_u64(), 0x92F89756082A4514ULL);
}

TEST(Random, UnitFromBitsReachesBothEnds) {
    EXPECT_EQ(ek::Random::unit_from_bits(0), 0.0f);
    EXPECT_EQ(ek::Random::unit_from_bits(0xFFFFFFu), 1.0f);
    // One step below the top pattern must still be under 1, which catches a scale that rounds up
    // too early.
    EXPECT_LT(ek::Random::unit_from_bits(0xFFFFFEu), 1.0f);
    EXPECT_GT(ek::Random::unit_from_bits(1), 0.0f);
    // Only the low 24 bits count.
    EXPECT_EQ(ek::Random::unit_from_bits(0xFFFFFFFFu), 1.0f);
    EXPECT_EQ(ek::Random::unit_from_bits(0xFF000000u), 0.0f);
    // The two patterns differ just in the top byte, 0x12, which lies above the 24 bits used.
    EXPECT_EQ(ek::Random::unit_from_bits(0x800000u), ek::Random::unit_from_bits(0x12800000u));
}

TEST(Random, ValueStaysInUnitInterval) {
    ek::Random r(7);
    double sum = 0.0;
    float lo = 1.0f, hi = 0.0f;
    const int n = 100000;
    for (int i = 0; i < n; ++i) {
        const float v = r.value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        sum += v;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // The mean of 100000 uniform draws strays by about 0.001, so 0.01 is a wide margin. About a
    // hundred draws should fall in each outer thousandth checked below.
    EXPECT_NEAR(sum / n, 0.5, 0.01);
    EXPECT_LT(lo, 0.001f);
    EXPECT_GT(hi, 0.999f);
}

TEST(Random, IntRangeCoversHalfOpenInterval) {
    struct Case {
        int a, b;
    };
    const Case cases[] = {{0, 1}, {0, 10}, {-5, 5}, {-7, -2}, {100, 103}, {-1, 0}};
    for (const Case& c : cases) {
        // A negative sum wraps to a large unsigned seed, which is well defined: -5 and 5 give
        // -150, or 2^64 - 150.
        ek::Random r(static_cast<std::uint64_t>(c.a * 31 + c.b));
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i) {
            const int v = r.range(c.a, c.b);
            ASSERT_GE(v, c.a) << c.a << ", " << c.b;
            ASSERT_LT(v, c.b) << c.a << ", " << c.b;
            seen.insert(v);
        }
        // The draws are already known to be in range, so a full count means every value came up.
        // For -7 and -2 that is five values, -7 to -3.
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(c.b - c.a)) << c.a << ", " << c.b;
    }
}

TEST(Random, IntRangeEmptyOrReversedReturnsA) {
    // In the last pair, b - a does not fit in an int, so the order has to be tested without that
    // subtraction.
    const int cases[][2] = {{4, 4}, {5, 2}, {-3, -9}, {INT_MAX, INT_MIN}};
    ek::Random r(3);
    for (const auto& c : cases) {
        for (int i = 0; i < 10; ++i) EXPECT_EQ(r.range(c[0], c[1]), c[0]) << c[0] << ", " << c[1];
    }
}

TEST(Random, IntRangeFullWidthDoesNotOverflow) {
    ek::Random r(11);
    bool negative = false, positive = false;
    for (int i = 0; i < 1000; ++i) {
        // The width is 2^32 - 1, too large for an int. No lower bound is asserted, since no int is
        // below INT_MIN.
        const int v = r.range(INT_MIN, INT_MAX);
        ASSERT_LT(v, INT_MAX);
        negative |= v < 0;
        positive |= v > 0;
    }
    EXPECT_TRUE(negative && positive);
}

TEST(Random, FloatRangeIncludesBothEnds) {
    // Pairs where a + (b - a) * 1 rounds away from b, and the extreme span.
    const float cases[][2] = {{0.0f, 1.0f},   {-3.3f, 0.7f},     {100.7f, -2.2f},
                              {2.0f, -3.0f},  {-1.5f, -1.5f},    {-FLT_MAX, FLT_MAX}};
    for (const auto& c : cases) {
        const float a = c[0], b = c[1];
        // The ends are tested through mix because random draws would seldom hit them. For the
        // extreme pair b - a overflows to infinity, and infinity times 0 is NaN, so the plain
        // formula would fail even at a.
        EXPECT_EQ(ek::Random::mix(a, b, ek::Random::unit_from_bits(0)), a) << a << ", " << b;
        EXPECT_EQ(ek::Random::mix(a, b, ek::Random::unit_from_bits(0xFFFFFF)), b) << a << ", " << b;

        // Some pairs run downwards, such as 100.7 to -2.2, so the bounds are sorted first.
        const float lo = std::min(a, b), hi = std::max(a, b);
        ek::Random r(5);
        for (int i = 0; i < 1000; ++i) {
            const float v = r.range(a, b);
            ASSERT_GE(v, lo) << a << ", " << b;
            ASSERT_LE(v, hi) << a << ", " << b;
        }
    }
}

TEST(Random, FloatRangeSpreadsAcrossInterval) {
    ek::Random r(9);
    int below = 0;
    const int n = 10000;
    for (int i = 0; i < n; ++i) below += r.range(10.0f, -10.0f) < 0.0f ? 1 : 0;
    // The reversed range is centred on zero, so about 5000 draws fall below it. The margin of 500
    // is some ten standard deviations.
    EXPECT_NEAR(below, n / 2, n / 20);
}

}  // namespace
