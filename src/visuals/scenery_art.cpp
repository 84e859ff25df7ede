// The game's scenery, painted for the art files: the night sky with its mountains, the
// rolling hills and the band of pines behind the fighting.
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

}  // namespace

void register_scenery_art() {
    register_picture_generator("sky", gen_sky);
    register_picture_generator("hills", gen_hills);
    register_picture_generator("trees", gen_trees);
    register_picture_generator("clouds", gen_clouds);
}
