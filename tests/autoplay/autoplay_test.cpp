// The code player: it plays the whole game through the on-screen buttons and wins.
#include <gtest/gtest.h>

#include <cstdio>

#include "autoplay/autoplay.h"
#include "autoplay/idle_watch.h"
#include "enemies/active_agent.h"
#include "enemies/enemy_behavior.h"
#include "engine/audio/audio_system.h"
#include "flow/score_manager.h"
#include "player/player.h"
#include "support/game_fixture.h"

namespace ek::test {
namespace {

class AutoplayTest : public GameTest {
protected:
    // Plays from `scene` until the code player is done or `seconds` of frames have run.
    bool play(const char* scene, float seconds, float dt = 1.0f / 60.0f) {
        EXPECT_TRUE(load(scene));
        Autoplay player;
        for (int f = 0; f < static_cast<int>(seconds / dt); ++f) {
            if (!player.step(world)) return true;
            world.step_frame(dt);
            if (getenv("EK_AUTOPLAY_TRACE") && f % 600 == 0) {
                Ref<Object> k = world.find_path("Knight");
                Ref<Object> s = world.find_path("Spawner");
                std::printf("%6.1f s %-8s hp %6.1f wave %d score %d deaths %zu\n", world.time(),
                            world.scene_name().c_str(), k && k->find<Player>() ? k->get<Player>().playerHealth : -1.0f,
                            s ? s->get<ActiveAgent>().currentWave : -1, ScoreManager::score,
                            world.log().count_containing("x"));
            }
        }
        return false;
    }
};

TEST_F(AutoplayTest, FromTheMainMenuToTheWinMenu) {
    EXPECT_TRUE(play("Mainmenu", 1500, 1.0f / 30.0f));
    EXPECT_TRUE(at("WinMenu").active_self());
    EXPECT_GT(ScoreManager::score, 0);
    // On the way every effect of the game was called for, each by its own event; all but
    // the knight's cry of pain and a charger's blow landing, since this player is never
    // hit (tests/player and tests/enemies have them).
    const AudioSystem& audio = impl_of(world).system<AudioSystem>();
    for (const SoundDef& s : audio.bank().sounds)
        if (s.name != "hurt" && s.name != "ram") {
            EXPECT_GT(audio.requests(s.name), 0) << s.name;
        }
    EXPECT_EQ(audio.requests("rise"), 1);
    EXPECT_EQ(audio.requests("win"), 1);
}

// What a game looked like, a sample each half second: scene, knight, score.
std::string fingerprint(World& w, Autoplay& player, int frames, float dt) {
    std::string out;
    for (int f = 0; f < frames && player.step(w); ++f) {
        w.step_frame(dt);
        if (f % 15) continue;
        Ref<Object> k = w.find_path("Knight");
        char buf[96];
        std::snprintf(buf, sizeof buf, "%s %.3f %.1f %d|", w.scene_name().c_str(), k ? k->position().x : 0.0f,
                      k && k->find<Player>() ? k->get<Player>().playerHealth : -1.0f, ScoreManager::score);
        out += buf;
    }
    return out;
}

// A skill and a seed give one game; another seed another game, at both skills.
TEST_F(AutoplayTest, EachSkillPlaysOneGameASeedAndAnotherGameAnotherSeed) {
    for (const Hands& hands : Autoplay::skills()) {
        const char* skill = hands.name;
        SCOPED_TRACE(skill);
        std::string games[3];
        const std::uint64_t seeds[3] = {5, 5, 6};
        for (int i = 0; i < 3; ++i) {
            Statics::all().reset();
            world.random().seed(seeds[i]);
            ASSERT_TRUE(load("Mainmenu"));
            Autoplay player(skill, seeds[i]);
            games[i] = fingerprint(world, player, 900, 1.0f / 30.0f);
        }
        EXPECT_EQ(games[0], games[1]);
        EXPECT_NE(games[0], games[2]);
        EXPECT_GT(games[0].size(), 1000u);
    }
    EXPECT_EQ(Autoplay::find_skill("clumsy"), nullptr);
}

// A novice who keeps falling: it reads the death panel, tries the level again at full
// health twice, and at the third fall goes back to the main menu and stops.
TEST_F(AutoplayTest, ANoviceTriesAgainTwiceThenGivesUp) {
    ASSERT_TRUE(load("Wave"));
    Autoplay player("novice", 3);
    std::vector<float> health_at_start;  // of each knight it plays
    std::uint64_t knight = 0;
    int f = 0;
    for (; f < 20000 && player.step(world); ++f) {
        world.step_frame(1.0f / 60.0f);
        Ref<Object> k = world.find_path("Knight");
        if (!k || !k->active() || !k->find<Player>()) continue;
        Player& p = k->get<Player>();
        if (k->id() != knight) health_at_start.push_back(p.playerHealth);
        knight = k->id();
        if (!at("Hud/DeathPanel").active_self() && f % 120 == 100) p.TakeDamage(500);  // too much for it
    }
    EXPECT_LT(f, 20000) << "it never stopped";
    EXPECT_EQ(player.falls(), 3);
    EXPECT_TRUE(player.gave_up());
    EXPECT_EQ(world.scene_name(), "Mainmenu");
    ASSERT_EQ(health_at_start.size(), 3u);  // the first try and two more
    for (float h : health_at_start) EXPECT_FLOAT_EQ(h, 100);
    EXPECT_EQ(world.log().count_containing("autoplay: fell in Wave"), 3u);
    EXPECT_EQ(world.log().count_containing("autoplay: gave up after 3 falls"), 1u);
}

// Nothing to do: no foe within two seconds' walk of striking reach, nothing falling
// within three units of the knight. Just beyond either, the stretch runs on.
TEST_F(AutoplayTest, TheIdleWatchCountsTheStretchesWithNothingWithinReach) {
    struct Case {
        const char* what;
        bool soldier;  // else an arrow
        float dx;      // from the knight
        bool busy;
    };
    const Case cases[] = {
        {"a soldier two seconds' walk from reach", true, 12.0f, true},
        {"a soldier farther off", true, 12.5f, false},
        {"an arrow falling close by", false, 2.9f, true},
        {"an arrow farther off", false, 3.2f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(load("Wave"));
        at("Spawner").get<ActiveAgent>().set_enabled(false);
        Object& knight = at("Knight");
        knight.set_position({-3, 0});
        frames(1);
        ActiveAgent& spawner = at("Spawner").get<ActiveAgent>();
        Object& thing =
            world.instantiate(c.soldier ? *spawner.enemyPrefab : *spawner.arrowPrefab, {-3 + c.dx, c.soldier ? 0.0f : 8.0f, 0});
        if (Ref<Enemy_Behavior> pursuit = thing.find<Enemy_Behavior>()) pursuit->speed = 0;
        IdleWatch watch;
        std::vector<Sighting> seen;
        for (int f = 0; f < 60; ++f) {
            look_around(world, seen);
            watch.step(world, knight, seen);
            frames(1);
        }
        if (c.busy) EXPECT_FLOAT_EQ(watch.longest(world), 0);
        else EXPECT_NEAR(watch.longest(world), 1.0f, 0.02f);
    }
}

}  // namespace
}  // namespace ek::test
