// Every test process runs on SDL's dummy drivers, whoever starts it (ctest or a person at
// a shell): no window, no sound card, whatever the shell had set. A test that wants another
// device names it for the program it runs.
#include <cstdlib>

namespace {
const bool dummy_drivers = [] {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    return true;
}();
}  // namespace
