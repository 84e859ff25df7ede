// The knight's health, death and the health carried between scenes.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/animator.h"
#include "platform/graphics.h"
#include "platform/noise.h"
#include "platform/settings.h"
#include "player/player.h"
#include "support/game_fixture.h"

namespace ek::test {
namespace {

class PlayerTest : public GameTest {
protected:
    void start(std::initializer_list<std::pair<const char*, float>> stored = {}) {
        for (auto& [k, v] : stored) world.settings().set_float(k, v);
        ASSERT_TRUE(load("Training"));
        frames(1);
    }
    Object& knight() { return at("Knight"); }
    Player& player() { return knight().get<Player>(); }
    float slider() { return at("Hud/HealthBar").get<UiSlider>().value(); }
    bool red() { return knight().get<Sprite>().color == Color{1, 0, 0, 1}; }
};

TEST_F(PlayerTest, HealthThresholds) {
    struct Case {
        float hit;
        bool dead, turns_red;
    };
    const Case cases[] = {
        {100, true, true},     // exactly 0 kills
        {99.5f, false, true},  // 0.5 does not
        {80, false, true},     // exactly 20 turns red
        {79.5f, false, false}, // 20.5 does not
        {5, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hit);
        start();
        player().TakeDamage(c.hit);
        EXPECT_EQ(at("Hud/DeathPanel").active_self(), c.dead);
        EXPECT_EQ(red(), c.turns_red);
        EXPECT_FLOAT_EQ(slider(), 100 - c.hit);
        EXPECT_TRUE(knight().get<AnimController>().get_trigger("TakeDam"));
    }
}

TEST_F(PlayerTest, ALoadedLowHealthStaysUncolouredUntilTheNextHit) {
    start({{"PlayerHealth", 20}, {"HealthSlider", 20}});
    EXPECT_FLOAT_EQ(player().playerHealth, 20);
    EXPECT_FLOAT_EQ(slider(), 20);
    EXPECT_FALSE(red());
    player().TakeDamage(1);
    EXPECT_TRUE(red());
}

TEST_F(PlayerTest, TwoLethalHitsRunTheDeathOnce) {
    start();
    player().TakeDamage(100);
    Object& panel = at("Hud/DeathPanel");
    EXPECT_TRUE(panel.active_self());
    EXPECT_FALSE(at("Hud/Touch").active_self());
    panel.set_active(false);  // a second death would show it again
    player().TakeDamage(10);
    EXPECT_FALSE(panel.active_self());
    EXPECT_FLOAT_EQ(player().playerHealth, -10);
    EXPECT_FLOAT_EQ(slider(), 0);  // the bar keeps within its range
    frames(1);
    EXPECT_FLOAT_EQ(world.settings().get_float("PlayerHealth", 1), -10);
    EXPECT_FLOAT_EQ(world.settings().get_float("HealthSlider", 1), 0);
}

TEST_F(PlayerTest, TheDeathDriftFollowsTheNoiseAtTheDeathPosition) {
    start();
    frames(30);  // let the knight settle on the floor
    Vec3 died = knight().position();
    player().TakeDamage(100);
    // The first step runs inside the hit, with the last frame's time; then one a frame.
    float elapsed = world.delta_time();
    for (int i = 0; i < 20; ++i) {
        world.step_frame(1.0f / 60.0f);
        elapsed += world.delta_time();
    }
    float n = OpenSimplex2S::Noise2(0, static_cast<double>(died.x * 0.5f), static_cast<double>(died.y * 0.5f));
    float theta = 360.0f * n;
    Vec3 now = knight().position();
    EXPECT_NEAR(now.x, died.x + std::cos(theta) * elapsed, 1e-4);
    EXPECT_NEAR(now.y, died.y + std::sin(theta) * elapsed, 1e-4);
    EXPECT_TRUE(knight().active_self());
}

TEST_F(PlayerTest, TheKnightGoesWhenTheStatePlayingAtDeathEnds) {
    start();
    frames(5);
    ASSERT_EQ(knight().get<AnimController>().current_state_name(), "Idle");
    float length = knight().get<AnimController>().current_state_length();  // 1 s, shorter than the drift
    player().TakeDamage(100);
    int n = static_cast<int>(std::lround(length * 60));
    frames(n - 1);
    EXPECT_TRUE(knight().active_self());
    frames(1);
    EXPECT_FALSE(knight().active_self());
    // Saving stops with the knight: later changes to the store stay.
    world.settings().set_float("PlayerHealth", 55);
    frames(3);
    EXPECT_FLOAT_EQ(world.settings().get_float("PlayerHealth", 0), 55);
}

TEST_F(PlayerTest, FirstRunStartsWithTheHealthOnTheBehaviour) {
    start();
    EXPECT_FLOAT_EQ(player().playerHealth, 100);
    EXPECT_FLOAT_EQ(slider(), 100);
    EXPECT_FLOAT_EQ(world.settings().get_float("PlayerHealth", 0), 100);
}

TEST_F(PlayerTest, TheHealthCarriesIntoTheNextScene) {
    start();
    player().TakeDamage(30);
    frames(1);
    world.load_scene("Training");
    frames(2);
    EXPECT_FLOAT_EQ(player().playerHealth, 70);
    EXPECT_FLOAT_EQ(slider(), 70);
}

TEST_F(PlayerTest, AStandingKnightWritesTheStoreOnce) {
    FileSettings& store = use_file_settings();
    start();
    frames(599);
    EXPECT_EQ(store.writes(), 1u);  // the first frame's values; nothing changed after
    player().TakeDamage(1);
    frames(1);
    EXPECT_EQ(store.writes(), 2u);
}

TEST_F(PlayerTest, TheDeathDriftRunsToItsEndWhileTheDeathPanelShows) {
    // The pause menu runs after the knight, so its 1 wins unless the game is paused.
    start();
    player().TakeDamage(100);
    frames(1);
    EXPECT_FLOAT_EQ(world.time_scale(), 1);
    at("Flow").get<PauseMenu>().Pause();
    frames(1);
    EXPECT_FLOAT_EQ(world.time_scale(), 0);
}

}  // namespace
}  // namespace ek::test
