// Moving between scenes: start, restart, back to the menu, try again, and the door.
#include <gtest/gtest.h>

#include "enemies/active_agent.h"
#include "enemies/enemy_behavior.h"
#include "flow/exit_game.h"
#include "flow/pause_menu.h"
#include "flow/reset.h"
#include "flow/restart.h"
#include "flow/score_manager.h"
#include "flow/start_game.h"
#include "flow/warpdoor.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "player/player.h"
#include "engine/data/reload.h"
#include "flow/open_scene.h"
#include "support/data_copy.h"

namespace ek::test {
namespace {

constexpr float kFlowDt = 0.02f;

class SceneFlowTest : public DataCopyTest {
public:
    using GameTest::at;
    using GameTest::frames;
    void start(const char* scene) {
        ASSERT_TRUE(load(scene));
        if (Ref<Object> s = world.find_path("Spawner")) s->get<ActiveAgent>().set_enabled(false);
        frames(1, kFlowDt);
    }
    float stored(const char* key) { return world.settings().get_float(key, -1); }
    // A finger's tap on a shown button, in the input phase of the next frame, as a player's.
    void click(const std::string& path) {
        const UiRect::Box b = at(path).get<UiRect>().compute_box();
        input(world).inject(InputEvent::down(3, b.x + b.w / 2, b.y + b.h / 2));
        input(world).inject(InputEvent::up(3, b.x + b.w / 2, b.y + b.h / 2));
    }
    Player& knight() { return at("Knight").get<Player>(); }
};

// Whenever a fresh game is asked for, the new knight has 100: the old one, saving its
// health in the same frame, must not write over what the button stored.
TEST_F(SceneFlowTest, ARestartGivesAKnightAtFullHealthWhenEverItIsPressed) {
    struct Case {
        const char* what;
        const char* button;
        std::function<void(SceneFlowTest&)> before;
    };
    const Case cases[] = {
        {"from the pause panel at 37", "Hud/PausePanel/Restart",
         [](SceneFlowTest& t) {
             t.knight().TakeDamage(63);
             t.click("Hud/PauseButton");
             t.frames(2, kFlowDt);
         }},
        {"5 frames after a lethal hit", "Hud/DeathPanel/Restart",
         [](SceneFlowTest& t) {
             t.knight().TakeDamage(110);
             t.frames(5, kFlowDt);
             ASSERT_TRUE(t.at("Knight").active());
         }},
        {"once the fallen knight is gone", "Hud/DeathPanel/Restart",
         [](SceneFlowTest& t) {
             t.knight().TakeDamage(110);
             t.frames(150, kFlowDt);
             ASSERT_FALSE(t.at("Knight").active());
         }},
    };
    for (const char* level : {"Wave", "Boss"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(level) + ", " + c.what);
            start(level);
            c.before(*this);
            ScoreManager::score = 40;
            click(c.button);
            frames(2, kFlowDt);
            ASSERT_EQ(world.scene_name(), "Wave");
            EXPECT_FLOAT_EQ(knight().playerHealth, 100);
            EXPECT_FLOAT_EQ(stored("PlayerHealth"), 100);
            EXPECT_FLOAT_EQ(at("Hud/HealthBar").get<UiSlider>().value(), 100);
            EXPECT_EQ(ScoreManager::score, 0);
        }
    }
    // "Play again" under the win menu.
    start("Boss");
    knight().TakeDamage(51);
    frames(1, kFlowDt);
    at("WinMenu").set_active(true);
    frames(1, kFlowDt);
    click("WinMenu/Panel/Restart");
    frames(2, kFlowDt);
    ASSERT_EQ(world.scene_name(), "Wave");
    EXPECT_FLOAT_EQ(knight().playerHealth, 100);
}

// The death panel's first choice brings the knight back at full health, in the level he
// fell in, with the score that level began with.
TEST_F(SceneFlowTest, TryAgainStartsThisLevelAgainAtFullHealthWithItsStartingScore) {
    for (const char* level : {"Wave", "Boss"}) {
        SCOPED_TRACE(level);
        ScoreManager::score = 120;
        start(level);
        ScoreManager::score = 175;  // earned in the failed try
        knight().TakeDamage(130);
        frames(3, kFlowDt);
        ASSERT_TRUE(at("Hud/DeathPanel").active());
        click("Hud/DeathPanel/TryAgain");
        frames(2, kFlowDt);
        ASSERT_EQ(world.scene_name(), level);
        EXPECT_FLOAT_EQ(knight().playerHealth, 100);
        EXPECT_EQ(ScoreManager::score, 120);
        // He lives: a hit now hurts without killing.
        knight().TakeDamage(10);
        frames(1, kFlowDt);
        EXPECT_FALSE(at("Hud/DeathPanel").active_self());
    }
}

TEST_F(SceneFlowTest, EachOperationSetsTheScoreTheKeysAndTheNextScene) {
    struct Case {
        const char* what;
        const char* from;
        std::function<void(World&)> press;
        int score;
        float health, slider;
        const char* loads;
    };
    auto hud = [](World& w) -> Object& { return *w.find_path("Hud"); };
    const Case cases[] = {
        {"start, from the menu", "Mainmenu", [](World& w) { w.find_path("Menu")->get<StartGame>().OnClickstart(); }, 0, 100, 100, "Wave"},
        {"restart", "Boss", [&](World& w) { hud(w).get<Restart>().RestartGame(); }, 0, 100, 100, "Wave"},
        {"back to the menu", "Boss", [&](World& w) { hud(w).get<ExitGame>().MainMenu(); }, 40, -5, 0, "Mainmenu"},
        {"try again", "Boss", [&](World& w) { hud(w).get<Reset>().Check(); }, 40, -5, 0, "Boss"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(c.from);
        ScoreManager::score = 40;
        // What a knight that died leaves in the store.
        world.settings().set_float("PlayerHealth", -5);
        world.settings().set_float("HealthSlider", 0);
        c.press(world);
        EXPECT_EQ(ScoreManager::score, c.score);
        EXPECT_FLOAT_EQ(stored("PlayerHealth"), c.health);  // written before the load is asked for
        EXPECT_FLOAT_EQ(stored("HealthSlider"), c.slider);
        frames(1, kFlowDt);
        EXPECT_EQ(world.scene_name(), c.loads);
    }
}

TEST_F(SceneFlowTest, TheDoorTakesTheKnightOnAndNobodyElse) {
    start("Wave");
    Object& door = at("ExitDoor");
    door.set_active(true);
    Object& soldier = world.instantiate(*at("Spawner").get<ActiveAgent>().enemyPrefab, door.position());
    soldier.get<Enemy_Behavior>().player = nullptr;
    Object& arrow = world.instantiate(*at("Spawner").get<ActiveAgent>().arrowPrefab, door.position() + Vec3{0, 1});
    arrow.get<Body>().set_simulated(false);
    // Tagged "Player" but no knight: the door wants the Player behaviour too.
    Object& decoy = world.create_object("Decoy", door.position());
    decoy.set_active(false);
    decoy.set_tag("Player");
    decoy.add<Body>().gravity_scale = 0;
    decoy.add<BoxShape>().size = {0.6f, 1.8f};
    decoy.set_active(true);
    frames(5, kFlowDt);
    ASSERT_EQ(world.scene_name(), "Wave");
    world.destroy(decoy);
    at("Knight").set_position(door.position());
    frames(2, kFlowDt);
    EXPECT_EQ(world.scene_name(), "Boss");
}

TEST_F(SceneFlowTest, ADoorWithNowhereToGoLogsOnceAndTheSceneStays) {
    start("Boss");
    Object& door = world.create_object("Door", at("Knight").position());
    door.set_active(false);
    door.add<BoxShape>().is_trigger = true;
    door.add<warpdoor>();
    door.set_active(true);
    frames(5, kFlowDt);
    EXPECT_EQ(world.scene_name(), "Boss");
    EXPECT_EQ(world.log().count_containing("no scene at position 3 of the build order (3 scenes)"), 1u);
}

// A copy of the wave level kept outside the build order, reached by name from a menu
// button: trying again stays in it, its door goes where it says, and the build order,
// saved again, gives it a place.
TEST_F(SceneFlowTest, ALevelOfOnesOwnWorksWhole) {
    write("scenes/WaveHard.json", read("scenes/Wave.json"));
    auto open = [&](const char* scene) {
        Object& button = world.create_object("Open");
        button.add<OpenScene>().scene = scene;
        button.get<OpenScene>().Open();
        frames(1, kFlowDt);
        if (Ref<Object> s = world.find_path("Spawner")) s->get<ActiveAgent>().set_enabled(false);
        frames(1, kFlowDt);
    };
    auto through_the_door = [&] {
        at("ExitDoor").set_active(true);
        at("Knight").set_position(at("ExitDoor").position());
        frames(2, kFlowDt);
    };
    start("Mainmenu");
    open("WaveHard");
    ASSERT_EQ(world.scene_name(), "WaveHard");
    EXPECT_EQ(world.active_scene_index(), -1);
    knight().TakeDamage(130);
    frames(3, kFlowDt);
    click("Hud/DeathPanel/TryAgain");
    frames(2, kFlowDt);
    EXPECT_EQ(world.scene_name(), "WaveHard");
    EXPECT_FLOAT_EQ(knight().playerHealth, 100);
    at("Hud").get<Reset>().Check();
    frames(1, kFlowDt);
    EXPECT_EQ(world.scene_name(), "WaveHard");
    // Outside the order, a door that names no scene goes to the order's first.
    through_the_door();
    EXPECT_EQ(world.scene_name(), "Mainmenu");

    write("build_order.json", R"({"scenes": ["Mainmenu", "Wave", "WaveHard", "Boss"]})");
    ASSERT_TRUE(reload_data_file(world, "build_order.json").ok);
    open("WaveHard");
    EXPECT_EQ(world.active_scene_index(), 2);
    through_the_door();
    EXPECT_EQ(world.scene_name(), "Boss");

    edit("scenes/WaveHard.json", R"({"type": "warpdoor"})", R"({"type": "warpdoor", "scene": "Training"})");
    open("WaveHard");
    through_the_door();
    EXPECT_EQ(world.scene_name(), "Training");
    expect_no_errors();
}

TEST_F(SceneFlowTest, ABuildOrderWithAFaultKeepsTheOldOne) {
    start("Wave");
    write("build_order.json", R"({"scenes": ["Mainmenu", "Wave", "Bosss"]})");
    const ReloadResult r = reload_data_file(world, "build_order.json");
    EXPECT_FALSE(r.ok);
    ASSERT_FALSE(r.errors.empty());
    EXPECT_NE(r.errors.front().find("scenes: item 2: no scene 'Bosss' (did you mean 'Boss'?)"), std::string::npos)
        << r.errors.front();
    EXPECT_EQ(world.build_order(), (std::vector<std::string>{"Mainmenu", "Wave", "Boss"}));
    EXPECT_EQ(world.active_scene_index(), 1);
}

TEST_F(SceneFlowTest, ALoadWhilePausedKeepsTheClockStoppedAndTheFlagSet) {
    start("Wave");
    at("Hud").get<PauseMenu>().Pause();
    frames(1, kFlowDt);
    at("Hud").get<ExitGame>().MainMenu();
    frames(1, kFlowDt);
    EXPECT_EQ(world.scene_name(), "Mainmenu");
    EXPECT_FLOAT_EQ(world.time_scale(), 0);  // the load itself changes neither
    EXPECT_TRUE(PauseMenu::PauseCheck);
    frames(2, kFlowDt);
    EXPECT_FLOAT_EQ(world.time_scale(), 1);  // the menu's clock runs
    EXPECT_TRUE(PauseMenu::PauseCheck);      // only a level's pause menu clears it
    at("Menu").get<StartGame>().OnClickstart();
    frames(2, kFlowDt);
    EXPECT_EQ(world.scene_name(), "Wave");
    EXPECT_FALSE(PauseMenu::PauseCheck);  // the level's pause menu has run
    EXPECT_FLOAT_EQ(world.time_scale(), 1);
}

}  // namespace
}  // namespace ek::test
