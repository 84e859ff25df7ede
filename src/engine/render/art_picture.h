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

// A fault in one frame or one parameter; the message says where.
struct ArtError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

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

// --- pictures ---

inline ArtImage blank(int w, int h) {
    ArtImage img;
    img.w = w;
    img.h = h;
    img.rgba.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
    return img;
}

inline std::uint8_t* at(ArtImage& img, int x, int y) {
    return &img.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(img.w) + static_cast<std::size_t>(x)) * 4];
}

inline void put(ArtImage& img, int x, int y, Rgba c) {
    if (x < 0 || y < 0 || x >= img.w || y >= img.h) return;
    std::uint8_t* p = at(img, x, y);
    p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
}

// Paints c over the pixel with coverage k (0..1), "over" compositing.
inline void blend(ArtImage& img, int x, int y, Rgba c, float k = 1) {
    if (x < 0 || y < 0 || x >= img.w || y >= img.h) return;
    float sa = static_cast<float>(c.a) / 255.0f * std::clamp(k, 0.0f, 1.0f);
    if (sa <= 0) return;
    std::uint8_t* p = at(img, x, y);
    float da = p[3] / 255.0f;
    float oa = sa + da * (1 - sa);
    auto ch = [&](std::uint8_t s, std::uint8_t d) {
        float v = (static_cast<float>(s) * sa + static_cast<float>(d) * da * (1 - sa)) / oa;
        return static_cast<std::uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f));
    };
    p[0] = ch(c.r, p[0]), p[1] = ch(c.g, p[1]), p[2] = ch(c.b, p[2]);
    p[3] = static_cast<std::uint8_t>(std::clamp(oa * 255.0f + 0.5f, 0.0f, 255.0f));
}

inline Rgba lerp(Rgba a, Rgba b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    auto ch = [t](std::uint8_t x, std::uint8_t y) {
        return static_cast<std::uint8_t>(static_cast<float>(x) + (static_cast<float>(y) - static_cast<float>(x)) * t + 0.5f);
    };
    return {ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b), ch(a.a, b.a)};
}

inline Rgba shade(Rgba c, float f) {
    auto ch = [f](std::uint8_t x) { return static_cast<std::uint8_t>(std::clamp(static_cast<float>(x) * f + 0.5f, 0.0f, 255.0f)); };
    return {ch(c.r), ch(c.g), ch(c.b), c.a};
}

// Rows of palette keys ('.' is clear) as a picture; defined in art.cpp.
ArtImage decode_rows(const nlohmann::json& rows, const Palette& pal);

}  // namespace ek::art
