/*
 * Checks two noise functions in different ways. OpenSimplex2S is compared with a CSV of reference
 * rows, which parse_row turns into NoiseRow records and the test then matches on the bits of the
 * float. perlin_noise has no reference here, so its tests check properties: the midpoint at
 * lattice points and for non-finite input, the 0 to 1 range, repeatability, and values and slopes
 * that do not jump at cell edges. Just the reference test needs a file, and the tests share no
 * state.
 */
#include "platform/noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The expected value is kept as raw bits, so no decimal conversion can alter it; the line number
// serves the failure messages.
struct NoiseRow {
    std::int64_t seed;
    double x, y;
    std::uint32_t bits;
    int line;
};

// A variable that is set but empty counts as unset and gives the default path.
std::string vectors_path() {
    if (const char* env = std::getenv("NOISE2_VECTORS"); env && *env) return env;
    return EK_SOURCE_DIR "/../shared/vectors/opensimplex2s_noise2.csv";
}

float from_bits(std::uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Comparing bits is stricter than comparing floats: 0.0 and -0.0 differ here, though == calls them
// equal.
std::uint32_t to_bits(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// Columns: seed,x,y,value,value_bits_hex. The bits column is the authoritative one.
bool parse_row(const std::string& text, int line, NoiseRow& row) {
    // Each strto call leaves end at the first character it did not use, so end == p means no
    // number was found. For the row 7,0.5,-1,0.25,3e800000 the parser reads 7, 0.5 and -1, skips
    // 0.25 and takes 0x3e800000, the bits of 0.25f.
    const char* p = text.c_str();
    char* end = nullptr;
    row.line = line;
    row.seed = std::strtoll(p, &end, 10);
    if (end == p || *end != ',') return false;
    p = end + 1;
    row.x = std::strtod(p, &end);
    if (end == p || *end != ',') return false;
    p = end + 1;
    row.y = std::strtod(p, &end);
    if (end == p || *end != ',') return false;
    // The search starts after the comma behind y, so it finds the one that ends the decimal value,
    // which is passed over unread.
    p = std::strchr(end + 1, ',');
    if (!p) return false;
    ++p;
    const unsigned long bits = std::strtoul(p, &end, 16);
    // Where unsigned long has 64 bits, strtoul takes more than eight digits, and the cast would
    // silently drop the upper ones. Text after the digits is ignored, so a carriage return at the
    // end does no harm.
    if (end == p || bits > 0xFFFFFFFFul) return false;
    row.bits = static_cast<std::uint32_t>(bits);
    return true;
}

TEST(OpenSimplex2S, MatchesReferenceVectors) {
    const std::string path = vectors_path();
    std::ifstream in(path);
    ASSERT_TRUE(in) << "noise reference vectors not found at " << path
                    << " (set NOISE2_VECTORS to the csv)";

    std::vector<NoiseRow> rows;
    std::string text;
    int line = 0;
    std::getline(in, text);  // header
    ++line;
    while (std::getline(in, text)) {
        ++line;
        // In a file with CRLF line ends, getline leaves a lone carriage return for a blank line.
        if (text.empty() || text == "\r") continue;
        NoiseRow row{};
        ASSERT_TRUE(parse_row(text, line, row)) << path << ":" << line << ": bad row '" << text << "'";
        rows.push_back(row);
    }
    // A file with just a header would otherwise pass with nothing compared.
    ASSERT_FALSE(rows.empty()) << path << " has no rows";

    int compared = 0, exact = 0;
    for (const NoiseRow& r : rows) {
        const float ref = from_bits(r.bits);
        const float got = ek::OpenSimplex2S::Noise2(r.seed, r.x, r.y);
        const std::string where = path + ":" + std::to_string(r.line);
        EXPECT_NEAR(got, ref, 1e-6) << where;
        if (to_bits(got) == r.bits) ++exact;
        // Lattice points come out near 1e-28 from float rounding: tolerance only.
        if (std::fabs(ref) > 1e-20f) {
            ++compared;
            EXPECT_EQ(to_bits(got), r.bits)
                << where << ": seed " << r.seed << " at (" << r.x << ", " << r.y << ") gave "
                << got << ", expected " << ref;
        }
    }
    // The exact count takes in matching rows of any size, also those too near zero to be required,
    // so it can exceed compared.
    std::printf("[          ] %d of %zu rows bit-exact (%d above 1e-20 required exact)\n", exact,
                rows.size(), compared);
    RecordProperty("bit_exact_rows", exact);
}

TEST(PerlinNoise, LatticePointsAreMidpoint) {
    // Gradient noise is zero on its lattice, which is 0.5 on a 0 to 1 scale. The points include
    // negative ones and some on both sides of 256.
    const float points[][2] = {{0, 0}, {1, 0}, {-1, 3}, {17, -250}, {255, 256}, {-1024, 4096}};
    for (const auto& p : points) EXPECT_EQ(ek::perlin_noise(p[0], p[1]), 0.5f) << p[0] << ", " << p[1];
}

TEST(PerlinNoise, DeterministicAndInRange) {
    float lo = 1.0f, hi = 0.0f;
    // The grid has 401 by 401 points and spans about -27.4 to 27.4 in x and -18.2 to 18.2 in y, so
    // it crosses many cells on both sides of zero.
    for (int i = -200; i <= 200; ++i) {
        for (int j = -200; j <= 200; ++j) {
            const float x = static_cast<float>(i) * 0.137f, y = static_cast<float>(j) * 0.091f;
            const float v = ek::perlin_noise(x, y);
            ASSERT_GE(v, 0.0f) << x << ", " << y;
            ASSERT_LE(v, 1.0f) << x << ", " << y;
            ASSERT_EQ(to_bits(v), to_bits(ek::perlin_noise(x, y))) << x << ", " << y;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    // Uses most of the range, not a flat or narrow band.
    EXPECT_LT(lo, 0.1f);
    EXPECT_GT(hi, 0.9f);
}

TEST(PerlinNoise, SmallStepsGiveSmallChanges) {
    // Including steps across cell edges, where a wrong corner or fade would jump.
    const float step = 1e-3f;
    float max_jump = 0.0f;
    for (int i = 0; i < 4000; ++i) {
        const float x = -20.0f + static_cast<float>(i) * 0.01f;
        const float y = 3.0f - static_cast<float>(i) * 0.0073f;
        const float v = ek::perlin_noise(x, y);
        max_jump = std::max(max_jump, std::fabs(ek::perlin_noise(x + step, y) - v));
        max_jump = std::max(max_jump, std::fabs(ek::perlin_noise(x, y + step) - v));
    }
    for (float edge : {-3.0f, 0.0f, 1.0f, 255.0f, 256.0f}) {
        // This is the nearest float below the edge, so the two samples are almost the same point
        // but lie in neighbouring cells. For edge 0 it is a tiny negative number whose floor is
        // -1.
        const float below = std::nextafter(edge, -1e9f), above = edge;
        for (float other : {0.25f, 0.5f, 0.8f}) {
            EXPECT_NEAR(ek::perlin_noise(below, other), ek::perlin_noise(above, other), 1e-4f) << edge;
            EXPECT_NEAR(ek::perlin_noise(other, below), ek::perlin_noise(other, above), 1e-4f) << edge;
        }
    }
    // The slope is bounded (about 2 per unit), so a 1e-3 step moves well under 0.01.
    EXPECT_LT(max_jump, 0.01f);
    // A constant function would meet the upper bound, so some change is required too.
    EXPECT_GT(max_jump, 0.0f);
}

TEST(PerlinNoise, SlopeIsContinuousAcrossCellEdges) {
    // The quintic fade keeps the slope smooth at cell edges; a cruder blend leaves
    // a visible crease along every lattice line.
    const float h = 1.0f / 1024.0f;
    // The step h is a power of two, so edge - h and edge + h are exact floats even at 256 and
    // rounding does not distort the step.
    for (float edge : {-3.0f, 0.0f, 1.0f, 7.0f, 255.0f, 256.0f}) {
        for (float other : {0.2f, 0.45f, 0.7f, 2.9f}) {
            const float mid_x = ek::perlin_noise(edge, other);
            // Both slopes share the sample on the edge, one reaching back into the cell before it
            // and the other on into the next.
            const float left_x = (mid_x - ek::perlin_noise(edge - h, other)) / h;
            const float right_x = (ek::perlin_noise(edge + h, other) - mid_x) / h;
            EXPECT_NEAR(left_x, right_x, 0.05f) << "x edge " << edge << ", y " << other;

            const float mid_y = ek::perlin_noise(other, edge);
            const float left_y = (mid_y - ek::perlin_noise(other, edge - h)) / h;
            const float right_y = (ek::perlin_noise(other, edge + h) - mid_y) / h;
            EXPECT_NEAR(left_y, right_y, 0.05f) << "y edge " << edge << ", x " << other;
        }
    }
}

// Each coordinate is bad once while the other is ordinary, so checking x alone would not be
// enough.
TEST(PerlinNoise, NonFiniteInputGivesMidpoint) {
    EXPECT_EQ(ek::perlin_noise(NAN, 0.3f), 0.5f);
    EXPECT_EQ(ek::perlin_noise(0.3f, INFINITY), 0.5f);
}

}  // namespace
