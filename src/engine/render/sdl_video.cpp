#include "engine/render/sdl_video.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <cstdlib>

namespace ek {

namespace {
void shut_down() {
    if (TTF_WasInit()) TTF_Quit();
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
    if (!TTF_WasInit() && TTF_Init() != 0) std::fprintf(stderr, "emberkeep: SDL_ttf: %s\n", TTF_GetError());
    return true;
}

}  // namespace ek
