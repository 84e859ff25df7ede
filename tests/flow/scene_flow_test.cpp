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
#include "platform/physics.h"
#include "platform/settings.h"
#include "player/player.h"
#include "support/game_fixture.h"

namespace ek::test {
namespace {

constexpr float kFlowDt = 0.02f;

class SceneFlowTest : public GameTest {
protected:
    void start(const char* scene) {
        ASSERT_TRUE(load(scene));
        if (Object* s = world.find_path("Spawner")) s->get<ActiveAgent>().set_enabled(false);
        frames(1, kFlowDt);
    }
    float stored(const char* key) { return world.settings().get_float(key, -1); }
};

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
        if (Object* k = world.find_path("Knight"))
            if (auto p = k->find<Player>()) p->set_enabled(false);  // it would write them back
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
    decoy.add<Body>().gravityScale = 0;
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
    door.add<BoxShape>().isTrigger = true;
    door.add<warpdoor>();
    door.set_active(true);
    frames(5, kFlowDt);
    EXPECT_EQ(world.scene_name(), "Boss");
    EXPECT_EQ(world.log().count_containing("no scene at position 3 of the build order (3 scenes)"), 1u);
}

TEST_F(SceneFlowTest, ALoadWhilePausedKeepsTheClockStoppedAndTheFlagSet) {
    start("Wave");
    at("Hud").get<PauseMenu>().Pause();
    frames(1, kFlowDt);
    at("Hud").get<ExitGame>().MainMenu();
    frames(3, kFlowDt);
    EXPECT_EQ(world.scene_name(), "Mainmenu");
    EXPECT_FLOAT_EQ(world.time_scale(), 0);  // the menu has no pause menu to set it back
    EXPECT_TRUE(PauseMenu::PauseCheck);
    at("Menu").get<StartGame>().OnClickstart();
    frames(2, kFlowDt);
    EXPECT_EQ(world.scene_name(), "Wave");
    EXPECT_FALSE(PauseMenu::PauseCheck);  // the level's pause menu has run
    EXPECT_FLOAT_EQ(world.time_scale(), 1);
}

}  // namespace
}  // namespace ek::test
