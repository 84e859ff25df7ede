// The knight's health, death and the health carried between scenes.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>

#include "platform/animator.h"
#include "engine/app/state_dump.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/noise.h"
#include "platform/settings.h"
#include "flow/score_manager.h"
#include "platform/physics.h"
#include "flow/pause_menu.h"
#include "player/player.h"
#include "engine/audio/audio_system.h"
#include "engine/input/device_system.h"
#include "platform/device.h"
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

// Each hit buzzes where the phone can, unless the player turned it off.
TEST_F(PlayerTest, EachHitBuzzesUnlessThePlayerTurnedItOff) {
    const auto& buzzes = impl_of(world).system<DeviceSystem>().buzzes();
    start();
    player().TakeDamage(5);
    player().TakeDamage(5);
    EXPECT_EQ(buzzes, (std::vector<int>{40, 40}));
    set_vibration_on(world, false);
    EXPECT_EQ(world.settings().get_int("Vibration", -1), 0);
    player().TakeDamage(5);
    EXPECT_EQ(buzzes.size(), 2u);
}

// His hurt animation plays the sound: a hit while it plays is not heard again.
TEST_F(PlayerTest, AHitIsHeardThroughTheHurtAnimation) {
    start();
    const AudioSystem& audio = impl_of(world).system<AudioSystem>();
    player().TakeDamage(5);
    frames(2);  // the state is entered in one update, its events at 0 come in the next
    EXPECT_EQ(audio.requests("hurt"), 1);
    player().TakeDamage(5);
    frames(2);
    EXPECT_EQ(audio.requests("hurt"), 1);
    frames(30);
    player().TakeDamage(5);
    frames(2);
    EXPECT_EQ(audio.requests("hurt"), 2);
}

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
    EXPECT_TRUE(knight().get<AnimController>().get_bool("Death"));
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

// Where the knight has slid to, relative to where it died, after each of `n` frames, and
// the game time each had passed by then.
struct Drift {
    std::vector<Vec2> offsets;
    std::vector<float> elapsed;
};

class DeathDriftTest : public PlayerTest {
protected:
    Drift die_at(Vec3 at, int n, float time_scale_after = 1) {
        start();
        knight().get<Body>().gravity_scale = 0;
        knight().get<Body>().set_simulated(false);  // nothing but the drift moves it
        knight().set_position(at);
        frames(1);
        player().TakeDamage(100);
        world.set_time_scale(time_scale_after);
        Drift d;
        float elapsed = world.delta_time();  // the first step runs inside the hit
        d.offsets.push_back(knight().position().xy() - at.xy());
        d.elapsed.push_back(elapsed);
        for (int i = 0; i < n; ++i) {
            frames(1);
            // The death panel's own time scale rule would hold the clock; the test sets it.
            world.set_time_scale(time_scale_after);
            elapsed += world.delta_time();
            d.offsets.push_back(knight().position().xy() - at.xy());
            d.elapsed.push_back(elapsed);
        }
        return d;
    }
};

TEST_F(DeathDriftTest, TheKnightSlidesOneUnitPerSecondOnALineSetByWhereItDied) {
    const Drift d = die_at({1.25f, 0.5f, 0}, 20);
    const Vec2 dir = d.offsets.back() * (1.0f / d.offsets.back().length());
    // The line is the noise's at the death position times the scale, 360 of it in radians.
    const float scale = player().deathEffectNoiseScale;
    const float theta = 360.0f * OpenSimplex2S::Noise2(0, static_cast<double>(1.25f * scale),
                                                       static_cast<double>(0.5f * scale));
    EXPECT_NEAR(dir.x, std::cos(theta), 1e-4);
    EXPECT_NEAR(dir.y, std::sin(theta), 1e-4);
    for (std::size_t i = 0; i < d.offsets.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(d.offsets[i].length(), d.elapsed[i], 1e-4);  // distance is the game time passed
        Vec2 u = d.offsets[i] * (1.0f / d.offsets[i].length());
        EXPECT_NEAR(u.x, dir.x, 1e-4);  // one direction throughout
        EXPECT_NEAR(u.y, dir.y, 1e-4);
    }
    // Dying at the same place takes the same line; elsewhere, the noise picks another.
    const Drift same = die_at({1.25f, 0.5f, 0}, 5);
    EXPECT_NEAR(same.offsets.back().x / same.offsets.back().length(), dir.x, 1e-4);
    const Drift other = die_at({-4.0f, 0.5f, 0}, 5);
    EXPECT_GT(std::fabs(other.offsets.back().x / other.offsets.back().length() - dir.x), 0.05);
    // With game time stopped it does not move at all.
    const Drift still = die_at({1.25f, 0.5f, 0}, 5, 0);
    EXPECT_NEAR(still.offsets.back().length(), still.offsets.front().length(), 1e-6);
}

TEST_F(PlayerTest, TheTrainingYardsStrikeButtonHurtsTheKnight) {
    start();
    input(world).inject(InputEvent::down(1, 960, 970));
    input(world).inject(InputEvent::up(1, 960, 970));
    frames(1);
    EXPECT_FLOAT_EQ(player().playerHealth, 85);
    input(world).inject(InputEvent::key_press("H"));
    input(world).inject(InputEvent::key_release("H"));
    frames(1);
    EXPECT_FLOAT_EQ(player().playerHealth, 70);
    EXPECT_FLOAT_EQ(slider(), 70);
}

TEST_F(PlayerTest, TheStateDumpHoldsBehaviourFieldsAndStatics) {
    start();
    player().TakeDamage(30);
    ScoreManager::score = 12;
    frames(1);
    nlohmann::json d = state_dump(world);
    EXPECT_EQ(d["statics"]["ScoreManager.score"], 12);
    EXPECT_EQ(d["statics"]["PauseMenu.PauseCheck"], false);
    EXPECT_EQ(d["statics"]["HighScoreManager.highScore"], 0);
    const nlohmann::json* fields = nullptr;
    for (const auto& o : d["objects"])
        if (o["name"] == "Knight")
            for (const auto& b : o["behaviours"])
                if (b["type"] == "Player") fields = &b["fields"];
    ASSERT_NE(fields, nullptr);
    EXPECT_EQ((*fields)["playerHealth"], 70.0);
    EXPECT_EQ((*fields)["isDead"], false);               // a state field
    EXPECT_EQ((*fields)["deathUI"], "Hud/DeathPanel");  // a ref, by path
    EXPECT_EQ((*fields)["anim"], "Knight#AnimController");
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

// A stored health at or below 0 is a fallen knight's, left by a level opened again by
// itself (--scene Wave after a fall): he starts at full health, as Try again starts him.
TEST_F(PlayerTest, AStoredFallStartsTheKnightAtFullHealth) {
    struct Case {
        float stored, health;
    };
    for (const Case& c : {Case{-1, 100}, Case{0, 100}, Case{-250, 100}, Case{0.5f, 0.5f}, Case{37, 37}}) {
        SCOPED_TRACE(c.stored);
        start({{"PlayerHealth", c.stored}, {"HealthSlider", std::max(c.stored, 0.0f)}});
        EXPECT_FLOAT_EQ(player().playerHealth, c.health);
        EXPECT_FLOAT_EQ(slider(), c.health);
        player().TakeDamage(0.25f);
        frames(1);
        EXPECT_FALSE(player().fallen()) << "the first touch is no death";
    }
}

TEST_F(PlayerTest, TheHealthCarriesIntoTheNextScene) {
    start();
    player().TakeDamage(30);
    frames(1);
    world.load_scene("Wave");
    frames(2);
    EXPECT_FLOAT_EQ(player().playerHealth, 70);
    EXPECT_FLOAT_EQ(slider(), 70);
}

TEST_F(PlayerTest, AStandingKnightWritesTheStoreOnce) {
    FileSettings& store = use_file_settings();
    start();
    frames(599);
    store.wait_for_writes();
    EXPECT_EQ(store.writes(), 1u);  // the first frame's values; nothing changed after
    player().TakeDamage(1);
    frames(1);
    store.wait_for_writes();
    EXPECT_EQ(store.writes(), 2u);
}

TEST_F(PlayerTest, TheDeathDriftRunsToItsEndWhileTheDeathPanelShows) {
    // The pause menu runs after the knight, so its 1 wins: nothing pauses a fallen knight.
    start();
    player().TakeDamage(100);
    frames(1);
    EXPECT_FLOAT_EQ(world.time_scale(), 1);
    frames(120);
    EXPECT_FALSE(at("Knight").active());
}

}  // namespace
}  // namespace ek::test
