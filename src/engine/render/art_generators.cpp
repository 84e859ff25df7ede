#include "engine/render/art_generators.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace ek::art {

namespace {

using json = nlohmann::json;

std::uint64_t mix64(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}
// A deterministic value in [0, 1) for (seed, a, b).
float hash01(std::uint64_t seed, std::int64_t a, std::int64_t b = 0) {
    std::uint64_t h = mix64(seed ^ mix64(static_cast<std::uint64_t>(a) * 0x632be59bd9b4e019ull ^
                                         mix64(static_cast<std::uint64_t>(b) + 0x1234567ull)));
    return static_cast<float>(h >> 40) / static_cast<float>(1ull << 24);
}

// 1-D value noise that repeats every `period` pixels, so layers scroll without a seam.
float periodic_noise(std::uint64_t seed, float x, int period, int cells, int octaves) {
    float sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        int n = cells << o;
        float t = x / static_cast<float>(period) * static_cast<float>(n);
        float f = std::floor(t);
        float u = t - f;
        auto i = static_cast<std::int64_t>(f);
        auto wrap = [n](std::int64_t k) { return ((k % n) + n) % n; };
        float a = hash01(seed + static_cast<std::uint64_t>(o), wrap(i));
        float b = hash01(seed + static_cast<std::uint64_t>(o), wrap(i + 1));
        u = u * u * (3 - 2 * u);
        sum += amp * (a + (b - a) * u);
        norm += amp;
        amp *= 0.5f;
    }
    return sum / norm;
}

// --- generator parameters ---

// Typed reads of a generator's parameters; a key nobody read is reported as unknown,
// which catches typos that would otherwise silently fall back to a default.
class Params {
public:
    Params(const json& j, const Palette& pal, const std::map<std::string, ArtImage, std::less<>>& frames)
        : j_(j), pal_(pal), frames_(frames) {
        used_.insert("kind");
    }

    double number(const char* key, double def, double lo, double hi) {
        used_.insert(key);
        auto it = j_.find(key);
        if (it == j_.end()) return def;
        if (!it->is_number()) throw bad(key, "must be a number");
        double v = it->get<double>();
        if (!(v >= lo && v <= hi)) throw bad(key, "must be in " + fmt(lo) + ".." + fmt(hi) + ", got " + fmt(v));
        return v;
    }
    float real(const char* key, double def, double lo, double hi) { return static_cast<float>(number(key, def, lo, hi)); }
    int integer(const char* key, int def, int lo, int hi) {
        double v = number(key, def, lo, hi);
        if (v != std::floor(v)) throw bad(key, "must be a whole number");
        return static_cast<int>(v);
    }
    bool flag(const char* key, bool def) {
        used_.insert(key);
        auto it = j_.find(key);
        if (it == j_.end()) return def;
        if (!it->is_boolean()) throw bad(key, "must be true or false");
        return it->get<bool>();
    }
    // "#rrggbb", "#rrggbbaa" or a palette key.
    Rgba colour(const char* key, const char* def) {
        used_.insert(key);
        auto it = j_.find(key);
        Rgba c;
        if (it == j_.end()) {
            parse_hex_colour(def, c);
            return c;
        }
        if (it->is_string()) {
            const auto& s = it->get_ref<const std::string&>();
            if (s.size() == 1 && pal_.find(s[0], c)) return c;
            if (parse_hex_colour(s, c)) return c;
        }
        throw bad(key, "must be a colour (#rrggbb, #rrggbbaa or a palette key)");
    }
    bool has(const char* key) const { return j_.contains(key); }
    // A picture: rows in the file's palette, or the name of a frame drawn as rows.
    ArtImage picture(const char* key) {
        used_.insert(key);
        auto it = j_.find(key);
        if (it == j_.end()) return {};
        if (it->is_string()) {
            auto f = frames_.find(it->get_ref<const std::string&>());
            if (f == frames_.end()) throw bad(key, "names no frame drawn as rows: '" + it->get<std::string>() + "'");
            return f->second;
        }
        try {
            return decode_rows(*it, pal_);
        } catch (const ArtError& e) {
            throw bad(key, e.what());
        }
    }
    void check_all_used() const {
        for (auto it = j_.begin(); it != j_.end(); ++it)
            if (!used_.count(it.key())) throw ArtError("unknown parameter '" + it.key() + "'");
    }

private:
    static std::string fmt(double v) {
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    }
    ArtError bad(const char* key, const std::string& why) const {
        return ArtError("parameter '" + std::string(key) + "' " + why);
    }
    const json& j_;
    const Palette& pal_;
    const std::map<std::string, ArtImage, std::less<>>& frames_;
    std::set<std::string, std::less<>> used_;
};

// --- generators ---

// A vertical (or horizontal) blend of two colours.
ArtImage gen_gradient(Params& p) {
    int w = p.integer("width", 16, 1, kMaxFrameSide), h = p.integer("height", 16, 1, kMaxFrameSide);
    Rgba a = p.colour("from", "#ffffff"), b = p.colour("to", "#000000");
    bool horizontal = p.flag("horizontal", false);
    ArtImage img = blank(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float t = horizontal ? (w > 1 ? static_cast<float>(x) / static_cast<float>(w - 1) : 0)
                                 : (h > 1 ? static_cast<float>(y) / static_cast<float>(h - 1) : 0);
            put(img, x, y, lerp(a, b, t));
        }
    return img;
}

// A ground tile: speckled earth with stones, optionally a grass top with ragged blades.
// Speckles depend only on the pixel, so tiles set side by side show no seam.
ArtImage gen_tiles(Params& p) {
    int w = p.integer("width", 16, 1, 1024), h = p.integer("height", 16, 1, 1024);
    auto seed = static_cast<std::uint64_t>(p.integer("seed", 1, 0, 1 << 30));
    Rgba earth = p.colour("earth", "#5a3b2a"), dark = p.colour("earth_dark", "#3f281d");
    Rgba stone = p.colour("stone", "#7d6a5c");
    bool grass = p.flag("grass", false);
    Rgba green = p.colour("grass_mid", "#4fa04a"), green_dark = p.colour("grass_dark", "#2f6e3a");
    Rgba green_light = p.colour("grass_light", "#8fd06a");
    int depth = p.integer("grass_depth", 4, 1, 64);
    float stones = p.real("stones", 0.03, 0, 1);
    ArtImage img = blank(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float n = hash01(seed, x, y);
            Rgba c = n < 0.18f ? dark : earth;
            if (y > 0 && hash01(seed + 7, x, y - 1) < 0.18f && n < 0.5f) c = dark;  // short streaks read as soil
            put(img, x, y, c);
        }
    // Stones: a light pixel pair with a dark underside.
    int count = static_cast<int>(stones * static_cast<float>(w * h) / 4.0f + 0.5f);
    for (int i = 0; i < count; ++i) {
        int sx = static_cast<int>(hash01(seed + 11, i) * static_cast<float>(w));
        int sy = (grass ? depth + 2 : 0) + static_cast<int>(hash01(seed + 12, i) * static_cast<float>(std::max(1, h - (grass ? depth + 3 : 1))));
        put(img, sx, sy, stone);
        put(img, (sx + 1) % w, sy, stone);
        put(img, sx, sy + 1, dark);
        put(img, (sx + 1) % w, sy + 1, dark);
    }
    if (grass) {
        for (int x = 0; x < w; ++x) {
            int hang = depth - 1 + static_cast<int>(hash01(seed + 3, x) * 3.0f);  // blades hang over the soil
            for (int y = 0; y < std::min(h, hang); ++y) {
                Rgba c = y == 0 ? green_light : (y >= depth - 1 ? green_dark : green);
                if (y == 1 && hash01(seed + 5, x) < 0.35f) c = green_light;
                put(img, x, y, c);
            }
        }
    }
    return img;
}

void fill_disc(ArtImage& img, float cx, float cy, float r, Rgba c) {
    for (int y = static_cast<int>(cy - r - 1); y <= static_cast<int>(cy + r + 1); ++y)
        for (int x = static_cast<int>(cx - r - 1); x <= static_cast<int>(cx + r + 1); ++x) {
            float dx = static_cast<float>(x) + 0.5f - cx, dy = static_cast<float>(y) + 0.5f - cy;
            float k = r + 0.5f - std::sqrt(dx * dx + dy * dy);
            if (k > 0) blend(img, x, y, c, k);
        }
}

// A ridge line: noise heights with sharpened peaks, repeating over the width.
int ridge_y(std::uint64_t seed, int x, int w, int h, float base, float amp, int cells, float sharp) {
    float n = periodic_noise(seed, static_cast<float>(x), w, cells, 4);
    n = std::pow(n, sharp);
    return static_cast<int>(static_cast<float>(h) * (base - amp * n));
}

// Fills under a ridge with a lit top edge and a colour that deepens downward.
void fill_ridge(ArtImage& img, std::uint64_t seed, float base, float amp, int cells, float sharp, Rgba top, Rgba bottom,
                Rgba rim, int rim_px) {
    for (int x = 0; x < img.w; ++x) {
        int y0 = std::max(0, ridge_y(seed, x, img.w, img.h, base, amp, cells, sharp));
        for (int y = y0; y < img.h; ++y) {
            float t = static_cast<float>(y - y0) / static_cast<float>(std::max(1, img.h - y0));
            put(img, x, y, y - y0 < rim_px ? rim : lerp(top, bottom, t));
        }
    }
}

// The far layer: night sky, stars, a moon and two ranges of mountains.
ArtImage gen_sky(Params& p) {
    int w = p.integer("width", 640, 16, kMaxFrameSide), h = p.integer("height", 360, 16, kMaxFrameSide);
    auto seed = static_cast<std::uint64_t>(p.integer("seed", 1, 0, 1 << 30));
    Rgba top = p.colour("top", "#0b1030"), horizon = p.colour("horizon", "#2a3a6e");
    int stars = p.integer("stars", 120, 0, 100000);
    Rgba star = p.colour("star", "#e8ecff");
    float moon_x = p.real("moon_x", 0.75, 0, 1), moon_y = p.real("moon_y", 0.2, 0, 1);
    float moon_r = p.real("moon_radius", 14, 0, 1000);
    Rgba moon = p.colour("moon", "#f4f0d8");
    Rgba far = p.colour("far_mountains", "#34457a"), near = p.colour("mountains", "#232f5c");
    Rgba snow = p.colour("snow", "#8a9ccc");
    float height = p.real("mountain_height", 0.45, 0, 1);
    ArtImage img = blank(w, h);
    for (int y = 0; y < h; ++y) {
        Rgba c = lerp(top, horizon, static_cast<float>(y) / static_cast<float>(h - 1));
        for (int x = 0; x < w; ++x) put(img, x, y, c);
    }
    for (int i = 0; i < stars; ++i) {
        int sx = static_cast<int>(hash01(seed + 21, i) * static_cast<float>(w));
        int sy = static_cast<int>(hash01(seed + 22, i) * hash01(seed + 23, i) * static_cast<float>(h) * 0.8f);
        float bright = 0.35f + 0.65f * hash01(seed + 24, i);
        blend(img, sx, sy, star, bright);
        if (bright > 0.93f) {  // a few large ones with a cross glint
            blend(img, sx - 1, sy, star, 0.4f), blend(img, sx + 1, sy, star, 0.4f);
            blend(img, sx, sy - 1, star, 0.4f), blend(img, sx, sy + 1, star, 0.4f);
        }
    }
    if (moon_r > 0) {
        float mx = moon_x * static_cast<float>(w), my = moon_y * static_cast<float>(h);
        fill_disc(img, mx, my, moon_r * 2.2f, Rgba{moon.r, moon.g, moon.b, 26});
        fill_disc(img, mx, my, moon_r * 1.5f, Rgba{moon.r, moon.g, moon.b, 30});
        fill_disc(img, mx, my, moon_r, moon);
        fill_disc(img, mx - moon_r * 0.3f, my + moon_r * 0.2f, moon_r * 0.25f, shade(moon, 0.88f));
        fill_disc(img, mx + moon_r * 0.35f, my - moon_r * 0.3f, moon_r * 0.15f, shade(moon, 0.9f));
    }
    // Back range, hazier; then the front range with snow on the peaks.
    fill_ridge(img, seed + 31, 1.0f - height * 0.55f, height * 0.6f, 5, 1.6f, far, lerp(far, horizon, 0.5f), far, 0);
    float base = 1.0f - height * 0.25f, amp = height * 0.7f;
    for (int x = 0; x < w; ++x) {
        int y0 = std::max(0, ridge_y(seed + 41, x, w, h, base, amp, 7, 2.2f));
        int snow_line = static_cast<int>(static_cast<float>(h) * (base - amp * 0.55f));
        for (int y = y0; y < h; ++y) {
            Rgba c = lerp(near, shade(near, 0.7f), static_cast<float>(y - y0) / static_cast<float>(std::max(1, h - y0)));
            if (y < snow_line && y - y0 < 3 + static_cast<int>(hash01(seed + 43, x) * 4.0f)) c = snow;
            put(img, x, y, c);
        }
    }
    return img;
}

// The middle layer: rolling hills, clear above.
ArtImage gen_hills(Params& p) {
    int w = p.integer("width", 640, 16, kMaxFrameSide), h = p.integer("height", 360, 16, kMaxFrameSide);
    auto seed = static_cast<std::uint64_t>(p.integer("seed", 1, 0, 1 << 30));
    Rgba top = p.colour("colour", "#1f4a4a"), bottom = p.colour("bottom", "#12283a");
    Rgba rim = p.colour("rim", "#3d7a6a");
    Rgba back = p.colour("back", "#1a3a48");
    float base = p.real("base", 0.6, 0, 1), amp = p.real("amplitude", 0.25, 0, 1);
    int cells = p.integer("bumps", 4, 1, 64);
    ArtImage img = blank(w, h);
    fill_ridge(img, seed + 51, base - amp * 0.2f, amp, cells + 2, 1.0f, back, bottom, back, 0);
    fill_ridge(img, seed + 61, base + amp * 0.5f, amp, cells, 1.0f, top, bottom, rim, 2);
    return img;
}

void pine(ArtImage& img, int cx, int ground, int height, Rgba body) {
    int trunk = std::max(2, height / 8);
    for (int y = ground - trunk; y < ground; ++y)
        for (int x = cx - 1; x <= cx + 1; ++x) put(img, x, y, shade(body, 0.8f));
    int tiers = 3;
    int top = ground - height;
    for (int t = 0; t < tiers; ++t) {
        int ty = top + t * height / (tiers + 1);
        int th = height / 2;
        for (int y = 0; y < th; ++y) {
            int half = (y * (height / 4 + t * 2)) / std::max(1, th) + 1;
            for (int x = -half; x <= half; ++x) put(img, cx + x, ty + y, body);
        }
    }
}

// The near layer: a band of pines over a dark ground strip, clear above.
ArtImage gen_trees(Params& p) {
    int w = p.integer("width", 640, 16, kMaxFrameSide), h = p.integer("height", 360, 16, kMaxFrameSide);
    auto seed = static_cast<std::uint64_t>(p.integer("seed", 1, 0, 1 << 30));
    Rgba body = p.colour("colour", "#0f2328"), edge = p.colour("edge", "#23444a");
    Rgba ground = p.colour("ground", "#0a171c");
    int spacing = p.integer("spacing", 26, 4, 1000);
    float tall = p.real("tree_height", 0.45, 0, 1);
    float band = p.real("ground_height", 0.12, 0, 1);
    ArtImage img = blank(w, h);
    int g = h - static_cast<int>(band * static_cast<float>(h));
    for (int x = 0; x < w; ++x) {
        int gy = g - static_cast<int>(periodic_noise(seed + 71, static_cast<float>(x), w, 6, 2) * 6.0f);
        for (int y = gy; y < h; ++y) put(img, x, y, y == gy ? edge : ground);
    }
    int n = std::max(1, w / spacing);
    for (int i = 0; i < n; ++i) {
        int cx = i * w / n + static_cast<int>((hash01(seed + 72, i) - 0.5f) * static_cast<float>(spacing) * 0.6f);
        int th = static_cast<int>(static_cast<float>(h) * tall * (0.55f + 0.45f * hash01(seed + 73, i)));
        // Drawn at x and x +- w so a tree cut by an edge carries on across the seam.
        for (int s = -1; s <= 1; ++s) pine(img, cx + s * w, g + 2, th, body);
    }
    // Moonlight on the top edge of the silhouette.
    for (int x = 0; x < w; ++x)
        for (int y = 1; y < h; ++y)
            if (at(img, x, y)[3] != 0 && at(img, x, y - 1)[3] == 0) put(img, x, y, edge);
    return img;
}

// Scales a picture by a whole factor, tinting its opaque pixels when asked.
void stamp(ArtImage& img, const ArtImage& pic, int ox, int oy, int scale, const Rgba* tint) {
    for (int y = 0; y < pic.h; ++y)
        for (int x = 0; x < pic.w; ++x) {
            const std::uint8_t* s = &pic.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(pic.w) + static_cast<std::size_t>(x)) * 4];
            if (s[3] == 0) continue;
            Rgba c = tint ? Rgba{tint->r, tint->g, tint->b, s[3]} : Rgba{s[0], s[1], s[2], s[3]};
            for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx) blend(img, ox + x * scale + dx, oy + y * scale + dy, c);
        }
}

// A round touch button with a rim, a lit top and an icon; "pressed" sinks it.
ArtImage gen_disc(Params& p) {
    int size = p.integer("size", 96, 2, 1024);
    Rgba fill = p.colour("fill", "#2b3a66"), rim = p.colour("rim", "#d8e0ff");
    Rgba light = p.colour("light", "#ffffff40");
    float rim_w = p.real("rim_width", 4, 0, 512);
    bool pressed = p.flag("pressed", false);
    int scale = p.integer("icon_scale", 4, 1, 64);
    bool tinted = p.has("icon_colour");
    Rgba icon_col = p.colour("icon_colour", "#ffffff");
    ArtImage icon = p.picture("icon");
    ArtImage img = blank(size, size);
    float r = static_cast<float>(size) * 0.5f - 1.0f, c = static_cast<float>(size) * 0.5f;
    if (pressed) fill = shade(fill, 0.7f), rim = shade(rim, 0.8f);
    fill_disc(img, c, c + 1.0f, r, Rgba{0, 0, 0, 90});  // drop shadow
    fill_disc(img, c, c, r, rim);
    fill_disc(img, c, c, r - rim_w, fill);
    if (!pressed) {
        // The lit upper part: the body disc minus a lower, larger one.
        ArtImage glow = blank(size, size);
        fill_disc(glow, c, c, r - rim_w - 2, light);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                float dx = static_cast<float>(x) + 0.5f - c, dy = static_cast<float>(y) + 0.5f - (c + r * 0.35f);
                if (std::sqrt(dx * dx + dy * dy) < r * 0.95f) at(glow, x, y)[3] = 0;
            }
        stamp(img, glow, 0, 0, 1, nullptr);
    }
    if (icon.w > 0) {
        int ox = (size - icon.w * scale) / 2, oy = (size - icon.h * scale) / 2 + (pressed ? 2 : 0);
        Rgba shadow{0, 0, 0, 110};
        stamp(img, icon, ox, oy + scale / 2 + 1, scale, &shadow);
        stamp(img, icon, ox, oy, scale, tinted ? &icon_col : nullptr);
    }
    return img;
}

// A rounded rectangle with a border (menu panels, bar frames).
ArtImage gen_panel(Params& p) {
    int w = p.integer("width", 64, 2, kMaxFrameSide), h = p.integer("height", 64, 2, kMaxFrameSide);
    float radius = p.real("radius", 8, 0, 2048), border = p.real("border", 2, 0, 2048);
    Rgba fill = p.colour("fill", "#141a30e6"), edge = p.colour("edge", "#6a78b0");
    Rgba inner = p.colour("inner", "#00000000");
    radius = std::min(radius, static_cast<float>(std::min(w, h)) * 0.5f);
    ArtImage img = blank(w, h);
    // Signed distance to the rounded rectangle, negative inside.
    auto dist = [&](float px, float py, float inset) {
        float hx = static_cast<float>(w) * 0.5f - inset, hy = static_cast<float>(h) * 0.5f - inset;
        float rr = std::max(0.0f, radius - inset);
        float qx = std::abs(px - static_cast<float>(w) * 0.5f) - (hx - rr);
        float qy = std::abs(py - static_cast<float>(h) * 0.5f) - (hy - rr);
        float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
        return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - rr;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            float outer = 0.5f - dist(px, py, 0);
            if (outer <= 0) continue;
            blend(img, x, y, edge, outer);
            float in = 0.5f - dist(px, py, border);
            if (in > 0) {
                std::uint8_t* q = at(img, x, y);
                q[0] = q[1] = q[2] = q[3] = 0;
                blend(img, x, y, edge, std::min(outer, 1.0f) * (1 - std::min(in, 1.0f)));
                blend(img, x, y, fill, std::min(in, 1.0f));
                if (inner.a > 0 && dist(px, py, border + 1) > -1.0f) blend(img, x, y, inner, std::min(in, 1.0f));
            }
        }
    return img;
}

// A round dot whose alpha falls off toward the edge (particles, glows).
ArtImage gen_glow(Params& p) {
    int size = p.integer("size", 16, 1, 1024);
    Rgba c = p.colour("colour", "#ffffff");
    float hard = p.real("hardness", 0.5, 0, 1);
    ArtImage img = blank(size, size);
    float r = static_cast<float>(size) * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float dx = static_cast<float>(x) + 0.5f - r, dy = static_cast<float>(y) + 0.5f - r;
            float d = std::sqrt(dx * dx + dy * dy) / r;
            float k = d >= 1 ? 0 : (d <= hard ? 1 : 1 - (d - hard) / std::max(1e-3f, 1 - hard));
            blend(img, x, y, c, k);
        }
    return img;
}

using Generator = ArtImage (*)(Params&);

Generator find_generator(std::string_view kind) {
    static const std::pair<std::string_view, Generator> kinds[] = {
        {"gradient", gen_gradient}, {"tiles", gen_tiles}, {"sky", gen_sky},     {"hills", gen_hills},
        {"trees", gen_trees},       {"disc", gen_disc},   {"panel", gen_panel}, {"glow", gen_glow},
    };
    for (const auto& k : kinds)
        if (k.first == kind) return k.second;
    return nullptr;
}

}  // namespace

ArtImage run_generator(const json& g, const Palette& pal, const std::map<std::string, ArtImage, std::less<>>& drawn) {
    if (!g.is_object()) throw ArtError("generator must be an object");
    auto kind = g.find("kind");
    if (kind == g.end() || !kind->is_string()) throw ArtError("generator has no \"kind\"");
    Generator gen = find_generator(kind->get_ref<const std::string&>());
    if (!gen) throw ArtError("unknown generator kind '" + kind->get<std::string>() + "'");
    Params p(g, pal, drawn);
    ArtImage img = gen(p);
    p.check_all_used();
    return img;
}

}  // namespace ek::art
