#pragma once
// The displays a phone or a monitor runs at, as the frame times the game is run with
// (--dt): what was tuned at 60 frames a second must hold at each.
#include <string>

#include "support/world_fixture.h"

namespace ek::test {

struct DisplayRate {
    int hertz;
    float dt;
    std::string name() const { return std::to_string(hertz) + " Hz"; }
};

inline constexpr DisplayRate kDisplayRates[] = {{30, 0.033333f}, {60, 0.016667f}, {120, 0.008333f}, {144, 0.006944f}};

// A world of the game's data with a clock of its own from 0, so that what reads the game
// clock (the noise of a shake) meets the same moments at each rate.
struct FreshWorld {
    FreshWorld() {
        register_all_types();
        world.set_data_dir(source_dir() + "/data");
        world.log().set_echo(false);
    }
    // Frames of `dt` for about `seconds`.
    void run(float seconds, float dt) {
        for (long i = std::lround(seconds / dt); i > 0; --i) world.step_frame(dt);
    }
    World world;
};

}  // namespace ek::test
