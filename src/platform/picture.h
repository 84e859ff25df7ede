#pragma once
// Pictures painted by code for the art files. A frame of an art file may read
//   "far": {"generator": {"kind": "sky", "width": 640, "seed": 11, ...}}
// and the generator registered under that kind paints it from those parameters. The
// engine brings the generic kinds (gradient, tiles, disc, panel, glow); a game adds its
// own with register_picture_generator at start-up.
#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace ek {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

// The largest side a frame may have, drawn or painted.
inline constexpr int max_picture_side = 4096;
// Painting is bounded by work, not only by size: a picture takes at most this many pixel
// writes (put and blend, inside it or not) for each of its pixels, and a few more for a
// small one. Shapes drawn over each other many times (a forest of thin trees) pass it.
inline constexpr std::uint64_t paint_writes_per_pixel = 8;
inline constexpr std::uint64_t paint_writes_extra = 1 << 16;

// An RGBA8 picture, rows from the top.
struct Picture {
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
    std::uint64_t writes = 0;      // pixel writes so far
    std::uint64_t max_writes = 0;  // set by blank()
};

// Throws the PictureError of a picture whose painting takes too many writes.
[[noreturn]] void too_many_writes(const Picture& img);

// A fault in one frame or one parameter; the message says where.
struct PictureError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A clear picture of w x h, with its budget of writes.
Picture blank(int w, int h);

inline std::uint8_t* at(Picture& img, int x, int y) {
    return &img.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(img.w) + static_cast<std::size_t>(x)) * 4];
}

// Sets a pixel; outside the picture nothing happens (but the write counts).
inline void put(Picture& img, int x, int y, Rgba c) {
    if (++img.writes > img.max_writes) too_many_writes(img);
    if (x < 0 || y < 0 || x >= img.w || y >= img.h) return;
    std::uint8_t* p = at(img, x, y);
    p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
}

// Paints c over the pixel with coverage k (0..1), "over" compositing; counts as put does.
void blend(Picture& img, int x, int y, Rgba c, float k = 1);
// A disc with a soft one-pixel edge.
void fill_disc(Picture& img, float cx, float cy, float r, Rgba c);
Rgba lerp(Rgba a, Rgba b, float t);
Rgba shade(Rgba c, float f);

// A deterministic value in [0, 1) for (seed, a, b): the same picture on every machine.
float hash01(std::uint64_t seed, std::int64_t a, std::int64_t b = 0);
// 1-D value noise in [0, 1] that repeats every `period` pixels, so a layer drawn from it
// tiles without a seam.
float periodic_noise(std::uint64_t seed, float x, int period, int cells, int octaves);

// A generator's parameters, read with a default and a range; a value out of range or of
// the wrong type throws PictureError naming the parameter, and a parameter no read
// asked for is reported as unknown (a typo).
class PictureParams {
public:
    virtual ~PictureParams() = default;
    virtual double number(const char* key, double def, double lo, double hi) = 0;
    virtual bool flag(const char* key, bool def) = 0;
    // "#rrggbb", "#rrggbbaa" or a key of the file's palette.
    virtual Rgba colour(const char* key, const char* def) = 0;
    virtual bool has(const char* key) const = 0;
    // A picture: rows in the file's palette, or the name of a frame drawn as rows.
    virtual Picture picture(const char* key) = 0;

    float real(const char* key, double def, double lo, double hi) { return static_cast<float>(number(key, def, lo, hi)); }
    int integer(const char* key, int def, int lo, int hi);
};

using PictureGenerator = Picture (*)(PictureParams&);

// Makes `kind` usable in art files. A kind registered twice is a programming error
// (std::logic_error), as with component types.
void register_picture_generator(const std::string& kind, PictureGenerator generator);
PictureGenerator find_picture_generator(const std::string& kind);

}  // namespace ek
