// The game's scenery, painted for the art files: the night sky with its mountains, the
// rolling hills and the band of pines behind the fighting, and the boss's keep.
#include "visuals/scenery_art.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/picture.h"

using namespace ek;

namespace {

// A ridge line: noise heights with sharpened peaks, repeating over the width.
int ridge_y(std::uint64_t seed, int x, int w, int h, float base, float amp, int cells, float sharp) {
    float n = periodic_noise(seed, static_cast<float>(x), w, cells, 4);
    n = std::pow(n, sharp);
    return static_cast<int>(static_cast<float>(h) * (base - amp * n));
}

// Fills under a ridge with a lit top edge and a colour that deepens downward.
void fill_ridge(Picture& img, std::uint64_t seed, float base, float amp, int cells, float sharp, Rgba top, Rgba bottom,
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
Picture gen_sky(PictureParams& p) {
    int w = p.integer("width", 640, 16, max_picture_side), h = p.integer("height", 360, 16, max_picture_side);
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
    Picture img = blank(w, h);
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
Picture gen_hills(PictureParams& p) {
    int w = p.integer("width", 640, 16, max_picture_side), h = p.integer("height", 360, 16, max_picture_side);
    auto seed = static_cast<std::uint64_t>(p.integer("seed", 1, 0, 1 << 30));
    Rgba top = p.colour("colour", "#1f4a4a"), bottom = p.colour("bottom", "#12283a");
    Rgba rim = p.colour("rim", "#3d7a6a");
    Rgba back = p.colour("back", "#1a3a48");
    float base = p.real("base", 0.6, 0, 1), amp = p.real("amplitude", 0.25, 0, 1);
    int cells = p.integer("bumps", 4, 1, 64);
    Picture img = blank(w, h);
    fill_ridge(img, seed + 51, base - amp * 0.2f, amp, cells + 2, 1.0f, back, bottom, back, 0);
    fill_ridge(img, seed + 61, base + amp * 0.5f, amp, cells, 1.0f, top, bottom, rim, 2);
    return img;
}

void pine(Picture& img, int cx, int ground, int height, Rgba body) {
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
Picture gen_trees(PictureParams& p) {
    int w = p.integer("width", 640, 16, max_picture_side), h = p.integer("height", 360, 16, max_picture_side);
    auto seed = static_cast<std::uint64_t>(p.integer("seed", 1, 0, 1 << 30));
    Rgba body = p.colour("colour", "#0f2328"), edge = p.colour("edge", "#23444a");
    Rgba ground = p.colour("ground", "#0a171c");
    int spacing = p.integer("spacing", 26, 4, 1000);
    float tall = p.real("tree_height", 0.45, 0, 1);
    float band = p.real("ground_height", 0.12, 0, 1);
    Picture img = blank(w, h);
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

// A band of soft clouds, clear around them, that tiles side by side without a seam.
// `alpha` is the opacity of a cloud's thick, 0 to 255 (at 255 no star shines through it),
// and `edge` how soon a cloud thickens to it from its thin ends.
Picture gen_clouds(PictureParams& p) {
    int w = p.integer("width", 640, 16, max_picture_side), h = p.integer("height", 360, 16, max_picture_side);
    auto seed = static_cast<std::uint64_t>(p.integer("seed", 1, 0, 1 << 30));
    Rgba lit = p.colour("colour", "#8a93c8"), shade_c = p.colour("shade", "#4a5288");
    float top = p.real("top", 0.12, 0, 1), depth = p.real("depth", 0.22, 0, 1);
    float cover = p.real("cover", 0.55, 0, 1);
    const float alpha = static_cast<float>(p.integer("alpha", 150, 0, 255));
    const float edge = p.real("edge", 2.5, 1, 100);
    Picture img = blank(w, h);
    for (int x = 0; x < w; ++x) {
        // Thickness and a puffed-up top edge, both periodic over the width.
        float n = periodic_noise(seed, static_cast<float>(x), w, 5, 3);
        float puff = periodic_noise(seed + 9, static_cast<float>(x), w, 23, 2);
        float thick = (n - (1 - cover)) / cover;
        if (thick <= 0) continue;
        float y0 = static_cast<float>(h) * (top + depth * 0.5f * (1 - thick) - puff * 0.04f);
        float y1 = static_cast<float>(h) * (top + depth * (0.5f + 0.5f * thick));
        for (int y = static_cast<int>(y0); y < static_cast<int>(y1); ++y) {
            float t = (static_cast<float>(y) - y0) / std::max(1.0f, y1 - y0);
            Rgba c = lerp(lit, shade_c, t);
            c.a = static_cast<std::uint8_t>(std::min(1.0f, thick * edge) * alpha);
            blend(img, x, y, c);
        }
    }
    return img;
}

// A battlement line: merlons `merlon` pixels wide and high with gaps as wide between them.
bool merlon_at(int x, int merlon) { return ((x % (2 * merlon)) + 2 * merlon) % (2 * merlon) < merlon; }

// Stone laid in courses four pixels high, each block eight long, every other course moved
// by half a block: the mortar a shade darker.
Rgba masonry(Rgba stone, int x, int y) {
    const bool course = y % 4 == 3;
    const bool joint = ((x + (y / 4 % 2) * 4) % 8 + 8) % 8 == 0;
    return course || joint ? shade(stone, 0.82f) : stone;
}

// One of the keep's towers, standing on the picture's bottom: masonry with a battlement or
// a pointed roof, and a few slit windows high up, some of them lit.
void tower(Picture& img, std::uint64_t seed, int i, int cx, int half, int top, int wall, int merlon, Rgba stone,
           Rgba roof, Rgba window, float lit) {
    for (int y = top; y < img.h; ++y)
        for (int x = cx - half; x <= cx + half; ++x) put(img, x, y, masonry(stone, x, y));
    if (hash01(seed + 81, i) < 0.45f) {
        const int tall = half * 2 + 3;
        for (int r = 0; r < tall; ++r) {
            const int w = (half + 1) * r / tall;
            for (int x = cx - w; x <= cx + w; ++x) put(img, x, top - tall + r, x == cx - w ? shade(roof, 1.3f) : roof);
        }
    } else {
        for (int x = cx - half - 1; x <= cx + half + 1; ++x)
            if (merlon_at(x - cx + half + 1, merlon))
                for (int y = top - merlon; y < top; ++y) put(img, x, y, masonry(stone, x, y));
    }
    // Slits two pixels wide down the tower, above the wall; the lit ones glow.
    const int columns = half >= 9 ? 2 : 1;
    int n = 0;
    for (int y = top + 6; y + 5 < std::min(img.h, wall + 8); y += 14)
        for (int c = 0; c < columns; ++c, ++n) {
            const int x = columns == 1 ? cx - 1 : cx - 4 + c * 6;
            const Rgba glass = hash01(seed + 82, i, n) < lit ? window : shade(stone, 0.45f);
            for (int dy = 0; dy < 5; ++dy)
                for (int dx = 0; dx < 2; ++dx) put(img, x + dx, y + dy, glass);
        }
}

// The keep: a curtain wall with battlements and towers of dark stone against the sky, lit
// windows in them and moonlight on their top edges, over a glow of fire rising from
// behind; clear above, so the night sky shows, and tiling side by side without a seam.
Picture gen_keep(PictureParams& p) {
    int w = p.integer("width", 640, 16, max_picture_side), h = p.integer("height", 360, 16, max_picture_side);
    auto seed = static_cast<std::uint64_t>(p.integer("seed", 1, 0, 1 << 30));
    Rgba stone = p.colour("stone", "#1c1a34"), bottom = p.colour("bottom", "#0e0c1c");
    Rgba edge = p.colour("edge", "#3c3868"), roof = p.colour("roof", "#2a1830");
    Rgba window = p.colour("window", "#ff9a3c"), glow = p.colour("glow", "#ff5a2000");
    float wall = p.real("wall_top", 0.55, 0, 1), glow_height = p.real("glow_height", 0.3, 0, 1);
    int merlon = p.integer("merlon", 4, 1, 64);
    int towers = p.integer("towers", 4, 0, 64);
    int tower_width = p.integer("tower_width", 20, 2, 1000);
    float tower_height = p.real("tower_height", 0.3, 0, 1);
    float lit = p.real("windows", 0.4, 0, 1);
    Picture img = blank(w, h);
    const int top = static_cast<int>(wall * static_cast<float>(h));
    // The glow: fire light from below the walls, thickening downward.
    const int glow_top = std::max(0, top - static_cast<int>(glow_height * static_cast<float>(h)));
    if (glow.a > 0)
        for (int y = glow_top; y < top; ++y) {
            const float t = static_cast<float>(y - glow_top) / static_cast<float>(std::max(1, top - glow_top));
            for (int x = 0; x < w; ++x) blend(img, x, y, glow, t);
        }
    for (int x = 0; x < w; ++x) {
        const int y0 = merlon_at(x, merlon) ? top - merlon : top;
        for (int y = y0; y < h; ++y) {
            const Rgba c = lerp(stone, bottom, static_cast<float>(y - y0) / static_cast<float>(std::max(1, h - y0)));
            put(img, x, y, masonry(c, x, y));
        }
    }
    for (int i = 0; i < towers; ++i) {
        const int cx = (2 * i + 1) * w / (2 * towers) +
                       static_cast<int>((hash01(seed + 83, i) - 0.5f) * static_cast<float>(w) / static_cast<float>(2 * towers));
        const int half = static_cast<int>(static_cast<float>(tower_width) * (0.35f + 0.3f * hash01(seed + 84, i)));
        const int rise = static_cast<int>(tower_height * static_cast<float>(h) * (0.5f + 0.5f * hash01(seed + 85, i)));
        // Drawn at x and x +- w, so a tower cut by an edge carries on across the seam.
        for (int s = -1; s <= 1; ++s)
            tower(img, seed, i, cx + s * w, half, top - rise, top, merlon, lerp(stone, edge, 0.15f), roof, window, lit);
    }
    // Moonlight on the top edge of the silhouette.
    for (int x = 0; x < w; ++x)
        for (int y = 1; y < h; ++y)
            if (at(img, x, y)[3] == 255 && at(img, x, y - 1)[3] < 255) put(img, x, y, edge);
    return img;
}

}  // namespace

void register_scenery_art() {
    register_picture_generator("sky", gen_sky);
    register_picture_generator("hills", gen_hills);
    register_picture_generator("trees", gen_trees);
    register_picture_generator("clouds", gen_clouds);
    register_picture_generator("keep", gen_keep);
}
