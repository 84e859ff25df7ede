// A hit on each of the game's fighters that has lost its animation: the flinch throws, so
// what a fighter does before its flinch shows in its health.
#include <gtest/gtest.h>

#include <functional>

#include "boss/boss.h"
#include "enemies/active_agent.h"
#include "enemies/enemy.h"
#include "platform/ref.h"
#include "player/player.h"
#include "support/game_fixture.h"

namespace ek::test {
namespace {

class HitsTest : public GameTest {
protected:
    // Empties the behaviour's own animation, as a fighter built without one has it.
    static void drop_animation(Component& fighter) {
        static_cast<RefBase*>(fighter.type().field("anim")->access(fighter))->set_handled(nullptr);
    }
};

TEST_F(HitsTest, WithoutAnAnimationAHitStopsAtTheFlinch) {
    struct Case {
        const char* fighter;
        const char* scene;
        // Makes the fighter, takes its animation away, hits it and answers its health.
        std::function<float()> hit;
        float health;
    };
    const Case cases[] = {
        {"the knight, who loses the health first", "Wave",
         [this] {
             Player& p = at("Knight").get<Player>();
             p.playerHealth = 100;
             drop_animation(p);
             EXPECT_THROW(p.TakeDamage(30), BrokenRef);
             return p.playerHealth;
         },
         70},
        {"a soldier, who loses half the damage first", "Wave",
         [this] {
             Object& s = world.instantiate(*at("Spawner").get<ActiveAgent>().enemyPrefab, {4, 0});
             Enemy& e = s.get<Enemy>();
             e.Health = 100;
             drop_animation(e);
             EXPECT_THROW(e.TakeDamage(40), BrokenRef);
             return e.Health;
         },
         80},
        {"the boss, who flinches first", "Boss",
         [this] {
             Boss& b = at("Boss").get<Boss>();
             b.boss_HP = 1000;
             drop_animation(b);
             EXPECT_THROW(b.TakeDamage(40), BrokenRef);
             return static_cast<float>(b.boss_HP);
         },
         1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fighter);
        ASSERT_TRUE(load(c.scene));
        frames(1);
        EXPECT_FLOAT_EQ(c.hit(), c.health);
    }
}

}  // namespace
}  // namespace ek::test
