// The death panel's second chance: an ad watched to its end, or a rise banked in the menu,
// brings the fallen knight back where he fell, once a level, with the score he had.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "ads/rise_again.h"
#include "enemies/active_agent.h"
#include "enemies/enemy_behavior.h"
#include "engine/ad_service/simulated_ads.h"
#include "flow/score_manager.h"
#include "game/wave_member.h"
#include "platform/animator.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "player/player.h"
#include "support/game_fixture.h"

namespace ek::test {
namespace {

class RiseAgainTest : public GameTest {
protected:
    // A level reached from the menu, whose start readies the ad service.
    void level(const char* name, AdsMode mode = AdsMode::ok) {
        simulated_ads(world).set_latency(0.3);
        simulated_ads(world).set_mode(mode);
        ASSERT_TRUE(load("Mainmenu"));
        frames(30);
        world.load_scene(name);
        frames(1);
        if (Ref<Object> s = world.find_path("Spawner")) s->get<ActiveAgent>().set_enabled(false);
        frames(90);  // the level's ad is loaded by now
    }
    Player& knight() { return at("Knight").get<Player>(); }
    bool shown(const char* path) { return at(path).active(); }
    void tap(float x, float y) {
        input(world).inject(InputEvent::down(1, x, y));
        frames(1);
        input(world).inject(InputEvent::up(1, x, y));
        frames(1);
    }
    void tap(const char* path) {
        const UiRect::Box b = at(path).get<UiRect>().compute_box();
        tap(b.x + b.w / 2, b.y + b.h / 2);
    }
    void tap(SimulatedAds::Box b) { tap(b.x + b.w / 2, b.y + b.h / 2); }
    // (The overlay's own buttons are the menu's tests': here the ad ends as the player
    // closes it at its end.)
    void watch_to_the_end() {
        tap("Hud/DeathPanel/Rise");
        ASSERT_TRUE(simulated_ads(world).overlay_up());
        simulated_ads(world).end_show(AdCompletion::completed);
        for (int i = 0; i < 60 && knight().fallen(); ++i) frames(1);  // the service's answer comes a moment later
    }
    // Falls at x, and lies there until his death has played out.
    void fall_at(float x) {
        at("Knight").set_position({x, 0});
        frames(5);
        knight().TakeDamage(500);
        frames(100);
    }
};

// In both levels: he stands up where he fell, at full health and his own colour, his HUD
// back (the boss's bar too) and the score as it was; the offer is gone for this level.
TEST_F(RiseAgainTest, AWatchedAdRaisesTheKnightWhereHeFell) {
    for (const char* name : {"Wave", "Boss"}) {
        SCOPED_TRACE(name);
        ScoreManager::score = 20;
        level(name);
        ScoreManager::score = 57;
        const float x = name == std::string("Wave") ? 3.0f : 12.0f;
        fall_at(x);
        EXPECT_EQ(ScoreManager::score, 57) << "the fireballs behind the panel were not dodged";
        ASSERT_FALSE(at("Knight").active()) << "gone once his death played out";
        ASSERT_TRUE(shown("Hud/DeathPanel/Rise"));
        EXPECT_FALSE(shown("Hud/DeathPanel/RiseBanked"));
        EXPECT_TRUE(at("Hud/DeathPanel/Rise").get<UiButton>().interactable);
        if (world.find_path("Hud/BossBar")) {
            EXPECT_FALSE(shown("Hud/BossBar"));
        }
        watch_to_the_end();
        ASSERT_TRUE(at("Knight").active());
        EXPECT_FALSE(knight().fallen());
        EXPECT_FLOAT_EQ(knight().playerHealth, 100);
        EXPECT_FLOAT_EQ(at("Hud/HealthBar").get<UiSlider>().value(), 100);
        EXPECT_NE(at("Knight").get<Sprite>().color, (Color{1, 0, 0, 1}));
        EXPECT_NEAR(at("Knight").position().x, x, 0.01f);  // where he fell, not where the drift took him
        EXPECT_FALSE(at("Knight").get<AnimController>().get_bool("Death"));
        EXPECT_FALSE(shown("Hud/DeathPanel"));
        for (const char* hud : {"Hud/Touch", "Hud/PauseButton", "Hud/HealthBar", "Hud/Score"}) EXPECT_TRUE(shown(hud)) << hud;
        if (world.find_path("Hud/BossBar")) {
            EXPECT_TRUE(shown("Hud/BossBar"));
        }
        EXPECT_GE(ScoreManager::score, 57) << "kept, not the level's first (a fireball dodged now counts)";
        frames(30);
        EXPECT_NE(at("Knight").get<AnimController>().current_state_name(), "Death");
        knight().TakeDamage(30);  // he lives on
        frames(2);
        EXPECT_FALSE(shown("Hud/DeathPanel"));
        // Once a level: the next fall offers only what it always did.
        knight().TakeDamage(500);
        frames(2);
        ASSERT_TRUE(shown("Hud/DeathPanel"));
        EXPECT_FALSE(shown("Hud/DeathPanel/Rise"));
        EXPECT_FALSE(shown("Hud/DeathPanel/RiseBanked"));
        EXPECT_TRUE(shown("Hud/DeathPanel/TryAgain"));
    }
}

// The ad's own ways of failing: a skipped ad raises no one and the offer lights again with
// the next ad; an ad that cannot load or be shown, or a service that never started, leaves
// him where he lies.
TEST_F(RiseAgainTest, AnAdNotWatchedToItsEndRaisesNoOne) {
    struct Case {
        const char* what;
        AdsMode mode;
        bool lit;  // the offer can be pressed
    };
    // The service, once started, stays so: the case without one comes first.
    const Case cases[] = {{"no service", AdsMode::no_init, false},
                          {"skipped", AdsMode::skip, true},
                          {"failed to show", AdsMode::show_fail, true},
                          {"no ad to load", AdsMode::load_fail, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        level("Wave", c.mode);
        fall_at(0);
        const UiButton& offer = at("Hud/DeathPanel/Rise").get<UiButton>();
        ASSERT_TRUE(shown("Hud/DeathPanel/Rise"));
        EXPECT_EQ(offer.interactable, c.lit);
        tap("Hud/DeathPanel/Rise");
        frames(60);
        EXPECT_TRUE(knight().fallen());
        EXPECT_TRUE(shown("Hud/DeathPanel"));
        EXPECT_EQ(offer.interactable, c.lit) << "and the next ad is there to try";
    }
}

// A rise banked by an ad in the menu is offered instead of an ad, spent with one tap.
TEST_F(RiseAgainTest, ARiseBankedInTheMenuIsSpentWithATap) {
    world.settings().set_int("Rises", 1);
    level("Wave");
    fall_at(-2);
    ASSERT_TRUE(shown("Hud/DeathPanel/RiseBanked"));
    EXPECT_FALSE(shown("Hud/DeathPanel/Rise"));
    tap("Hud/DeathPanel/RiseBanked");
    EXPECT_FALSE(knight().fallen());
    EXPECT_EQ(world.settings().get_int("Rises", 0), 0);
    EXPECT_FALSE(shown("Hud/DeathPanel/RiseBanked"));
    // Nothing banked, nothing spent: the method does nothing then.
    knight().TakeDamage(500);
    frames(2);
    at("Hud").get<RiseAgain>().RiseBanked();
    EXPECT_TRUE(knight().fallen());
}

// A soldier sent while he was down was given no knight; once he rises it comes for him.
TEST_F(RiseAgainTest, SoldiersSentWhileHeWasDownHuntHimWhenHeRises) {
    level("Wave");
    fall_at(-4);
    Object& soldier = world.instantiate(*at("Spawner").get<ActiveAgent>().enemyPrefab, {6, 0});
    ASSERT_FALSE(world.find_with_tag("Player"));  // what the spawner would have handed it
    soldier.get<WaveMember>().enlist({"WaveSpawner", world.find_with_tag("Player"), 0, 0});
    frames(30);
    const float x = soldier.position().x;
    EXPECT_FLOAT_EQ(x, 6) << "no one to run at";
    watch_to_the_end();
    frames(30);
    EXPECT_LT(soldier.position().x, x - 1);
    EXPECT_EQ(soldier.get<Enemy_Behavior>().player.get(), &at("Knight"));
}

}  // namespace
}  // namespace ek::test
