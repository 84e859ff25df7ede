// Whole games from the main menu, at every skill the code player has and on several
// seeds, to their end (the win menu, or giving up): not one error line in any of them.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "autoplay/autoplay.h"
#include "support/game_fixture.h"

namespace ek::test {
namespace {

struct Game {
    std::string skill;
    std::uint64_t seed;
};
void PrintTo(const Game& g, std::ostream* os) { *os << g.skill << " on seed " << g.seed; }

// Every skill, as the code player lists them: one added is played here too.
std::vector<Game> every_game() {
    std::vector<Game> all;
    for (const Hands& h : Autoplay::skills())
        for (std::uint64_t seed = 1; seed <= 3; ++seed) all.push_back({h.name, seed});
    return all;
}

class EveryGame : public GameTest, public ::testing::WithParamInterface<Game> {};

TEST_P(EveryGame, EndsWithoutAnErrorLine) {
    const Game& g = GetParam();
    std::vector<std::string> errors;
    world.log().capture_errors(&errors);
    world.random().seed(g.seed);
    ASSERT_TRUE(load("Mainmenu"));
    Autoplay player(g.skill, g.seed);
    constexpr float dt = 1.0f / 30.0f;
    bool ended = false;
    for (int f = 0; f < static_cast<int>(1800 / dt) && !ended; ++f) {
        ended = !player.step(world);
        if (!ended) world.step_frame(dt);
    }
    world.log().capture_errors(nullptr);
    EXPECT_TRUE(ended) << "still playing after half an hour, in " << world.scene_name();
    for (const std::string& e : errors) ADD_FAILURE() << e;
}

INSTANTIATE_TEST_SUITE_P(CodePlayer, EveryGame, ::testing::ValuesIn(every_game()),
                         [](const ::testing::TestParamInfo<Game>& i) {
                             return i.param.skill + "_seed" + std::to_string(i.param.seed);
                         });

}  // namespace
}  // namespace ek::test
