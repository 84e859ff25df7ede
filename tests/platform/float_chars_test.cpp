// The browser's fallback for float text against the standard library's from_chars and
// to_chars, which the desktop has.
#include "platform/float_chars.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <limits>
#include <string>

namespace ek {
namespace {

TEST(FloatChars, TheFallbackReadsWhatFromCharsReadsWhole) {
    const char* const texts[] = {
        "0.5",   "-0.0",  "7.",    ".5", "-.25", "1e3",  "2E-2", "1e+5", "3.4028234e38", "0.1",   "123456789.123",
        "1e-40",                    // subnormal: kept as it is
        "1e39",  "-1e39", "1e-50",  // out of range
        "",      "-",     ".",     "1e", "1e+",  "+1.0", " 1.0", "1.0 ", "1.5.2",        "0x1p3", "nan.",
        "inf.",  "1,5",  // not floats
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const std::size_t n = std::strlen(text);
        // Equal starting values mean an output left alone on failure cannot look like a
        // difference. Values are compared only where from_chars succeeds.
        float want = 42.0f, got = 42.0f;
        const auto r = std::from_chars(text, text + n, want);
        // from_chars is content with a leading part, while the fallback must take the whole text.
        // For "1.0 " it stops at the blank, 3 characters into 4, with no error, so that counts
        // here as invalid_argument. An error of its own, such as out of range for "1e39", is kept.
        const std::errc want_ec = r.ec == std::errc() && r.ptr != text + n ? std::errc::invalid_argument : r.ec;
        const std::errc got_ec = fallback_parse_float(text, got);
        EXPECT_EQ(static_cast<int>(got_ec), static_cast<int>(want_ec));
        if (want_ec == std::errc()) {
            // Bytes are compared because == would take -0.0 for 0.0 and miss a lost sign.
            EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << got << " vs " << want;
        }
    }
}

TEST(FloatChars, TheFallbacksTextReadsBackBitForBit) {
    const float values[] = {0.0f,
                            -0.0f,
                            0.1f,
                            1.0f / 3.0f,
                            100000.0f,
                            42.5f,
                            -1e-7f,
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::denorm_min()};
    for (float v : values) {
        const std::string text = fallback_float_text(v);
        float back = 0;
        // A default std::errc is 0, so 0 means the text was read whole.
        ASSERT_EQ(static_cast<int>(fallback_parse_float(text, back)), 0) << text;
        EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << text;
        // The spelling may differ from float_text's, but may be at most one character longer.
        EXPECT_LE(text.size(), float_text(v).size() + 1) << text << " against " << float_text(v);
    }
}

TEST(FloatChars, TheFallbacksFixedTextIsToCharsOwn) {
    const float values[] = {0.0f, -0.0f, 0.1f, 1.0f / 3.0f, 100000.0f, 42.5f, -1e-7f, 9999999.0f, 1e-30f};
    // Here the strings themselves must match, so another spelling of the same value fails.
    for (float v : values) EXPECT_EQ(fallback_float_text(v, true), float_text(v, true));
}

}  // namespace
}  // namespace ek
