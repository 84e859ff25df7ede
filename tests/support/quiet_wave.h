#pragma once
// The wave level with its own spawner switched off, so that each test sends what it needs.
#include "enemies/active_agent.h"
#include "player/player.h"
#include "support/game_fixture.h"

namespace ek::test {

class QuietWaveTest : public GameTest {
protected:
    explicit QuietWaveTest(float dt) : dt_(dt) { EXPECT_TRUE(load_quiet()); }
    // The level loaded afresh, quiet, the knight placed at `knight_at` and a first frame run.
    bool load_quiet(Vec3 knight_at = {-6, 0}) {
        if (!load("Wave")) return false;
        at("Spawner").get<ActiveAgent>().set_enabled(false);
        knight().set_position(knight_at);
        frames(1, dt_);
        return true;
    }
    Object& knight() { return at("Knight"); }
    Player& player() { return knight().get<Player>(); }

private:
    float dt_;
};

}  // namespace ek::test
