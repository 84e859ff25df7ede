// The charger: it walks at the knight, shows its tell, charges along the ground and
// stands winded after; a charge that reaches him hurts him and throws it back, and the
// code player keeps out of its lane and cuts it down while it rests, at every skill.
#include <gtest/gtest.h>

#include <map>

#include "autoplay/autoplay.h"
#include "enemies/active_agent.h"
#include "enemies/charger.h"
#include "enemies/enemy.h"
#include "platform/physics.h"
#include "player/player.h"
#include "support/quiet_wave.h"

namespace ek::test {
namespace {

constexpr float kChargerDt = 0.02f;  // one fixed step a frame

class ChargerTest : public QuietWaveTest {
protected:
    ChargerTest() : QuietWaveTest(kChargerDt) {}
    // A charger of the level, as the spawner sends it.
    Object& charger(float x) {
        ActiveAgent& spawner = at("Spawner").get<ActiveAgent>();
        Object& c = world.instantiate(*spawner.waveEnemies.at(2).at(2), {x, 0});
        c.get<Charger>().enlist({spawner.object().tag(), world.find_with_tag("Player"), 0, 0});
        return c;
    }
};

TEST_F(ChargerTest, ItWalksBracesChargesAndRestsAsItsFieldsSay) {
    Object& c = charger(2);
    Charger& ch = c.get<Charger>();
    struct Phase {
        float at;  // seconds after it was sent
        Charger::Phase phase;
        float vx;
        const char* state;
    };
    // From 8 units off at 1.4 units a second it is 4.5 off after 2.5 s; the tell lasts
    // 0.9 s; the charge, 8 units a second, reaches the knight who stood still 0.47 s on,
    // and it rests 2 s, then comes again.
    const Phase phases[] = {
        {0.5f, Charger::Phase::walk, -1.4f, "Walk"},
        {2.7f, Charger::Phase::brace, 0, "Brace"},
        {3.6f, Charger::Phase::charge, -8, "Charge"},
        {5.2f, Charger::Phase::rest, 0, "Rest"},
        {6.0f, Charger::Phase::brace, 0, "Brace"},  // still near: its tell again
    };
    float t = 0;
    knight().get<Body>().set_simulated(false);  // he stands where he is
    for (const Phase& p : phases) {
        SCOPED_TRACE(p.state);
        for (; t < p.at; t += kChargerDt) frames(1, kChargerDt);
        EXPECT_EQ(ch.phase_now(), p.phase);
        EXPECT_NEAR(c.get<Body>().velocity().x, p.vx, 1e-4f);
        EXPECT_EQ(c.get<AnimController>().current_state_name(), p.state);
    }
    EXPECT_FLOAT_EQ(player().playerHealth, 100 - 8);
}

TEST_F(ChargerTest, ALandedChargeHurtsTheKnightAndThrowsItBackWinded) {
    knight().get<Body>().set_simulated(false);
    Object& c = charger(-6 + 4.4f);  // in range at once: it braces, then charges
    Charger& ch = c.get<Charger>();
    while (ch.phase_now() != Charger::Phase::rest) frames(1, kChargerDt);
    EXPECT_FLOAT_EQ(player().playerHealth, 100 - 8);
    EXPECT_GT(c.get<Body>().velocity().x, 0);  // thrown back, away from him
    frames(static_cast<int>(0.6f / kChargerDt), kChargerDt);
    EXPECT_FLOAT_EQ(c.get<Body>().velocity().x, 0);
    EXPECT_FLOAT_EQ(player().playerHealth, 100 - 8);  // one blow a charge
    // The sword: 80 health, 20 a cut, the fourth kills.
    for (int i = 0; i < 4; ++i) c.get<Enemy>().TakeDamage(40);
    frames(1, kChargerDt);
    EXPECT_FALSE(c.get<Charger>().sight());
    EXPECT_FLOAT_EQ(c.get<Body>().velocity().x, 0);
}

// A wave of chargers alone, one after another from both sides, at each skill: the code
// player clears it and stands; the hands that step out of a lane take fewer blows than
// those that fight where they stand, and the expert's none.
TEST_F(ChargerTest, TheCodePlayerKeepsOutOfTheLaneAndCutsThemDown) {
    std::map<std::string, int> landed;
    for (const Hands& hands : Autoplay::skills()) {
        SCOPED_TRACE(hands.name);
        Statics::all().reset();
        world.settings().set_float("PlayerHealth", 100);
        ASSERT_TRUE(load("Wave"));
        ActiveAgent& a = at("Spawner").get<ActiveAgent>();
        a.waveEnemies = {{a.waveEnemies.at(2).at(2)}};
        a.numberOfWaves = 0;
        a.numberOfEnemies = 4;
        a.spawnDelay = 8;
        Autoplay player(hands.name, 7);
        float health = 100;
        for (int f = 0; f < static_cast<int>(120 / kChargerDt) && !at("ExitDoor").active_self(); ++f) {
            player.step(world);
            world.step_frame(kChargerDt);
            const float now = knight().get<Player>().playerHealth;
            landed[hands.name] += now < health;
            health = now;
        }
        EXPECT_TRUE(at("ExitDoor").active_self()) << "the wave was never cleared";
        EXPECT_GT(health, 0);
    }
    EXPECT_EQ(landed["expert"], 0);
    for (const Hands& hands : Autoplay::skills())
        if (!hands.stands) {
            EXPECT_LT(landed[hands.name], landed["still"]) << hands.name;
        }
}

// The knight close in front of a charger as it lowers its head, where no spot on the floor
// is out of its whole lane in time: the code player outruns the charge, the expert and
// the hands a quarter second late alike, rather than stand where the charge will end.
TEST_F(ChargerTest, CaughtCloseInFrontTheCodePlayerOutrunsTheCharge) {
    for (const char* skill : {"expert", "regular"})
        for (float gap : {2.5f, 3.0f, 3.5f}) {
            SCOPED_TRACE(::testing::Message() << skill << ", " << gap << " units off");
            Statics::all().reset();
            world.settings().set_float("PlayerHealth", 100);
            ASSERT_TRUE(load_quiet({-2, 0}));
            Object& c = charger(-2 + gap);
            Autoplay code_player(skill, 1);
            while (c.get<Charger>().phase_now() != Charger::Phase::rest) {
                code_player.step(world);
                world.step_frame(kChargerDt);
            }
            EXPECT_FLOAT_EQ(player().playerHealth, 100);
        }
}

}  // namespace
}  // namespace ek::test
