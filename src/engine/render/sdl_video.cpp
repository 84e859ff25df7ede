#include "engine/render/sdl_video.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/ui/ttf_font.h"

namespace ek {

namespace {
void shut_down() {
    stop_ttf();
    SDL_Quit();
}
}  // namespace

bool ensure_sdl_video(bool headless) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    if (headless) {
        // The environment wins over the hint in SDL: set both.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    }
    // Crisp pixel art at any size.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "emberkeep: SDL video: %s\n", SDL_GetError());
        return false;
    }
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit(shut_down);
    }
    if (std::string why; !start_ttf(why)) std::fprintf(stderr, "emberkeep: SDL_ttf: %s\n", why.c_str());
    return true;
}

}  // namespace ek
