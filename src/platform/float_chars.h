#pragma once
// Floats to and from text, whatever the locale: std::from_chars and std::to_chars where
// the standard library has them for floats, else a fallback (the browser's libc++ 13 has
// them for integers only). The fallback is built everywhere, so desktop tests compare it.
#include <charconv>
#include <string>
#include <string_view>
#include <system_error>

namespace ek {

// Reads all of `text` as a decimal float ("-1.5", "7.", ".5", "2E-2"; no '+', spaces, hex,
// inf or nan): errc{} with `out` set, errc::invalid_argument or errc::result_out_of_range.
std::errc fallback_parse_float(std::string_view text, float& out);
// A short text that reads back to the same float; with `fixed`, without an exponent.
std::string fallback_float_text(float f, bool fixed = false);

inline std::errc parse_float(std::string_view text, float& out) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    const char* last = text.data() + text.size();
    const auto [end, ec] = std::from_chars(text.data(), last, out);
    return ec == std::errc() && end != last ? std::errc::invalid_argument : ec;
#else
    return fallback_parse_float(text, out);
#endif
}

// The shortest text that reads back to the same float; with `fixed`, without an exponent.
inline std::string float_text(float f, bool fixed = false) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    char buf[128];
    const auto [end, ec] = fixed ? std::to_chars(buf, buf + sizeof buf, f, std::chars_format::fixed)
                                 : std::to_chars(buf, buf + sizeof buf, f);
    return std::string(buf, ec == std::errc() ? end : buf);
#else
    return fallback_float_text(f, fixed);
#endif
}

}  // namespace ek
