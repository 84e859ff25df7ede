#include "engine/render/art_generators.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace ek::art {

namespace {

using json = nlohmann::json;

// --- generator parameters ---

// Typed reads of a generator's parameters; a key nobody read is reported as unknown,
// which catches typos that would otherwise silently fall back to a default.
class Params final : public PictureParams {
public:
    // Holds references only, so the object, palette and frames must outlive it.
    Params(const json& j, const Palette& pal, const std::map<std::string, ArtImage, std::less<>>& frames)
        : j_(j), pal_(pal), frames_(frames) {
        // run_generator reads the kind itself, so it is marked here or check_all_used would refuse
        // it.
        used_.insert("kind");
    }

    double number(const char* key, double def, double lo, double hi) override {
        used_.insert(key);
        auto it = j_.find(key);
        if (it == j_.end()) return def;
        if (!it->is_number()) throw bad(key, "must be a number");
        double v = it->get<double>();
        // Written as a negated test so that a NaN, which fails both comparisons, is refused too.
        // The default above is returned without this check.
        if (!(v >= lo && v <= hi)) throw bad(key, "must be in " + fmt(lo) + ".." + fmt(hi) + ", got " + fmt(v));
        return v;
    }
    bool flag(const char* key, bool def) override {
        used_.insert(key);
        auto it = j_.find(key);
        if (it == j_.end()) return def;
        if (!it->is_boolean()) throw bad(key, "must be true or false");
        return it->get<bool>();
    }
    // "#rrggbb", "#rrggbbaa" or a palette key.
    Rgba colour(const char* key, const char* def) override {
        used_.insert(key);
        auto it = j_.find(key);
        Rgba c;
        // The result of parsing is not looked at, so a default must be valid hex text; a palette
        // key will not do here.
        if (it == j_.end()) {
            parse_hex_colour(def, c);
            return c;
        }
        if (it->is_string()) {
            const auto& s = it->get_ref<const std::string&>();
            // A one-character string can only be a palette key, since hex colours have 7 or 9
            // characters. A key the palette lacks falls through to the fault below.
            if (s.size() == 1 && pal_.find(s[0], c)) return c;
            if (parse_hex_colour(s, c)) return c;
        }
        throw bad(key, "must be a colour (#rrggbb, #rrggbbaa or a palette key)");
    }
    // Does not mark the key as used: a generator that asks must also read it, as gen_disc does
    // with icon_colour.
    bool has(const char* key) const override { return j_.contains(key); }
    // A picture: rows in the file's palette, or the name of a frame drawn as rows.
    Picture picture(const char* key) override {
        used_.insert(key);
        auto it = j_.find(key);
        // No picture is not a fault: the caller gets an empty one and tests its width, as gen_disc
        // does.
        if (it == j_.end()) return {};
        if (it->is_string()) {
            auto f = frames_.find(it->get_ref<const std::string&>());
            if (f == frames_.end()) throw bad(key, "names no frame drawn as rows: '" + it->get<std::string>() + "'");
            return f->second;
        }
        // Rethrown so that the message also names the parameter whose rows are bad.
        try {
            return decode_rows(*it, pal_);
        } catch (const ArtError& e) {
            throw bad(key, e.what());
        }
    }
    // A parameter read only under some condition would be refused whenever that condition is
    // false, so generators read theirs regardless: gen_tiles reads the grass colours even without
    // grass.
    void check_all_used() const {
        for (auto it = j_.begin(); it != j_.end(); ++it)
            if (!used_.count(it.key())) throw ArtError("unknown parameter '" + it.key() + "'");
    }

private:
    static std::string fmt(double v) {
        // to_string writes six decimals: 0.030000 is cut to 0.03, and 16.000000 to "16." and then
        // 16. The point stops the cut from eating the zeros of a number such as 100.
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
ArtImage gen_gradient(PictureParams& p) {
    int w = p.integer("width", 16, 1, kMaxFrameSide), h = p.integer("height", 16, 1, kMaxFrameSide);
    Rgba a = p.colour("from", "#ffffff"), b = p.colour("to", "#000000");
    bool horizontal = p.flag("horizontal", false);
    ArtImage img = blank(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Dividing by the side less one makes the first and last pixels exactly the two
            // colours: of 16 rows, row 0 has t = 0 and row 15 has t = 1. A side of one pixel would
            // divide by zero, so it takes "from".
            float t = horizontal ? (w > 1 ? static_cast<float>(x) / static_cast<float>(w - 1) : 0)
                                 : (h > 1 ? static_cast<float>(y) / static_cast<float>(h - 1) : 0);
            put(img, x, y, lerp(a, b, t));
        }
    return img;
}

// A ground tile: speckled earth with stones, optionally a grass top with ragged blades.
// Speckles depend only on the pixel, so tiles set side by side show no seam.
ArtImage gen_tiles(PictureParams& p) {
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
    // A stone covers four pixels, hence the division by 4 in the count: 16 x 16 at 0.03 gives
    // 1.92, rounded to 2 stones. They may overlap.
    for (int i = 0; i < count; ++i) {
        int sx = static_cast<int>(hash01(seed + 11, i) * static_cast<float>(w));
        // With grass, stones start at depth + 2, below the longest blade. For h = 16 and depth 4
        // the offset is 0 to 8, so sy runs from 6 to 14 and row 15 is left for the underside.
        int sy = (grass ? depth + 2 : 0) + static_cast<int>(hash01(seed + 12, i) * static_cast<float>(std::max(1, h - (grass ? depth + 3 : 1))));
        put(img, sx, sy, stone);
        // Wraps round the right edge, so a stone cut there goes on in the next tile.
        put(img, (sx + 1) % w, sy, stone);
        put(img, sx, sy + 1, dark);
        put(img, (sx + 1) % w, sy + 1, dark);
    }
    if (grass) {
        for (int x = 0; x < w; ++x) {
            // Between depth - 1 and depth + 1 rows: 3, 4 or 5 at depth 4.
            int hang = depth - 1 + static_cast<int>(hash01(seed + 3, x) * 3.0f);  // blades hang over the soil
            for (int y = 0; y < std::min(h, hang); ++y) {
                // At depth 4 a blade of 5 rows is light in row 0, mid in rows 1 and 2 and dark in
                // rows 3 and 4; one of 3 rows has no dark tip.
                Rgba c = y == 0 ? green_light : (y >= depth - 1 ? green_dark : green);
                if (y == 1 && hash01(seed + 5, x) < 0.35f) c = green_light;
                put(img, x, y, c);
            }
        }
    }
    return img;
}

// Scales a picture by a whole factor, tinting its opaque pixels when asked.
void stamp(ArtImage& img, const ArtImage& pic, int ox, int oy, int scale, const Rgba* tint) {
    for (int y = 0; y < pic.h; ++y)
        for (int x = 0; x < pic.w; ++x) {
            const std::uint8_t* s = &pic.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(pic.w) + static_cast<std::size_t>(x)) * 4];
            // Skipped before blend, which would count scale * scale writes against the picture's
            // limit for nothing.
            if (s[3] == 0) continue;
            // A tint replaces only the colour; the alpha stays the picture's own.
            Rgba c = tint ? Rgba{tint->r, tint->g, tint->b, s[3]} : Rgba{s[0], s[1], s[2], s[3]};
            for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx) blend(img, ox + x * scale + dx, oy + y * scale + dy, c);
        }
}

// A round touch button with a rim, a lit top and an icon; "pressed" sinks it.
ArtImage gen_disc(PictureParams& p) {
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
    // The radius stays a pixel short of the side, which leaves room for the shadow one pixel
    // lower: at size 96 the disc has centre 48 and radius 47, and the shadow ends in row 95.
    float r = static_cast<float>(size) * 0.5f - 1.0f, c = static_cast<float>(size) * 0.5f;
    if (pressed) fill = shade(fill, 0.7f), rim = shade(rim, 0.8f);
    fill_disc(img, c, c + 1.0f, r, Rgba{0, 0, 0, 90});  // drop shadow
    // The rim is a full disc and the fill a smaller one over it, so the order matters, and a
    // translucent fill lets the rim colour through.
    fill_disc(img, c, c, r, rim);
    fill_disc(img, c, c, r - rim_w, fill);
    if (!pressed) {
        // The lit upper part: the body disc minus a lower, larger one.
        ArtImage glow = blank(size, size);
        // Painted apart, so that cutting the lower disc out clears only light and not the button.
        // At size 96 with a rim of 4 the light starts near row 7 in the middle column and the cut
        // near row 20, which leaves a crescent.
        fill_disc(glow, c, c, r - rim_w - 2, light);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                float dx = static_cast<float>(x) + 0.5f - c, dy = static_cast<float>(y) + 0.5f - (c + r * 0.35f);
                if (std::sqrt(dx * dx + dy * dy) < r * 0.95f) at(glow, x, y)[3] = 0;
            }
        stamp(img, glow, 0, 0, 1, nullptr);
    }
    if (icon.w > 0) {
        // Centred: a 16-pixel icon at scale 4 on a 96-pixel button starts at (96 - 64) / 2 = 16.
        // The shadow goes first, so the icon covers it.
        int ox = (size - icon.w * scale) / 2, oy = (size - icon.h * scale) / 2 + (pressed ? 2 : 0);
        Rgba shadow{0, 0, 0, 110};
        stamp(img, icon, ox, oy + scale / 2 + 1, scale, &shadow);
        stamp(img, icon, ox, oy, scale, tinted ? &icon_col : nullptr);
    }
    return img;
}

// A rounded rectangle with a border (menu panels, bar frames).
ArtImage gen_panel(PictureParams& p) {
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
    // A pixel wholly inside the border, the inner line not on it, is the fill over nothing:
    // the same bytes each time, worked out once (the three paints counted as made).
    Picture filled = blank(1, 1);
    blend(filled, 0, 0, fill, 1);
    auto fill_inside = [&](int x, int y) {
        img.writes += 3;
        if (img.writes > img.max_writes) too_many_writes(img);
        std::memcpy(at(img, x, y), filled.rgba.data(), 4);
    };
    // Paints one pixel; true when it was wholly inside.
    auto paint = [&](int x, int y) {
        float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
        float outer = 0.5f - dist(px, py, 0);
        if (outer <= 0) return false;
        float in = 0.5f - dist(px, py, border);
        if (in >= 1 && !(inner.a > 0 && dist(px, py, border + 1) > -1.0f)) {
            fill_inside(x, y);
            return true;
        }
        blend(img, x, y, edge, outer);
        if (in > 0) {
            std::uint8_t* q = at(img, x, y);
            q[0] = q[1] = q[2] = q[3] = 0;
            blend(img, x, y, edge, std::min(outer, 1.0f) * (1 - std::min(in, 1.0f)));
            blend(img, x, y, fill, std::min(in, 1.0f));
            if (inner.a > 0 && dist(px, py, border + 1) > -1.0f) blend(img, x, y, inner, std::min(in, 1.0f));
        }
        return false;
    };
    // The inside is convex: on each row, every pixel between the first and the last that
    // are wholly inside is too, and only the pixels outside those two are worked out.
    for (int y = 0; y < h; ++y) {
        int left = 0;
        while (left < w && !paint(left, y)) ++left;
        if (left == w) continue;
        int right = w - 1;
        while (right > left && !paint(right, y)) --right;
        for (int x = left + 1; x < right; ++x) fill_inside(x, y);
    }
    return img;
}

// A round dot whose alpha falls off toward the edge (particles, glows).
ArtImage gen_glow(PictureParams& p) {
    int size = p.integer("size", 16, 1, 1024);
    Rgba c = p.colour("colour", "#ffffff");
    float hard = p.real("hardness", 0.5, 0, 1);
    ArtImage img = blank(size, size);
    float r = static_cast<float>(size) * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float dx = static_cast<float>(x) + 0.5f - r, dy = static_cast<float>(y) + 0.5f - r;
            float d = std::sqrt(dx * dx + dy * dy) / r;
            // Full up to the hardness, then linear to 0 at the rim: at hardness 0.5, d = 0.75
            // gives 0.5. The max keeps the divisor from getting tiny when the hardness is almost
            // 1.
            float k = d >= 1 ? 0 : (d <= hard ? 1 : 1 - (d - hard) / std::max(1e-3f, 1 - hard));
            blend(img, x, y, c, k);
        }
    return img;
}

// The engine's own kinds; a game registers more (platform/picture.h).
PictureGenerator find_generator(const std::string& kind) {
    static const std::pair<std::string_view, PictureGenerator> kinds[] = {
        {"gradient", gen_gradient}, {"tiles", gen_tiles}, {"disc", gen_disc}, {"panel", gen_panel}, {"glow", gen_glow},
    };
    // Searched before the registry, so a registered kind with one of these names is never reached
    // from here.
    for (const auto& k : kinds)
        if (k.first == kind) return k.second;
    return find_picture_generator(kind);
}

}  // namespace

ArtImage run_generator(const json& g, const Palette& pal, const std::map<std::string, ArtImage, std::less<>>& drawn) {
    if (!g.is_object()) throw ArtError("generator must be an object");
    auto kind = g.find("kind");
    if (kind == g.end() || !kind->is_string()) throw ArtError("generator has no \"kind\"");
    PictureGenerator gen = find_generator(kind->get_ref<const std::string&>());
    if (!gen) throw ArtError("unknown generator kind '" + kind->get<std::string>() + "'");
    Params p(g, pal, drawn);
    ArtImage img = gen(p);
    p.check_all_used();
    return img;
}

}  // namespace ek::art
