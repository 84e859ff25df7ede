#pragma once
// Internal to the art loader: the pixel types and small picture helpers shared by the
// file reader (art.cpp) and the generators (art_generators.cpp).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string_view>

#include "engine/render/art.h"

namespace ek::art {

using ArtError = PictureError;
using ek::Rgba;

inline constexpr int kMaxFrameSide = kMaxArtFrameSide;

inline int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

inline bool parse_hex_colour(std::string_view s, Rgba& out) {
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    std::array<std::uint8_t, 4> v{0, 0, 0, 255};
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
        int hi = hex_digit(s[i + 1]), lo = s.size() > i + 2 ? hex_digit(s[i + 2]) : -1;
        if (hi < 0 || lo < 0) return false;
        v[i / 2] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    out = {v[0], v[1], v[2], v[3]};
    return true;
}

struct Palette {
    std::array<Rgba, 256> colour{};
    std::array<bool, 256> has{};
    bool find(char c, Rgba& out) const {
        auto i = static_cast<unsigned char>(c);
        if (!has[i]) return false;
        out = colour[i];
        return true;
    }
};

// Rows of palette keys ('.' is clear) as a picture; defined in art.cpp.
ArtImage decode_rows(const nlohmann::json& rows, const Palette& pal);

}  // namespace ek::art
