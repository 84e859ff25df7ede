// The sword and the guard.
#include <gtest/gtest.h>

#include "enemies/active_agent.h"
#include "enemies/enemy.h"
#include "platform/animator.h"
#include "platform/graphics.h"
#include "platform/physics.h"
#include "player/attack.h"
#include "player/guard.h"
#include "support/game_fixture.h"

namespace ek::test {
namespace {

// At this step the ten frames between two presses last 0.2 s, and 500 frames bring the game clock
// to 10 s.
constexpr float kAttackDt = 0.02f;

// A target made in code: a static body's box on a layer, with Enemy or not.
class AttackTest : public GameTest {
protected:
    // The spawner component is switched off before the first frame, so it sends no soldiers of its
    // own into a test. A constructor cannot use ASSERT_TRUE, so a failed load is only recorded
    // here.
    AttackTest() {
        EXPECT_TRUE(load("Wave"));
        at("Spawner").get<ActiveAgent>().set_enabled(false);
        frames(1, kAttackDt);
    }
    Object& knight() { return at("Knight"); }
    Attack& sword() { return knight().get<Attack>(); }
    Object& target(Vec2 p, const char* tag, int layer, int boxes = 1, bool with_enemy = true) {
        Object& o = world.create_object("Target", p);
        // The object stays inactive until its components and the spawn reference are in place, so
        // activation meets a finished target.
        o.set_active(false);
        o.set_tag(tag);
        o.set_layer(layer);
        o.add<Body>().body_type = BodyType::static_;
        // Several boxes are separate colliders on one object, sharing a single Enemy and its
        // health.
        for (int i = 0; i < boxes; ++i) o.add<BoxShape>().size = {0.2f, 0.2f};
        if (with_enemy) {
            o.add<Sprite>();
            o.add<AnimController>().controller = "soldier";
            auto& e = o.add<Enemy>();
            *static_cast<Ref<ActiveAgent>*>(e.type().field("spawn")->access(e)) = &at("Spawner").get<ActiveAgent>();
        }
        o.set_active(true);
        return o;
    }
    Vec2 strike_centre() { return sword().attackPoint->position().xy(); }
};

// Layer indices, not masks: a LayerMask needs them shifted, as in 1u << kEnemy.
constexpr int kEnemy = 3, kGround = 1;

TEST_F(AttackTest, AStrikeHitsWhatIsInTheCircleOnItsLayers) {
    struct Case {
        const char* what;
        float dx;  // from the strike centre; the box reaches 0.1 further
        int layer, boxes;
        float health;
    };
    // The reach the cases expect of a strike. A box 0.999 away has its near side at 0.899 and is
    // hit; at 1.01 the near side is at 0.91 and it is missed.
    const float r = 0.9f;
    // A target starts at 100 and each hit takes 20, so two colliders leave 60.
    const Case cases[] = {
        {"inside", 0.3f, kEnemy, 1, 80},
        {"just touching the edge", r + 0.099f, kEnemy, 1, 80},
        {"just beyond", r + 0.11f, kEnemy, 1, 100},
        {"another layer", 0.3f, kGround, 1, 100},
        {"two colliders: struck twice", 0.3f, kEnemy, 2, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Object& t = target(strike_centre() + Vec2{c.dx, 0}, "Enemy", c.layer, c.boxes);
        frames(1, kAttackDt);
        sword().PointerDownAttack();
        sword().PointerUpAttack();
        EXPECT_FLOAT_EQ(t.get<Enemy>().Health, c.health);
        world.destroy(t);
        frames(1, kAttackDt);
    }
}

TEST_F(AttackTest, NoLayersNoHitsAndOnlyEnemiesAndBossesAreStruck) {
    Object& t = target(strike_centre(), "Enemy", kEnemy);
    Object& neutral = target(strike_centre(), "Untagged", kEnemy);
    frames(1, kAttackDt);
    // An empty mask selects nothing, even with a target right at the centre.
    sword().enemyLayers = {};
    sword().Attacker();
    EXPECT_FLOAT_EQ(t.get<Enemy>().Health, 100);
    EXPECT_TRUE(knight().get<AnimController>().get_bool("Attack"));  // set all the same
    // Both targets share this layer and this spot, so only the tag tells them apart.
    sword().enemyLayers = LayerMask{1u << kEnemy};
    sword().Attacker();
    EXPECT_FLOAT_EQ(t.get<Enemy>().Health, 80);
    EXPECT_FLOAT_EQ(neutral.get<Enemy>().Health, 100);  // neither "Enemy" nor "boss": left alone
}

// A character turned left by a negative x scale (the keyboard scheme's way) strikes twice
// its attack point's own x further along; a press sets "Attack", its release clears it.
TEST_F(AttackTest, ANegativeScaleMovesTheStrikeAlongTheMirroredSide) {
    knight().set_local_scale({-1, 1});
    frames(1, kAttackDt);
    const Vec2 point = strike_centre();  // the attack point, turned with the knight
    const float local_x = sword().attackPoint->local_position().x;
    // With a local x of 1 and the point at -1, this target stands at -3. The two must be more than
    // 1.0 apart (radius 0.9 plus half a box), or one strike could reach both.
    Object& mirrored = target(point - Vec2{2 * local_x, 0}, "Enemy", kEnemy);
    Object& at_point = target(point, "Enemy", kEnemy);
    frames(1, kAttackDt);
    sword().PointerDownAttack();
    EXPECT_TRUE(knight().get<AnimController>().get_bool("Attack"));
    sword().PointerUpAttack();
    EXPECT_FALSE(knight().get<AnimController>().get_bool("Attack"));
    EXPECT_FLOAT_EQ(mirrored.get<Enemy>().Health, 80);
    EXPECT_FLOAT_EQ(at_point.get<Enemy>().Health, 100);
}

TEST_F(AttackTest, AnEnemyTagWithoutEnemyEndsTheStrikeThere) {
    target(strike_centre(), "Enemy", kEnemy, 1, false);
    frames(1, kAttackDt);
    // Attacker is called directly, so the exception reaches the test.
    EXPECT_THROW(sword().Attacker(), BrokenRef);  // the loop logs it and goes on
}

TEST_F(AttackTest, FivePressesStrikeFiveTimes) {
    Object& t = target(strike_centre(), "Enemy", kEnemy);
    // Five hits of 20 would use up the usual 100; from 1000 they leave 900 and the target outlives
    // them all.
    t.get<Enemy>().Health = 1000;
    frames(1, kAttackDt);
    for (int i = 0; i < 5; ++i) {
        sword().PointerDownAttack();
        sword().PointerUpAttack();
        frames(10, kAttackDt);
    }
    EXPECT_FLOAT_EQ(t.get<Enemy>().Health, 900);
}

TEST_F(AttackTest, TheGuardRisesAtMostTwiceASecond) {
    Guard& g = knight().get<Guard>();
    AnimController& anim = knight().get<AnimController>();
    struct Step {
        float at;  // game clock
        bool raised;
    };
    // One frame fewer, because the constructor has already run one.
    frames(static_cast<int>(10.0f / kAttackDt) - 1, kAttackDt);
    ASSERT_NEAR(world.time(), 10.0f, 1e-3);
    // The press at 10.3 comes too soon after the one at 10.0. The one at 10.5 works although only
    // 0.2 s have passed since the refused press, so a refusal must not restart the wait.
    for (Step s : {Step{10.0f, true}, Step{10.3f, false}, Step{10.5f, true}}) {
        SCOPED_TRACE(s.at);
        while (world.time() < s.at - 1e-4f) frames(1, kAttackDt);
        g.PointerDownGuard();
        EXPECT_EQ(anim.get_bool("Block"), s.raised);
        g.PointerUpGuard();
        EXPECT_FALSE(anim.get_bool("Block"));  // every release lowers it
    }
}

}  // namespace
}  // namespace ek::test
