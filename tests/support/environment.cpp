// Every test process runs on SDL's dummy drivers, whoever starts it (ctest or a person at
// a shell): no window, no sound card. A variable already set wins.
#include <cstdlib>

namespace {
const bool dummy_drivers = [] {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
}();
}  // namespace
