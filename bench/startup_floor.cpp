// The floor under the game's start: a program that needs every library the game needs
// (the same list of needed libraries, which bench/run.py checks) and does nothing with
// them. Its start is the dynamic loader bringing them in, with the ~50 that Debian's SDL
// needs in turn, the C and C++ runtimes' set-up, and the exit.
//   startup_floor  ->  exits 0
#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <box2d/box2d.h>
#include <fontconfig/fontconfig.h>
#include <stb/stb_image_write.h>
#include <zlib.h>

#include <cmath>

int main(int argc, char**) {
    // Never true: each library is needed, none is used.
    if (argc > 1000) {
        SDL_version v;
        SDL_GetVersion(&v);
        TTF_Linked_Version();
        b2World world(b2Vec2(0, 0));
        FcInit();
        stbi_write_png_to_func(nullptr, nullptr, 0, 0, 0, nullptr, 0);
        return static_cast<int>(zlibVersion()[0] + std::cbrt(static_cast<double>(argc)));
    }
    return 0;
}
