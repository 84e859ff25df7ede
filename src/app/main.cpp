#include <cstdio>
#include <memory>
#include <stdexcept>

#include "autoplay/autoplay.h"
#include "engine/app/runner.h"
#include "game/register.h"

int main(int argc, char** argv) {
    try {
        register_game_types();
    } catch (const std::logic_error& e) {  // two types under one name: a programming error
        std::fprintf(stderr, "emberkeep: %s\n", e.what());
        return 1;
    }
    ek::set_autoplay([] {
        auto player = std::make_shared<Autoplay>();
        return [player](ek::World& w) { return player->step(w); };
    });
    return ek::run_main(argc, argv);
}
