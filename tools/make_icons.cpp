// Draws the browser build's app icons from the game's own art: the knight's idle frame,
// scaled up in whole pixels over an ember glow in the title's colours. A maskable icon
// keeps him inside the circle a phone may cut it to. Run by scripts/build_web.sh:
//   ./build/dev/make_icons data OUT_DIR
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/render/art.h"
#include "engine/render/screenshot.h"
#include "game/register.h"
#include "platform/graphics.h"
#include "platform/world.h"

namespace {

struct Rgb {
    int r, g, b;
};
// From data/art/title.json's palette, darkest at the rim, hottest at the heart.
const Rgb kGlow[] = {{0x1a, 0x0d, 0x08}, {0x5a, 0x1a, 0x10}, {0xb8, 0x30, 0x1a}, {0xf0, 0x6a, 0x1e}};

struct Frame {
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
};

// The opaque part of a sprite's rectangle.
Frame crop(ek::Textures& t, const ek::SpriteDef& s) {
    const std::uint8_t* p = t.pixels(s.texture);
    const auto at = [&](int x, int y) {
        return p + (static_cast<std::size_t>(s.y + y) * static_cast<std::size_t>(t.width(s.texture)) +
                    static_cast<std::size_t>(s.x + x)) * 4;
    };
    int x0 = s.w, y0 = s.h, x1 = -1, y1 = -1;
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x)
            if (at(x, y)[3] > 0) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    Frame f;
    if (x1 < 0) return f;
    f.w = x1 - x0 + 1, f.h = y1 - y0 + 1;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) f.rgba.insert(f.rgba.end(), at(x, y), at(x, y) + 4);
    return f;
}

// An icon `size` pixels square; the figure's box fits `fill` of the side (a maskable icon
// asks that its corners fit the circle of 0.8 of the side).
bool write_icon(const Frame& f, int size, bool maskable, const std::string& path) {
    const double room = maskable ? 0.8 * size / std::hypot(f.w, f.h) : 0.78 * size / std::max(f.w, f.h);
    const int s = std::max(1, static_cast<int>(room));
    const int ox = (size - f.w * s) / 2, oy = (size - f.h * s) / 2;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // The glow in a few flat rings, in steps of whole figure pixels, as the art is drawn.
            const double d = std::hypot((x - size / 2) / s, (y - size / 2 - f.h * s / 6) / s) * s / (0.5 * size);
            const int ring = std::clamp(3 - static_cast<int>(d * 3.2), 0, 3);
            Rgb c = kGlow[ring];
            const int fx = (x - ox) / s, fy = (y - oy) / s;
            if (x >= ox && y >= oy && fx < f.w && fy < f.h) {
                const std::uint8_t* q = &f.rgba[(static_cast<std::size_t>(fy) * static_cast<std::size_t>(f.w) + static_cast<std::size_t>(fx)) * 4];
                c = {(q[0] * q[3] + c.r * (255 - q[3])) / 255, (q[1] * q[3] + c.g * (255 - q[3])) / 255,
                     (q[2] * q[3] + c.b * (255 - q[3])) / 255};
            }
            std::uint8_t* o = &out[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)) * 4];
            o[0] = static_cast<std::uint8_t>(c.r), o[1] = static_cast<std::uint8_t>(c.g), o[2] = static_cast<std::uint8_t>(c.b), o[3] = 255;
        }
    std::string err;
    if (!ek::save_png(path, out, size, size, err)) {
        std::fprintf(stderr, "make_icons: %s: %s\n", path.c_str(), err.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_icons DATA_DIR OUT_DIR\n");
        return 2;
    }
    register_game_types();
    ek::World w;
    ek::load_art(w, argv[1]);
    ek::Textures& t = ek::textures(w);
    const ek::SpriteDef* knight = t.sprite("knight/idle_0");
    const Frame f = knight ? crop(t, *knight) : Frame{};
    if (f.w == 0) {
        std::fprintf(stderr, "make_icons: %s/art has no knight/idle_0 to draw\n", argv[1]);
        return 1;
    }
    struct Icon {
        const char* name;
        int size;
        bool maskable;
    };
    // The sizes phones ask for: 192 and 512 for Android, 180 for an iPhone's home screen.
    const Icon icons[] = {{"icon-192.png", 192, false}, {"icon-512.png", 512, false},
                          {"icon-maskable-512.png", 512, true}, {"apple-touch-icon.png", 180, false}};
    for (const Icon& i : icons)
        if (!write_icon(f, i.size, i.maskable, std::string(argv[2]) + "/" + i.name)) return 1;
    return 0;
}
