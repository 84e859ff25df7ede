// The boss level: the fireball rain's schedule, the boss's phases and death, and the
// whole fight played from a recorded input file.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "boss/boss.h"
#include "enemies/fire_ball.h"
#include "enemies/fire_ball_spawnner.h"
#include "flow/pause_menu.h"
#include "flow/score_manager.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/noise.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "player/player.h"
#include "engine/audio/audio_system.h"
#include "support/display_rates.h"
#include "support/game_fixture.h"
#include "support/program.h"

namespace ek::test {
namespace {

constexpr float kBossDt = 0.02f;

class BossTest : public GameTest {
protected:
    // The boss level with the boss and its rain at their own defaults (the shipped level
    // tunes both), and without the level's second rain, the storm that lasts the fight.
    void start(std::function<void()> before_first_frame = {}) {
        ASSERT_TRUE(load("Boss"));
        use_defaults(b());
        use_defaults(rain());
        at("Storm").set_active(false);
        if (before_first_frame) before_first_frame();
        frames(1, kBossDt);
    }
    Object& boss() { return at("Boss"); }
    Boss& b() { return boss().get<Boss>(); }
    FireBallSpawnner& rain() { return at("Boss/Rain").get<FireBallSpawnner>(); }
    int fireballs_made = 0;
    std::set<std::uint64_t> seen;
    // Steps `seconds` and counts the fireballs that appeared, with the game time of each.
    std::vector<float> run(float seconds) {
        std::vector<float> times;
        for (int i = 0; i < static_cast<int>(seconds / kBossDt + 0.5f); ++i) {
            world.step_frame(kBossDt);
            for (Object& o : world.objects())
                if (o.find<FireBall>() && seen.insert(o.id()).second) times.push_back(world.time());
        }
        return times;
    }
    template <class T>
    T state(const char* field, Component& c) {
        return *static_cast<T*>(c.type().field(field)->access(c));
    }
};

TEST_F(BossTest, TheRainDropsTwoOfItsVolleyThenWaitsForARestart) {
    start();
    std::vector<float> t = run(20);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_NEAR(t[0], 5.0f + kBossDt, kBossDt + 1e-4f);  // the first frame after 5 s
    EXPECT_NEAR(t[1] - t[0], 1.0f, 2 * kBossDt + 1e-4f);  // the timer runs out within a frame or two
    rain().RestartSpawning();
    t = run(5);
    ASSERT_EQ(t.size(), 2u);  // a new volley at once, capped at two again
    EXPECT_LT(t[0] - 20.0f - kBossDt, kBossDt * 2);
}

TEST_F(BossTest, AHigherCapLetsOneWholeVolleyFall) {
    for (auto [lo, hi] : {std::pair{3, 6}, std::pair{4, 4}}) {
        SCOPED_TRACE(lo);
        seen.clear();
        start([&, lo = lo, hi = hi] {
            rain().maxNumberOfFireballsToSpawn = 10;
            rain().minNumberOfFireballsPerWave = lo;
            rain().maxNumberOfFireballsPerWave = hi;
        });
        std::size_t n = run(30).size();
        EXPECT_GE(n, static_cast<std::size_t>(lo));
        EXPECT_LE(n, static_cast<std::size_t>(hi));
        EXPECT_EQ(n, static_cast<std::size_t>(state<int>("numberOfFireballsToSpawn", rain())));
    }
}

TEST_F(BossTest, ARestartWhileDroppingStartsTheCountAgain) {
    start([&] { rain().maxNumberOfFireballsToSpawn = 3; });
    std::vector<float> t = run(6.1f);  // two of the volley have fallen
    ASSERT_EQ(t.size(), 2u);
    rain().RestartSpawning();
    t = run(10);
    EXPECT_EQ(t.size(), 3u);  // up to the cap again, not the one left
}

// A volley's size is drawn from the minimum to the maximum, both of them included.
TEST_F(BossTest, AVolleyMayBeAsLargeAsItsMaximum) {
    std::set<int> sizes;
    for (std::uint64_t seed = 1; seed <= 24 && sizes.size() < 2; ++seed) {
        world.random().seed(seed);
        start([&] {
            rain().minNumberOfFireballsPerWave = 3;
            rain().maxNumberOfFireballsPerWave = 4;
        });
        run(5.1f);
        sizes.insert(state<int>("numberOfFireballsToSpawn", rain()));
    }
    EXPECT_EQ(sizes, (std::set<int>{3, 4}));
}

// While the pause flag is set the rain's step does nothing: its timers stand, nothing
// falls; cleared, the rain goes on from where it stood.
TEST_F(BossTest, ThePauseFlagHoldsTheRain) {
    start();
    at("Hud").get<PauseMenu>().set_enabled(false);  // the flag alone, game time running
    run(3);
    const float left = state<float>("waveTimer", rain());
    PauseMenu::PauseCheck = true;
    EXPECT_TRUE(run(10).empty());
    EXPECT_FLOAT_EQ(state<float>("waveTimer", rain()), left);
    PauseMenu::PauseCheck = false;
    EXPECT_EQ(run(2.5f).size(), 1u);  // the first fireball, two seconds after the pause
}

// Each fireball copies its spawn point's place and turn; the template's FireBall is given
// the knight.
TEST_F(BossTest, AFireballTakesItsSpawnPointsTurnAndTheTemplateTheKnight) {
    start([&] {
        for (const Ref<Object>& spawn : rain().FireballSpawners) spawn->set_rotation(0.5f);
    });
    Ref<Object> ball;
    for (int f = 0; f < static_cast<int>(6 / kBossDt) && !ball; ++f) {
        world.step_frame(kBossDt);
        for (Object& o : world.objects())
            if (o.find<FireBall>()) ball = o;
    }
    ASSERT_TRUE(ball);
    EXPECT_NEAR(ball->rotation(), 0.5f, 1e-5);
    EXPECT_TRUE(rain().fireball->get<FireBall>().player == world.find_with_tag("Player"));
}

// A restart after the rain's step has run in a frame: the late step of that frame sets the
// wave timer, and the fireballs that follow fall against the volley already planned.
TEST_F(BossTest, ARestartAfterTheRainsStepKeepsItsVolley) {
    start([&] { rain().maxNumberOfFireballsToSpawn = 3; });
    run(7.1f);
    ASSERT_EQ(seen.size(), 3u);  // the cap
    const int planned = state<int>("numberOfFireballsToSpawn", rain());
    rain().RestartSpawning();
    rain().on_late_step();  // as the frame would, once every step has run
    EXPECT_FLOAT_EQ(state<float>("waveTimer", rain()), rain().timeBetweenWaves);
    std::vector<float> t = run(4);
    EXPECT_EQ(t.size(), std::min<std::size_t>(3, static_cast<std::size_t>(planned)));
    EXPECT_EQ(state<int>("numberOfFireballsToSpawn", rain()), planned);
}

TEST_F(BossTest, AtTheCapARoutineStartsEveryFrameAndSwitchesThePlayerBackOn) {
    start();
    run(6.5f);  // at the cap
    Body& body = boss().get<Body>();
    BoxShape& box = boss().get<BoxShape>();
    body.set_simulated(false);
    box.set_enabled(false);
    run(1.0f);
    EXPECT_FALSE(body.simulated());  // each routine waits its 2 s first
    run(1.1f);
    EXPECT_TRUE(body.simulated());
    EXPECT_TRUE(box.enabled());
}

TEST_F(BossTest, PausedAtTheStartTheRainSwitchesThePlayersPhysicsOff) {
    PauseMenu::PauseCheck = true;  // carried over from the last scene
    start();
    EXPECT_FALSE(boss().get<Body>().simulated());
    EXPECT_FALSE(boss().get<BoxShape>().enabled());
}

TEST_F(BossTest, HitsCostHalfTheDamageAndMoveTheBar) {
    struct Case {
        int damage, hp;
    };
    const Case cases[] = {{40, 980}, {41, 980}, {1, 1000}, {-3, 1001}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        start();
        b().TakeDamage(c.damage);
        EXPECT_EQ(b().boss_HP, c.hp);
        const UiSlider& bar = at("Hud/BossBar").get<UiSlider>();
        EXPECT_FLOAT_EQ(bar.value(), std::min(bar.max_value, static_cast<float>(c.hp)));  // kept within its range
        EXPECT_TRUE(boss().get<AnimController>().get_trigger("TakeDam"));
    }
}

TEST_F(BossTest, TheSecondPhaseComesAtExactlyFiveHundred) {
    start();
    for (int i = 0; i < 24; ++i) b().TakeDamage(40);
    EXPECT_TRUE(boss().get<Body>().simulated());
    b().TakeDamage(40);  // the 25th strike
    EXPECT_EQ(b().boss_HP, 500);
    EXPECT_FALSE(boss().get<Body>().simulated());
    EXPECT_FALSE(boss().get<BoxShape>().enabled());
    EXPECT_FLOAT_EQ(boss().position().y, at("BossPerch").position().y);  // up to the perch
    EXPECT_EQ(state<int>("fireballsSpawned", rain()), 0);  // the rain starts over
    // A repeat at 500 runs the steps again: one more step up, from the perch.
    b().TakeDamage(1);
    EXPECT_NEAR(boss().position().y, at("BossPerch").position().y + 10 * kBossDt, 1e-4);
    // Strikes of 30 go 505 -> 490: never exactly 500.
    start();
    b().boss_HP = 505;
    b().TakeDamage(30);
    EXPECT_EQ(b().boss_HP, 490);
    EXPECT_TRUE(boss().get<Body>().simulated());
}

// Whenever the 25th strike lands, the boss keeps to its perch until the renewed volley
// has reached its cap and `delaydrop` has passed: nothing the first volley left pending
// brings it back early.
TEST_F(BossTest, TheSecondPhaseLastsAtAnyPace) {
    for (float strike : {1.0f, 4.0f, 9.0f, 20.0f}) {
        SCOPED_TRACE(strike);
        seen.clear();
        start();
        b().boss_HP = 520;
        run(strike);
        const std::size_t before = seen.size();
        b().TakeDamage(40);
        ASSERT_EQ(b().boss_HP, 500);
        const float struck = world.time();
        Body& body = boss().get<Body>();
        float back = -1, capped = -1;
        while (world.time() < struck + 6) {
            run(kBossDt);
            if (capped < 0 && seen.size() == before + 2) capped = world.time();
            if (back < 0 && body.simulated()) back = world.time();
        }
        ASSERT_GT(capped, 0) << "the renewed volley never reached its cap";
        // The frame after the cap starts the first routine, which waits delaydrop = 2 s.
        EXPECT_NEAR(back, capped + kBossDt + 2.0f, 2 * kBossDt + 1e-3f)
            << "back in reach " << back - struck << " s after the strike";
        EXPECT_TRUE(boss().get<BoxShape>().enabled());
    }
}

// A fireball that finds no knight to give the template is a line each time, within the
// log's bound on a line that repeats: three of the four, then how many were left out.
TEST_F(BossTest, EveryFireballThatFindsNoKnightIsLogged) {
    start();
    at("Knight").set_active(false);
    run(6.5f);
    rain().RestartSpawning();
    run(1.5f);
    const std::string line = "no active knight to give the fireballs";
    EXPECT_EQ(world.log().count_containing(line), 3u);
    world.log().report_left_out();
    EXPECT_EQ(world.log().count_containing("left out 1 repeat in all of: FireBallSpawnner on 'Boss/Rain': " + line), 1u);
}

// The boss does not announce its second phase; its watcher does, once.
TEST_F(BossTest, TheSecondPhaseIsHeardOnce) {
    start();
    const AudioSystem& audio = impl_of(world).system<AudioSystem>();
    for (int i = 0; i < 24; ++i) b().TakeDamage(40);
    run(1);
    EXPECT_EQ(audio.requests("rise"), 0);
    b().TakeDamage(40);
    run(0.02f);
    EXPECT_EQ(audio.requests("rise"), 1);
    b().TakeDamage(1);
    run(1);
    EXPECT_EQ(audio.requests("rise"), 1);
}

// Beaten once: strikes through its death still cost health and move the bar, but score
// nothing, and start neither another shake (the camera is still once the first is over)
// nor another fade (it only darkens).
TEST_F(BossTest, TheBossIsBeatenOnceAndOneExplosionFollows) {
    start();
    b().boss_HP = 20;
    const Vec3 camera = main_camera(world)->position();
    b().TakeDamage(40);
    EXPECT_EQ(ScoreManager::score, 100);
    EXPECT_TRUE(boss().get<AnimController>().get_bool("Death"));
    float alpha = 0;
    auto watch = [&](float seconds) {
        for (int i = 0; i < static_cast<int>(std::lround(seconds / kBossDt)); ++i) {
            frames(1, kBossDt);
            if (!world.find_path("Fade")) return;
            const float a = at("Fade").get<UiImage>().color.a;
            EXPECT_GE(a, alpha) << "the fade starts over";
            alpha = a;
        }
    };
    watch(0.3f);
    for (int strike = 0; strike < 6; ++strike) {  // six a second through its death
        b().TakeDamage(40);
        watch(1.0f / 6);
    }
    EXPECT_EQ(ScoreManager::score, 100);
    EXPECT_EQ(b().boss_HP, -120);
    EXPECT_FLOAT_EQ(at("Hud/BossBar").get<UiSlider>().value(), 0);  // the bar keeps within its range
    const Vec3 shaken = main_camera(world)->position();
    EXPECT_NE(shaken, camera);
    watch(0.2f);  // 1.5 s after the lethal hit
    EXPECT_EQ(main_camera(world)->position(), shaken);
    // The fade has ended just below opaque, on the first active image: the fade panel.
    EXPECT_GT(alpha, 0.95f);
    EXPECT_LT(alpha, 1.0f);
    const Vec3 stood = boss().position();
    watch(0.6f);  // 2.1 s after the lethal hit
    int explosions = 0;
    for (Object& o : world.objects())
        if (o.template_name() == "Resources" && !o.parent()) {
            ++explosions;
            EXPECT_EQ(o.position(), stood);  // where the boss stood
        }
    EXPECT_EQ(explosions, 1);
    EXPECT_EQ(world.find_path("Boss"), nullptr);
    EXPECT_TRUE(at("WinMenu").active_self());
}

// At 60 Hz the win shake moves the camera once a frame, from the lethal hit on, by a tenth
// of the noise at 5 x the clock, for half a second; then it stands.
TEST_F(BossTest, TheWinShakeIsATenthOfTheNoiseForHalfASecond) {
    start();
    constexpr float dt = 1.0f / 60;
    frames(1, dt);
    b().boss_HP = 20;
    Vec3 want = main_camera(world)->position();
    const float end = world.time() + 0.5f;
    auto nudge = [&](float t) {
        if (!(t < end)) return;
        const float nx = OpenSimplex2S::Noise2(0, static_cast<double>(t * 50.0f * 0.1f), 0);
        const float ny = OpenSimplex2S::Noise2(0, 0, static_cast<double>(t * 50.0f * 0.1f));
        want = want + Vec3{nx * 0.1f, ny * 0.1f, 0};
    };
    nudge(world.time());  // the first, inside the strike
    b().TakeDamage(40);
    for (int i = 0; i < 60; ++i) {
        frames(1, dt);
        nudge(world.time());
        SCOPED_TRACE(i);
        EXPECT_NEAR(main_camera(world)->position().x, want.x, 1e-4);
        EXPECT_NEAR(main_camera(world)->position().y, want.y, 1e-4);
    }
}

// Both endings put the fire out: the shipped level, storm and all, in the thick of its
// rain; nothing falls from then on, so the score and the knight's health the fight left
// stand behind the win menu.
TEST_F(BossTest, TheFireGoesOutWithTheBoss) {
    const std::pair<const char*, std::function<void(Boss&)>> endings[] = {
        {"the lethal hit",
         [](Boss& b) {
             b.boss_HP = 20;
             b.TakeDamage(40);
         }},
        {"BossDeath", [](Boss& b) { b.BossDeath(); }},
    };
    for (const auto& [name, end] : endings) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(load("Boss"));
        ScoreManager::score = 0;
        int falling = 0;
        for (int i = 0; i < 300 && falling == 0; ++i) {  // until something falls
            frames(1, kBossDt);
            falling = 0;
            for (Object& o : world.objects()) falling += o.find<FireBall>() != nullptr;
        }
        ASSERT_GT(falling, 0);
        end(b());
        const int score = ScoreManager::score;
        const float health = at("Knight").get<Player>().playerHealth;
        seen.clear();
        run(0.02f);
        for (Object& o : world.objects()) EXPECT_EQ(o.find<FireBall>(), nullptr) << "still falling";
        EXPECT_TRUE(run(8).empty()) << "a fireball made after the ending";
        EXPECT_TRUE(at("WinMenu").active_self());
        EXPECT_EQ(ScoreManager::score, score);
        EXPECT_EQ(at("Knight").get<Player>().playerHealth, health);
    }
}

// From the lethal hit on there is no pause: one tapped in the frame of the hit is closed,
// and Esc in the fade opens none, so the level goes on to the win menu rather than standing
// still under a screen gone nearly black.
TEST_F(BossTest, NoPauseAfterTheLethalHit) {
    auto esc_after = [&](float seconds) {
        run(seconds);
        input(world).inject(InputEvent::key_press("Escape"));
        frames(1, kBossDt);
        input(world).inject(InputEvent::key_release("Escape"));
        frames(1, kBossDt);
    };
    struct Case {
        const char* when;
        std::function<void()> before, after;  // the lethal hit
        float later;                          // how long after it the pause was tried
    };
    const Case cases[] = {
        {"in the frame of the hit", [&] { at("Hud").get<PauseMenu>().Pause(); }, [] {}, 0},
        {"in the fade", [] {}, [&] { esc_after(0.8f); }, 0.84f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        start();
        b().boss_HP = 20;
        c.before();
        b().TakeDamage(40);
        c.after();
        frames(1, kBossDt);
        EXPECT_FALSE(at("Hud/PausePanel").active_self());
        EXPECT_FALSE(at("Hud/PauseButton").active_self());
        run(2.1f - c.later);
        EXPECT_TRUE(at("WinMenu").active_self());
    }
}

// The win shake at each display rate, a fresh level each (the shake follows the game
// clock): the lethal hit a second in, its wander and where it leaves the camera as at 60 Hz.
TEST(WinShake, ReachesAsFarAtEveryDisplayRate) {
    struct Reach {
        float most = 0;  // the farthest the camera wandered from where it stood
        Vec2 end{};      // where the shake left it, from there
    };
    auto shake = [](float dt) {
        FreshWorld fresh;
        World& w = fresh.world;
        EXPECT_TRUE(w.load_scene_now("Boss"));
        fresh.run(1, dt);
        const Vec3 from = main_camera(w)->position();
        Boss& boss = w.find_path("Boss")->get<Boss>();
        boss.boss_HP = 20;
        boss.TakeDamage(40);
        Reach r;
        for (long i = std::lround(1 / dt); i > 0; --i) {
            r.most = std::max(r.most, (main_camera(w)->position() - from).xy().length());
            w.step_frame(dt);
        }
        r.end = (main_camera(w)->position() - from).xy();
        return r;
    };
    const Reach at60 = shake(1.0f / 60);
    ASSERT_GT(at60.most, 0.3f);
    for (const DisplayRate& rate : kDisplayRates) {
        SCOPED_TRACE(rate.name());
        const Reach r = shake(rate.dt);
        EXPECT_NEAR(r.most, at60.most, 0.05f * at60.most);
        EXPECT_NEAR((r.end - at60.end).length(), 0, 0.05f * at60.end.length());
    }
}

// Under the win menu only its own buttons answer: the touch controls and the pause
// button beneath it (drawn or not) take no finger and no key. It shows over a black
// screen, above the HUD, whose veil covers the level.
TEST_F(BossTest, UnderTheWinMenuOnlyItsOwnButtonsAnswer) {
    start();
    b().boss_HP = 20;
    b().TakeDamage(40);
    run(2.1f);
    ASSERT_TRUE(at("WinMenu").active_self());
    auto tap = [&](const char* path) {
        const UiRect::Box r = at(path).get<UiRect>().compute_box();
        input(world).inject(InputEvent::down(4, r.x + r.w / 2, r.y + r.h / 2));
        input(world).inject(InputEvent::up(4, r.x + r.w / 2, r.y + r.h / 2));
        frames(1, kBossDt);
    };
    const float x = at("Knight").position().x;
    for (const char* path : {"Hud/PauseButton", "Hud/Touch/Attack", "Hud/Touch/Right"}) tap(path);
    input(world).inject(InputEvent::key_press("Escape"));
    input(world).inject(InputEvent::key_press("Right"));
    frames(10, kBossDt);
    EXPECT_FALSE(at("Hud/PausePanel").active_self());
    EXPECT_FALSE(PauseMenu::PauseCheck);
    EXPECT_FLOAT_EQ(at("Knight").position().x, x);
    EXPECT_FALSE(at("Knight").get<AnimController>().get_bool("Attack"));
    // Drawn above the HUD and the fade panel, which is above the HUD too.
    const auto order = [&](const char* path) { return at(path).get<UiRect>().order; };
    EXPECT_GT(order("WinMenu"), order("Fade"));
    EXPECT_GT(order("Fade"), order("Hud"));
    EXPECT_FLOAT_EQ(at("WinMenu").get<UiImage>().color.a, 1);
    input(world).inject(InputEvent::key_press("Return"));
    frames(1, kBossDt);
    input(world).inject(InputEvent::key_release("Return"));
    frames(2, kBossDt);
    EXPECT_EQ(world.scene_name(), "Mainmenu");
}

TEST_F(BossTest, TheWinMenuHoldsTimeWhileTheBossLives) {
    start();
    // The level's pause menu (on the HUD) speaks after the boss, so that pausing stops the clock;
    // without it the boss's own rule shows.
    at("Hud").get<PauseMenu>().set_enabled(false);
    at("WinMenu").set_active(true);
    frames(2, kBossDt);
    EXPECT_FLOAT_EQ(world.time_scale(), 0);
    b().BossDeath();
    EXPECT_FALSE(at("Hud/Touch").active_self());
    frames(2, kBossDt);
    EXPECT_FLOAT_EQ(world.time_scale(), 1);  // gone: nothing holds it any more
}

// The shipped fight, from a recording of the code player (seed 3): it walks up through
// the first volley and the storm, strikes 50 times, the boss rises at 500 while the
// renewed volley falls, comes back down, the 25 last strikes, the explosion and the win
// menu. Re-record it (--scene Boss --autoplay --seed 3 --record) when the level's values
// change.
TEST(BossFight, ARecordedFightPlaysTheWholeLevel) {
    std::string dir = temp_dir("ek_boss");
    // No --frames: the replay ends where the recording did.
    ASSERT_EQ(run_program("--headless --scene Boss --settings " + dir + "/s.json --input " EK_SOURCE_DIR
                          "/tests/data/input/boss_fight.jsonl --dump-events " + dir + "/events"),
              0);
    std::istringstream lines(slurp(dir + "/events"));
    std::string line;
    int strikes = 0, fireballs = 0, explosions = 0;
    bool won = false;
    while (std::getline(lines, line)) {
        auto j = nlohmann::json::parse(line);
        if (j["event"] == "button" && j["name"] == "Attack" && j["kind"] == "press") ++strikes;
        if (j["event"] == "instantiate" && j["template"] == "Fireball") ++fireballs;
        if (j["event"] == "instantiate" && j["template"] == "Resources") ++explosions;
        if (j["event"] == "activate" && j["name"] == "WinMenu") won = true;
        // The one line there is: the death panel's ad looks for a service this run never started.
        if (j["event"] == "log" && j["text"] == "AdService.is_initialised = False") continue;
        EXPECT_NE(j["event"], "log") << line;
    }
    EXPECT_EQ(fireballs, 18);  // none after the lethal hit
    EXPECT_EQ(strikes, 76);  // the 75 that beat it, and one that found nothing
    EXPECT_EQ(explosions, 1);
    EXPECT_TRUE(won);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ek::test
