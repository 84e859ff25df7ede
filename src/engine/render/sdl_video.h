#pragma once
// The one place that starts SDL's video (and SDL_ttf). Anything that needs a window,
// a renderer, SDL events or fonts calls this first; later calls are cheap.
namespace ek {

// Starts SDL video once per program. With `headless` (asked for before the first start)
// the dummy video driver is used, so nothing needs a display. False, with SDL's error
// on stderr, when video cannot start.
bool ensure_sdl_video(bool headless);

}  // namespace ek
