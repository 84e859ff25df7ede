/*
 * Pixel painting, colour mixing and position hashes for picture generators, with a registry of
 * generators by kind. blank gives each picture a write limit, and blend counts against it, so
 * runaway painting ends in a PictureError. Colours are held with straight alpha, not multiplied
 * in. The hashes and noise keep no state: equal arguments give equal values.
 */
#include "platform/picture.h"

#include <cmath>
#include <map>

#include "platform/random.h"

namespace ek {

Picture blank(int w, int h) {
    Picture img;
    img.w = w;
    img.h = h;
    img.rgba.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
    img.max_writes = paint_writes_per_pixel * static_cast<std::uint64_t>(img.rgba.size() / 4) + paint_writes_extra;
    return img;
}

void too_many_writes(const Picture& img) {
    throw PictureError("painting it takes more than " + std::to_string(img.max_writes) + " pixel writes (" +
                       std::to_string(paint_writes_per_pixel) + " for each of its " + std::to_string(img.w) + " x " +
                       std::to_string(img.h) + " pixels): fewer or smaller shapes");
}

void blend(Picture& img, int x, int y, Rgba c, float k) {
    // Counted before the bounds test, so shapes painted off the picture use up the limit too.
    if (++img.writes > img.max_writes) too_many_writes(img);
    if (x < 0 || y < 0 || x >= img.w || y >= img.h) return;
    float sa = static_cast<float>(c.a) / 255.0f * std::clamp(k, 0.0f, 1.0f);
    if (sa <= 0) return;
    std::uint8_t* p = at(img, x, y);
    float da = p[3] / 255.0f;
    // Source over destination: half opaque over half opaque gives 0.5 + 0.5 * 0.5 = 0.75. The
    // early return on sa keeps this above zero for the division below.
    float oa = sa + da * (1 - sa);
    auto ch = [&](std::uint8_t s, std::uint8_t d) {
        float v = (static_cast<float>(s) * sa + static_cast<float>(d) * da * (1 - sa)) / oa;
        return static_cast<std::uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f));
    };
    p[0] = ch(c.r, p[0]), p[1] = ch(c.g, p[1]), p[2] = ch(c.b, p[2]);
    p[3] = static_cast<std::uint8_t>(std::clamp(oa * 255.0f + 0.5f, 0.0f, 255.0f));
}

void fill_disc(Picture& img, float cx, float cy, float r, Rgba c) {
    for (int y = static_cast<int>(cy - r - 1); y <= static_cast<int>(cy + r + 1); ++y)
        for (int x = static_cast<int>(cx - r - 1); x <= static_cast<int>(cx + r + 1); ++x) {
            float dx = static_cast<float>(x) + 0.5f - cx, dy = static_cast<float>(y) + 0.5f - cy;
            // Gives a soft rim one pixel wide: at radius 5, a pixel centre 4.5 away is full, 5
            // away is half and 5.5 away is untouched.
            float k = r + 0.5f - std::sqrt(dx * dx + dy * dy);
            if (k > 0) blend(img, x, y, c, k);
        }
}

Rgba lerp(Rgba a, Rgba b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    auto ch = [t](std::uint8_t x, std::uint8_t y) {
        return static_cast<std::uint8_t>(static_cast<float>(x) + (static_cast<float>(y) - static_cast<float>(x)) * t + 0.5f);
    };
    return {ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b), ch(a.a, b.a)};
}

Rgba shade(Rgba c, float f) {
    auto ch = [f](std::uint8_t x) { return static_cast<std::uint8_t>(std::clamp(static_cast<float>(x) * f + 0.5f, 0.0f, 255.0f)); };
    return {ch(c.r), ch(c.g), ch(c.b), c.a};
}

float hash01(std::uint64_t seed, std::int64_t a, std::int64_t b) {
    std::uint64_t h = mix64(seed ^ mix64(static_cast<std::uint64_t>(a) * 0x632be59bd9b4e019ull ^
                                         mix64(static_cast<std::uint64_t>(b) + 0x1234567ull)));
    // The top 24 bits fit a float exactly, so the result stays below 1.
    return static_cast<float>(h >> 40) / static_cast<float>(1ull << 24);
}

float periodic_noise(std::uint64_t seed, float x, int period, int cells, int octaves) {
    float sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        // Each octave doubles the cells, so it still repeats over the period.
        int n = cells << o;
        float t = x / static_cast<float>(period) * static_cast<float>(n);
        float f = std::floor(t);
        float u = t - f;
        auto i = static_cast<std::int64_t>(f);
        // A plain % is negative for negative k: with n = 4, -1 becomes 3. Wrapping i + 1 joins the
        // last cell to the first.
        auto wrap = [n](std::int64_t k) { return ((k % n) + n) % n; };
        float a = hash01(seed + static_cast<std::uint64_t>(o), wrap(i));
        float b = hash01(seed + static_cast<std::uint64_t>(o), wrap(i + 1));
        u = u * u * (3 - 2 * u);
        sum += amp * (a + (b - a) * u);
        norm += amp;
        amp *= 0.5f;
    }
    // Brings the sum back to 0..1: two octaves weigh 1 + 0.5. At least one octave is needed, or
    // this is 0 / 0.
    return sum / norm;
}

int PictureParams::integer(const char* key, int def, int lo, int hi) {
    double v = number(key, def, lo, hi);
    if (v != std::floor(v)) throw PictureError("parameter '" + std::string(key) + "' must be a whole number");
    return static_cast<int>(v);
}

namespace {
std::map<std::string, PictureGenerator>& generators() {
    // Built on first use, so generators can be registered during static initialisation.
    static std::map<std::string, PictureGenerator> g;
    return g;
}
}  // namespace

void register_picture_generator(const std::string& kind, PictureGenerator generator) {
    if (!generators().emplace(kind, generator).second)
        throw std::logic_error("two picture generators are registered as '" + kind + "'");
}

PictureGenerator find_picture_generator(const std::string& kind) {
    auto it = generators().find(kind);
    return it == generators().end() ? nullptr : it->second;
}

}  // namespace ek
