/*
 * Registers the game's types, gives the engine the autoplay skill names and a way to make a
 * player, then hands over to run_main, whose result is the exit code.
 */
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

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
    std::vector<std::string> skills;
    for (const Hands& h : Autoplay::skills()) skills.emplace_back(h.name);
    ek::set_autoplay(std::move(skills), [](const std::string& skill, std::uint64_t seed) {
        // The returned function shares ownership of the player, so its clock and falls last from
        // one step to the next.
        auto player = std::make_shared<Autoplay>(skill, seed);
        return [player](ek::World& w) { return player->step(w); };
    });
    return ek::run_main(argc, argv);
}
