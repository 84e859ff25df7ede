// The score label, the best score, the pause menu and what else pauses a level (the player
// looking away; the fall, whose panel wins), and the screen kept on while a level is played.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "boss/boss.h"
#include "enemies/active_agent.h"
#include "flow/high_score_manager.h"
#include "flow/pause_menu.h"
#include "flow/score_manager.h"
#include "platform/device.h"
#include "player/player.h"
#include "platform/input.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "support/game_fixture.h"
#include "support/program.h"

namespace ek::test {
namespace {

class FlowTest : public GameTest {
public:
    using GameTest::at;
    using GameTest::frames;
    using GameTest::world;
    void start() {
        ASSERT_TRUE(load("Training"));
        frames(1);
    }
    const std::string& label() { return at("Hud/Score").get<UiText>().text; }
    PauseMenu& menu() { return at("Hud").get<PauseMenu>(); }
    bool touch_shown() {
        for (const char* b : {"Left", "Right", "Attack", "Guard"})
            if (!at(std::string("Hud/Touch/") + b).active_self()) return false;
        return true;
    }
};

TEST_F(FlowTest, TheLabelShowsTheCounterFromTheNextFrame) {
    start();
    EXPECT_EQ(label(), "Score: 0");
    for (int score : {250, -3, 1000000}) {
        ScoreManager::score = score;
        EXPECT_NE(label(), "Score: " + std::to_string(score));
        frames(1);
        EXPECT_EQ(label(), "Score: " + std::to_string(score));
    }
}

TEST_F(FlowTest, TheScoreOutlivesASceneLoad) {
    start();
    ScoreManager::score = 40;
    world.load_scene("Wave");
    frames(2);
    EXPECT_EQ(label(), "Score: 40");
}

TEST_F(FlowTest, TheHighScoreIsReadFromItsKey) {
    struct Case {
        const char* what;
        std::function<void(Settings&)> store;
        const char* key;
        int expected;
    };
    const Case cases[] = {
        {"nothing stored", [](Settings&) {}, "HighScore", 0},
        {"250 stored", [](Settings& s) { s.set_int("HighScore", 250); }, "HighScore", 250},
        {"another key", [](Settings& s) { s.set_int("Best", 9); s.set_int("HighScore", 250); }, "Best", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world.settings().remove("HighScore");
        world.settings().remove("Best");
        c.store(world.settings());
        HighScoreManager::highScore = -1;
        ASSERT_TRUE(load("Training"));
        at("Flow").get<HighScoreManager>().highScoreKey = c.key;
        frames(1);
        EXPECT_EQ(HighScoreManager::highScore, c.expected);
    }
}

// The best score is kept where a game ends: the death panel, the win menu, the main menu
// reached from a level, a restart from the pause panel. A lower score keeps the best.
TEST_F(FlowTest, TheBestScoreIsKeptWhereAGameEnds) {
    struct Case {
        const char* what;
        const char* level;
        std::function<void(FlowTest&)> end;
    };
    const Case cases[] = {
        {"the death panel", "Wave", [](FlowTest& t) { t.at("Hud/DeathPanel").set_active(true); }},
        {"the win menu", "Boss", [](FlowTest& t) { t.at("WinMenu").set_active(true); }},
        {"back to the main menu", "Wave", [](FlowTest& t) { t.world.load_scene("Mainmenu"); }},
        {"a restart from the pause panel", "Boss",
         [](FlowTest& t) {
             const UiRect::Box b = t.at("Hud/PausePanel/Restart").get<UiRect>().compute_box();
             t.menu().Pause();
             t.frames(1);
             input(t.world).inject(InputEvent::down(1, b.x + b.w / 2, b.y + b.h / 2));
             input(t.world).inject(InputEvent::up(1, b.x + b.w / 2, b.y + b.h / 2));
         }},
    };
    for (const Case& c : cases) {
        for (int score : {300, 150}) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(score));
            world.settings().set_int("HighScore", 200);
            ASSERT_TRUE(load(c.level));
            frames(1);
            ScoreManager::score = score;
            frames(1);
            EXPECT_EQ(world.settings().get_int("HighScore", 0), 200);  // the game goes on
            c.end(*this);
            frames(2);
            EXPECT_EQ(world.settings().get_int("HighScore", 0), std::max(score, 200));
        }
    }
}

// The win menu's "Play again" tapped in the first frame a player can (the one after the
// menu came up) starts from 0 only once the best is kept.
TEST_F(FlowTest, PlayAgainAtOnceKeepsTheBest) {
    world.settings().set_int("HighScore", 200);
    ASSERT_TRUE(load("Boss"));
    frames(1);
    ScoreManager::score = 260;
    Boss& boss = at("Boss").get<Boss>();
    boss.boss_HP = 20;
    boss.TakeDamage(40);  // 360 now
    for (int i = 0; i < 300 && !at("WinMenu").active_self(); ++i) frames(1);
    ASSERT_TRUE(at("WinMenu").active_self());
    const UiRect::Box b = at("WinMenu/Panel/Restart").get<UiRect>().compute_box();
    input(world).inject(InputEvent::down(1, b.x + b.w / 2, b.y + b.h / 2));
    input(world).inject(InputEvent::up(1, b.x + b.w / 2, b.y + b.h / 2));
    frames(2);
    ASSERT_EQ(world.scene_name(), "Wave");
    EXPECT_EQ(ScoreManager::score, 0);
    EXPECT_EQ(world.settings().get_int("HighScore", 0), 360);
}

// The best outlives the program: a won game, then the next run's menu.
TEST(HighScoreRun, TheBestOfOneRunIsTheNextRunsBest) {
    const std::string dir = temp_dir("ek_best");
    ASSERT_FALSE(dir.empty());
    const std::string settings = " --settings " + dir + "/settings.json";
    ASSERT_EQ(run_program("--headless --autoplay --scene Boss --seed 3" + settings), 0);
    const int best = nlohmann::json::parse(slurp(dir + "/settings.json"))["values"]["HighScore"]["int"].get<int>();
    EXPECT_GT(best, 100);  // the boss alone is worth 100
    ASSERT_EQ(run_program("--headless --frames 2 --dump-state " + dir + "/state.json" + settings), 0);
    const auto state = nlohmann::json::parse(slurp(dir + "/state.json"));
    EXPECT_EQ(state["scene"], "Mainmenu");
    EXPECT_EQ(state["statics"]["HighScoreManager.highScore"], best);
    std::filesystem::remove_all(dir);
}

TEST_F(FlowTest, PauseTakesEffectAtTheMenusNextStep) {
    start();
    menu().Pause();
    EXPECT_TRUE(at("Hud/PausePanel").active_self());
    EXPECT_FALSE(touch_shown());
    EXPECT_FALSE(PauseMenu::PauseCheck);
    EXPECT_FLOAT_EQ(world.time_scale(), 1);
    frames(1);
    EXPECT_TRUE(PauseMenu::PauseCheck);
    EXPECT_FLOAT_EQ(world.time_scale(), 0);
    float clock = world.time();
    frames(10);
    EXPECT_FLOAT_EQ(world.time(), clock);  // game time stands still
    at("Hud/Touch/Guard").set_active(false);
    menu().resume();
    EXPECT_TRUE(touch_shown());  // also the one hidden before
    frames(1);
    EXPECT_FALSE(PauseMenu::PauseCheck);
    frames(1);  // the frame the menu resumed in was still a still one
    EXPECT_GT(world.time(), clock);
}

TEST_F(FlowTest, ThePanelIsThePausedState) {
    start();
    at("Hud/PausePanel").set_active(true);  // shown by any means
    frames(1);
    EXPECT_TRUE(PauseMenu::PauseCheck);
    // The flag and the time scale carry into the next scene until its menu runs.
    world.load_scene("Wave");
    frames(1);
    EXPECT_TRUE(PauseMenu::PauseCheck);
    EXPECT_FLOAT_EQ(world.time_scale(), 0);
    frames(1);
    EXPECT_FALSE(PauseMenu::PauseCheck);
    EXPECT_FLOAT_EQ(world.time_scale(), 1);
}

// The panel's own flag is the paused state, whatever its parents' state.
TEST_F(FlowTest, ThePanelsOwnFlagPausesUnderAHiddenParent) {
    start();
    Object& hidden = world.create_object("Hidden");
    hidden.set_active(false);
    Object& panel = at("Hud/PausePanel");
    panel.set_parent(&hidden);
    panel.set_active(true);
    frames(1);
    EXPECT_FALSE(panel.active());
    EXPECT_TRUE(PauseMenu::PauseCheck);
}

// Escape pauses; Return, or Escape again, resumes: one key a press, whichever panel is up.
TEST_F(FlowTest, TheEscapeKeyAndTheResumeButtonPauseAndResume) {
    start();
    auto tap = [&](const char* key) {
        input(world).inject(InputEvent::key_press(key));
        frames(1);
        input(world).inject(InputEvent::key_release(key));
        frames(2);
    };
    const std::pair<const char*, bool> presses[] = {{"Escape", true}, {"Return", false}, {"Escape", true},
                                                    {"Escape", false}, {"Escape", true}};
    for (const auto& [key, paused] : presses) {
        tap(key);
        EXPECT_EQ(PauseMenu::PauseCheck, paused) << key;
        EXPECT_FLOAT_EQ(world.time_scale(), paused ? 0 : 1) << key;
    }
}

// Looking away (a hidden page, a locked phone) pauses as the pause button would, where it
// could be pressed, and the game stays paused until the player resumes it.
TEST_F(FlowTest, AFocusLossPausesWhereThePauseButtonCould) {
    struct Case {
        const char* what;
        std::function<void(FlowTest&)> before;
        bool paused;
    };
    const Case cases[] = {
        {"in play", [](FlowTest&) {}, true},
        {"paused already", [](FlowTest& t) { t.menu().Pause(); }, true},
        {"over the death panel", [](FlowTest& t) { t.at("Knight").get<Player>().TakeDamage(1000); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        c.before(*this);
        frames(1);
        input(world).inject(InputEvent::focus_lost());
        frames(2);
        EXPECT_EQ(at("Hud/PausePanel").active_self(), c.paused);
        EXPECT_EQ(PauseMenu::PauseCheck, c.paused);
        if (c.paused) {
            EXPECT_FLOAT_EQ(world.time_scale(), 0);
            EXPECT_FALSE(touch_shown());
        }
    }
    frames(30);  // the page is shown again: nothing resumes by itself
    EXPECT_FALSE(at("Hud/PausePanel").active_self());  // the last case: dead, not paused
    start();
    input(world).inject(InputEvent::focus_lost());
    frames(30);
    EXPECT_TRUE(PauseMenu::PauseCheck);
    input(world).inject(InputEvent::key_press("Return"));
    input(world).inject(InputEvent::key_release("Return"));
    frames(2);
    EXPECT_FALSE(PauseMenu::PauseCheck);
    EXPECT_TRUE(touch_shown());
}

// A pause tapped in the frame of the lethal blow (the tap first, the blow in the same
// frame's physics) leaves the death panel alone, not the pause panel over it.
TEST_F(FlowTest, APauseInTheFrameOfTheFallGivesWayToTheDeathPanel) {
    ASSERT_TRUE(load("Wave"));
    at("Spawner").get<ActiveAgent>().set_enabled(false);
    frames(1);
    Player& knight = at("Knight").get<Player>();
    knight.playerHealth = 1;
    const UiRect::Box b = at("Hud/PauseButton").get<UiRect>().compute_box();
    input(world).inject(InputEvent::down(1, b.x + b.w / 2, b.y + b.h / 2));
    input(world).inject(InputEvent::up(1, b.x + b.w / 2, b.y + b.h / 2));
    world.instantiate(*at("Spawner").get<ActiveAgent>().enemyPrefab, at("Knight").position());  // touching him
    frames(1, 0.02f);
    ASSERT_TRUE(knight.fallen());
    EXPECT_TRUE(at("Hud/DeathPanel").active_self());
    EXPECT_FALSE(at("Hud/PausePanel").active_self());
    frames(1);
    EXPECT_FALSE(PauseMenu::PauseCheck);
}

// A level being played keeps the screen on; paused, dead, looked away from or on a menu,
// it may sleep.
TEST_F(FlowTest, TheScreenStaysOnWhileALevelIsPlayed) {
    start();
    frames(1);
    EXPECT_TRUE(screen_kept_awake(world));
    menu().Pause();
    frames(2);
    EXPECT_FALSE(screen_kept_awake(world));
    menu().resume();
    frames(2);
    EXPECT_TRUE(screen_kept_awake(world));
    input(world).inject(InputEvent::focus_lost());
    frames(1);
    EXPECT_FALSE(screen_kept_awake(world));  // paused now, and so it stays
    frames(2);
    EXPECT_FALSE(screen_kept_awake(world));
    menu().resume();
    frames(2);
    EXPECT_TRUE(screen_kept_awake(world));
    at("Knight").get<Player>().TakeDamage(1000);
    frames(3);
    EXPECT_FALSE(screen_kept_awake(world));
    ASSERT_TRUE(load("Mainmenu"));
    frames(2);
    EXPECT_FALSE(screen_kept_awake(world));
}

}  // namespace
}  // namespace ek::test
