// Writes every art atlas as a PNG, scaled up over the night-blue game background, to look at.
// Built with the game:
//   ./build/dev/art_preview data /tmp/art 4
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/render/art.h"
#include "engine/render/screenshot.h"
#include "game/register.h"
#include "platform/graphics.h"
#include "platform/log.h"
#include "platform/world.h"

// Loads the art of a data folder into a World and writes each of its textures to
// OUT_PREFIX_name.png, enlarged by repeating pixels and blended over a solid background. The
// game's types must be registered before load_art runs. Bad usage returns 2; errors in loading or
// saving are printed and the status stays 0.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: art_preview DATA_DIR OUT_PREFIX [SCALE]\n");
        return 2;
    }
    int scale = argc > 3 ? std::atoi(argv[3]) : 4;
    register_game_types();  // the game paints some of its art
    ek::World w;
    ek::ArtReport rep = ek::load_art(w, argv[1]);
    std::printf("%d files, %d sprites, %d errors\n", rep.files, rep.sprites, rep.errors);
    ek::Textures& t = ek::textures(w);
    // The walk ends at the first id that is not valid, so it relies on ids running from 1 without
    // gaps.
    for (ek::TextureId id = 1; t.valid(id); ++id) {
        int tw = t.width(id), th = t.height(id);
        // At scale 4 a texture 600 wide becomes 2400 and is enlarged; one 601 wide is written at
        // its own size.
        int s = tw * scale > 2400 ? 1 : scale;
        int ow = tw * s, oh = th * s;
        std::vector<std::uint8_t> out(static_cast<std::size_t>(ow) * static_cast<std::size_t>(oh) * 4);
        const std::uint8_t* p = t.pixels(id);
        for (int y = 0; y < oh; ++y)
            for (int x = 0; x < ow; ++x) {
                // Integer division repeats pixels: with s = 4, output columns 4 to 7 all read
                // source column 1.
                const std::uint8_t* q = p + (static_cast<std::size_t>(y / s) * static_cast<std::size_t>(tw) + static_cast<std::size_t>(x / s)) * 4;
                std::uint8_t* o = &out[(static_cast<std::size_t>(y) * static_cast<std::size_t>(ow) + static_cast<std::size_t>(x)) * 4];
                const int bg[3] = {20, 24, 48};
                // Blends by alpha: colour 200 at alpha 128 over 20 gives (200 * 128 + 20 * 127) /
                // 255 = 110.
                for (int c = 0; c < 3; ++c) o[c] = static_cast<std::uint8_t>((q[c] * q[3] + bg[c] * (255 - q[3])) / 255);
                o[3] = 255;
            }
        std::string name = t.name(id);
        // A slash in the name would be read as a folder in the output path.
        for (char& c : name)
            if (c == '/') c = '_';
        std::string path = std::string(argv[2]) + "_" + name + ".png", err;
        if (!ek::save_png(path, out, ow, oh, err)) std::fprintf(stderr, "%s: %s\n", path.c_str(), err.c_str());
        else std::printf("%s %dx%d\n", path.c_str(), tw, th);
    }
    return 0;
}
