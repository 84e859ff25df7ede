// The wave spawner's schedule, played headless on the wave level with a fixed frame time:
// who comes in which wave, the arrows before them, and the door at the end.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "enemies/active_agent.h"
#include "enemies/arrow_behavior.h"
#include "enemies/enemy_behavior.h"
#include "flow/wave_hud.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "support/game_fixture.h"

namespace ek::test {
namespace {

constexpr float kWaveDt = 0.05f;

struct Schedule {
    std::map<int, int> soldiers, arrows;  // by the wave in progress when each was made
    std::map<int, int> remaining;         // enemiesRemaining as each wave starts
    int door_wave = -1;                   // the wave when the door opened, -1: shut
    float door_time = -1;
};

class WaveTest : public GameTest {
protected:
    ActiveAgent& start(std::function<void(ActiveAgent&)> adjust = {}) {
        world.settings().set_float("PlayerHealth", 1e6f);  // the knight outlives every wave
        EXPECT_TRUE(load("Wave"));
        ActiveAgent& a = at("Spawner").get<ActiveAgent>();
        use_defaults(a);  // the schedule of the spawner's own defaults, not the level's tuning
        a.waveEnemies.clear();  // the one template of every wave
        if (adjust) adjust(a);
        return a;
    }
    static int remaining_of(ActiveAgent& a) {
        return *static_cast<int*>(type_of<ActiveAgent>()->field("enemiesRemaining")->access(a));
    }
    // Plays until the door opens or `seconds` of game time have passed.
    Schedule play(ActiveAgent& a, float seconds) {
        Schedule s;
        std::set<std::uint64_t> seen;
        int wave = -1;
        for (int f = 0; f < static_cast<int>(seconds / kWaveDt); ++f) {
            world.step_frame(kWaveDt);
            if (a.currentWave != wave) {
                wave = a.currentWave;
                s.remaining[wave] = remaining_of(a);
            }
            for (Object& o : world.objects()) {
                if (o.parent() || !seen.insert(o.id()).second) continue;
                if (o.find<Enemy_Behavior>() && o.find<Enemy_Behavior>()->spawnerTag == a.object().tag())
                    ++s.soldiers[a.currentWave];
                if (o.find<ArrowBehavior>()) ++s.arrows[a.currentWave];
            }
            if (a.Warpdoor && a.Warpdoor->active_self()) {
                s.door_wave = a.currentWave;
                s.door_time = world.time();
                break;
            }
        }
        return s;
    }
};

using Counts = std::map<int, int>;

TEST_F(WaveTest, TheDefaultScheduleRunsFourWavesThenOpensTheDoor) {
    ActiveAgent& a = start();
    EXPECT_FALSE(at("ExitDoor").active_self());
    Schedule s = play(a, 1200);
    EXPECT_EQ(s.soldiers, (Counts{{0, 10}, {1, 11}, {2, 12}, {3, 13}}));
    // 13 + 14 + ... + 23 before the second wave's soldiers, 36 ... 48 before the last's.
    EXPECT_EQ(s.arrows, (Counts{{1, 198}, {3, 546}}));
    EXPECT_EQ(s.remaining, (Counts{{0, 0}, {1, 33}, {2, 60}, {3, 91}}));
    EXPECT_EQ(s.door_wave, 3);
    EXPECT_EQ(a.numberOfArrowsPerWave, 3 + 10 + 11 + 12 + 13);
}

TEST_F(WaveTest, OtherStartsAndLengths) {
    struct Case {
        const char* what;
        int current, waves;
        Counts soldiers, arrows;
        int door_wave;
    };
    const Case cases[] = {
        {"from wave 1: three waves, the first with arrows", 1, 3, {{1, 2}, {2, 3}, {3, 4}}, {{1, 1 + 2}, {3, 6 + 7 + 8 + 9}}, 3},
        {"no further waves: one, then the door", 0, 0, {{0, 2}}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ActiveAgent& a = start([&](ActiveAgent& s) {
            s.currentWave = c.current;
            s.numberOfWaves = c.waves;
            s.numberOfEnemies = 2;
            s.numberOfArrowsPerWave = 1;
        });
        Schedule s = play(a, 300);
        EXPECT_EQ(s.soldiers, c.soldiers);
        EXPECT_EQ(s.arrows, c.arrows);
        EXPECT_EQ(s.door_wave, c.door_wave);
    }
}

TEST_F(WaveTest, TheFirstSoldierComesInTheFirstFrameAndTheTenthNineSecondsLater) {
    ActiveAgent& a = start();
    std::vector<float> made;
    std::set<std::uint64_t> seen;
    for (int f = 0; f < static_cast<int>(12 / kWaveDt) && made.size() < 10; ++f) {
        world.step_frame(kWaveDt);
        for (Object& o : world.objects())
            if (o.find<Enemy_Behavior>() && seen.insert(o.id()).second) made.push_back(world.time());
    }
    ASSERT_EQ(made.size(), 10u);
    EXPECT_NEAR(made[0], kWaveDt, 1e-6);
    EXPECT_NEAR(made[9] - made[0], 9.0f, kWaveDt + 1e-4f);
    (void)a;
}

// Every wave starts at the first spawn point and takes turns with the second; each
// soldier takes its wave's raises on the template's own values (at the defaults a wave-2
// soldier hits for 12 at 5.2, and so does the next: the raises do not pile up).
TEST_F(WaveTest, EachWaveAlternatesFromTheFirstSpawnPointWithItsRaises) {
    struct Made {
        int wave;
        float x, speed;
        int damage;
    };
    ActiveAgent& a = start([](ActiveAgent& s) {
        s.numberOfEnemies = 3;
        s.currentWave = 2;
        s.numberOfWaves = 3;
        s.numberOfArrowsPerWave = 0;
    });
    use_defaults(a.enemyPrefab->get<Enemy_Behavior>());  // damage 10, speed 5
    std::vector<Made> made;
    std::set<std::uint64_t> seen;
    for (int f = 0; f < static_cast<int>(60 / kWaveDt) && made.size() < 7; ++f) {
        world.step_frame(kWaveDt);
        for (Object& o : world.tagged("Enemy")) {
            if (!seen.insert(o.id()).second) continue;
            const Enemy_Behavior& e = o.get<Enemy_Behavior>();
            made.push_back({a.currentWave, o.position().x, e.speed, e.damage});
            world.destroy(o);  // gone at once: the next wave comes without a fight
        }
    }
    const float left = a.spawnPoint1->position().x, right = a.spawnPoint2->position().x;
    ASSERT_NE(left, right);
    const Made want[] = {{2, left, 5.2f, 12}, {2, right, 5.2f, 12}, {2, left, 5.2f, 12},
                         {3, left, 5.3f, 13}, {3, right, 5.3f, 13}, {3, left, 5.3f, 13}, {3, right, 5.3f, 13}};
    ASSERT_EQ(made.size(), std::size(want));
    for (std::size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(made[i].wave, want[i].wave);
        EXPECT_NEAR(made[i].x, want[i].x, 0.5f);  // the first runs in its frame: it comes in the set-up
        EXPECT_FLOAT_EQ(made[i].speed, want[i].speed);
        EXPECT_EQ(made[i].damage, want[i].damage);
    }
}

// Each wave sends the templates of its own entry in turn, a wave past the list or with an
// empty entry the one enemyPrefab; the wave counts them all and the raises go on each.
TEST_F(WaveTest, EachWaveSendsItsOwnTemplatesInTurn) {
    ActiveAgent& a = start([](ActiveAgent& s) {
        s.numberOfEnemies = 3;
        s.numberOfWaves = 3;
        s.numberOfArrowsPerWave = -100;  // no arrows
    });
    Ref<Object> soldier = a.enemyPrefab, charger(impl_of(world).inline_templates.at("WaveCharger"));
    ASSERT_TRUE(charger);
    a.waveEnemies = {{charger}, {}, {soldier, charger}};
    std::vector<std::pair<int, std::string>> made;
    std::set<std::uint64_t> seen;
    for (int f = 0; f < static_cast<int>(200 / kWaveDt) && !a.Warpdoor->active_self(); ++f) {
        world.step_frame(kWaveDt);
        for (Object& o : world.tagged("Enemy")) {
            if (!seen.insert(o.id()).second) continue;
            made.emplace_back(a.currentWave, o.template_name());
            world.destroy(o);  // gone at once: the next wave comes without a fight
        }
    }
    using Made = std::vector<std::pair<int, std::string>>;
    EXPECT_EQ(made, (Made{{0, "WaveCharger"}, {0, "WaveCharger"}, {0, "WaveCharger"},
                          {1, "Soldier"}, {1, "Soldier"}, {1, "Soldier"}, {1, "Soldier"},
                          {2, "Soldier"}, {2, "WaveCharger"}, {2, "Soldier"}, {2, "WaveCharger"}, {2, "Soldier"},
                          {3, "Soldier"}, {3, "Soldier"}, {3, "Soldier"}, {3, "Soldier"}, {3, "Soldier"}, {3, "Soldier"}}));
    EXPECT_TRUE(a.Warpdoor->active_self());
}

// The spawner puts every copy at depth 0 whatever its spawn point's, turns each arrow half
// round to fall point first and gives it the knight.
TEST_F(WaveTest, CopiesStandAtDepthZeroAndArrowsFallPointFirst) {
    ActiveAgent& a = start([](ActiveAgent& s) {
        s.currentWave = s.numberOfWaves = 1;
        s.numberOfEnemies = 1;
        s.numberOfArrowsPerWave = 1;
    });
    for (const Ref<Object>& spawn : a.arrowSpawners) spawn->set_position(spawn->position() + Vec3{0, 0, 3});
    a.spawnPoint1->set_position(a.spawnPoint1->position() + Vec3{0, 0, 3});
    Ref<Object> arrow, soldier;
    for (int f = 0; f < static_cast<int>(3 / kWaveDt) && !(arrow && soldier); ++f) {
        world.step_frame(kWaveDt);
        for (Object& o : world.objects()) {
            if (!arrow && o.find<ArrowBehavior>()) arrow = o;
            if (!soldier && o.find<Enemy_Behavior>()) soldier = o;
        }
    }
    ASSERT_TRUE(arrow && soldier);
    EXPECT_FLOAT_EQ(arrow->position().z, 0);
    EXPECT_FLOAT_EQ(soldier->position().z, 0);
    EXPECT_NEAR(std::fabs(arrow->rotation()), 3.14159265f, 1e-5);
    EXPECT_TRUE(arrow->get<ArrowBehavior>().player == &at("Knight"));
}

// Only active soldiers hold a wave: one switched off counts no more.
TEST_F(WaveTest, ASoldierSwitchedOffNoLongerHoldsItsWave) {
    ActiveAgent& a = start([](ActiveAgent& s) {
        s.numberOfWaves = 0;
        s.numberOfEnemies = 1;
    });
    frames(static_cast<int>(2 / kWaveDt), kWaveDt);
    ASSERT_FALSE(a.Warpdoor->active_self());
    for (Object& o : world.tagged("Enemy"))
        if (o.find<Enemy_Behavior>()) o.set_active(false);
    frames(2, kWaveDt);
    EXPECT_TRUE(a.Warpdoor->active_self());
}

// The next wave waits waveDelay after the last soldier is gone; an arrow wave then takes a
// second for its first arrow.
TEST_F(WaveTest, TheNextWaveWaitsTheWaveDelayAfterTheLastSoldierIsGone) {
    for (float delay : {5.0f, 2.0f}) {
        SCOPED_TRACE(delay);
        ActiveAgent& a = start([&](ActiveAgent& s) {
            s.numberOfEnemies = 1;
            s.numberOfWaves = 1;
            s.waveDelay = delay;
        });
        const float t0 = world.time();
        float gone = -1, next = -1;
        for (int f = 0; f < static_cast<int>(20 / kWaveDt) && next < 0; ++f) {
            world.step_frame(kWaveDt);
            for (Object& o : world.objects()) {
                if (gone < 0 && world.time() - t0 >= 1.2f && o.find<Enemy_Behavior>()) {
                    world.destroy(o);  // past the spawn delay, before it reaches the knight
                    gone = world.time();
                }
                if (o.find<ArrowBehavior>()) next = world.time();
            }
        }
        ASSERT_GT(gone, 0);
        ASSERT_GT(next, 0);
        EXPECT_EQ(a.currentWave, 1);
        // The count sees the soldier gone in the next frame, and a wait ends in the frame
        // that reaches its time: up to a few frames more.
        EXPECT_GE(next - gone, delay + 1);
        EXPECT_LE(next - gone, delay + 1 + 3 * kWaveDt);
    }
}

// Two spawners of one tag count each other's soldiers; another tag is another count.
TEST_F(WaveTest, SpawnersSharingATagWaitForEachOther) {
    for (const char* second_tag : {"WaveSpawner", "Elsewhere"}) {
        SCOPED_TRACE(second_tag);
        ActiveAgent& a = start([](ActiveAgent& s) {
            s.numberOfWaves = 0;
            s.numberOfEnemies = 1;
        });
        // The second spawner's soldier comes from far away: it lives through the test.
        Object& far = world.create_object("FarAway", {500, 0});
        Object& other = world.instantiate(a.object(), {});
        other.set_tag(second_tag);
        ActiveAgent& b = other.get<ActiveAgent>();
        b.spawnPoint1 = &far;
        b.Warpdoor = &world.create_object("OtherDoor");
        b.Warpdoor->set_active(false);
        Schedule s = play(a, 30);
        if (std::string(second_tag) == "WaveSpawner") {
            EXPECT_EQ(s.door_wave, -1);  // still waiting for the other's soldier
        } else {
            EXPECT_EQ(s.door_wave, 0);
        }
    }
}

// The level says what is going on: the wave and its count, a call as each wave starts,
// as its arrows begin and when the door opens; the calls one after the other, each shown
// its whole time (the arrows of wave 2 come a second into "Wave 2!").
TEST_F(WaveTest, TheHudCallsEachWaveItsArrowsAndTheDoor) {
    ActiveAgent& a = start([](ActiveAgent& s) {
        s.numberOfWaves = 2;
        s.numberOfEnemies = 1;
        s.numberOfArrowsPerWave = 1;
    });
    const UiText& wave = at("WaveHud/Wave").get<UiText>();
    const UiText& call = at("WaveHud/Call").get<UiText>();
    std::vector<std::string> calls, waves;
    std::vector<int> shown;  // frames each call was on show
    const float seconds = at("WaveHud").get<WaveHud>().callSeconds;
    int after_door = static_cast<int>(4 / kWaveDt);
    for (int f = 0; f < static_cast<int>(120 / kWaveDt) && after_door > 0; ++f) {
        world.step_frame(kWaveDt);
        if (a.Warpdoor->active_self()) --after_door;
        // The soldiers fall as soon as they come: the knight is not the point here.
        for (Object& o : world.tagged("Enemy"))
            if (o.active() && o.find<Enemy_Behavior>()) world.destroy(o);
        if (!call.text.empty() && (calls.empty() || calls.back() != call.text)) {
            calls.push_back(call.text);
            shown.push_back(0);
        }
        if (!call.text.empty()) ++shown.back();
        if (waves.empty() || waves.back() != wave.text) waves.push_back(wave.text);
    }
    calls.push_back(call.text);
    EXPECT_EQ(calls, (std::vector<std::string>{"Wave 1!", "Wave 1 beaten", "Wave 2!", "Arrows! Keep moving",
                                               "Wave 2 beaten", "Wave 3!", "The door is open!", ""}));
    EXPECT_EQ(waves, (std::vector<std::string>{"Wave 1 of 3", "Wave 2 of 3", "Wave 3 of 3", "All waves beaten"}));
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_NEAR(static_cast<float>(shown[i]) * kWaveDt, seconds, 1.5f * kWaveDt) << calls[i];
}

}  // namespace
}  // namespace ek::test
