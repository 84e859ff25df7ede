#include "platform/float_chars.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ek {

namespace {
bool digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::errc fallback_parse_float(std::string_view text, float& out) {
    // The grammar first, so that strtof sees only what from_chars would take whole.
    std::size_t i = 0, n = text.size();
    if (i < n && text[i] == '-') ++i;
    std::size_t digits = 0;
    while (i < n && digit(text[i])) ++i, ++digits;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && digit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return std::errc::invalid_argument;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exp = 0;
        while (i < n && digit(text[i])) ++i, ++exp;
        if (exp == 0) return std::errc::invalid_argument;
    }
    if (i != n) return std::errc::invalid_argument;
    const std::string copy(text);  // strtof wants a terminated string
    errno = 0;
    const float v = std::strtof(copy.c_str(), nullptr);
    // ERANGE also flags a subnormal result, which from_chars gives back as it is.
    if (std::isinf(v) || (errno == ERANGE && v == 0.0f)) return std::errc::result_out_of_range;
    out = v;
    return std::errc();
}

std::string fallback_float_text(float f, bool fixed) {
    // The fewest digits that read back: 9 significant ones always do, and as many as 150
    // decimals for the smallest float in fixed notation.
    char buf[256];
    const int first = fixed ? 0 : 1, last = fixed ? 150 : 9;
    for (int precision = first; precision <= last; ++precision) {
        std::snprintf(buf, sizeof buf, fixed ? "%.*f" : "%.*g", precision, static_cast<double>(f));
        float back = std::strtof(buf, nullptr);
        if (std::memcmp(&back, &f, sizeof f) == 0) break;
    }
    return buf;
}

}  // namespace ek
