// Foot soldiers, arrows and fireballs on the wave level, one rule at a time: the level's
// own spawner is switched off and each test places what it needs.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "enemies/active_agent.h"
#include "enemies/arrow_behavior.h"
#include "enemies/enemy.h"
#include "enemies/enemy_behavior.h"
#include "enemies/fire_ball.h"
#include "engine/render/renderer.h"
#include "flow/pause_menu.h"
#include "flow/score_manager.h"
#include "platform/animator.h"
#include "platform/graphics.h"
#include "platform/noise.h"
#include "platform/particles.h"
#include "platform/physics.h"
#include "player/player.h"
#include "support/display_rates.h"
#include "support/quiet_wave.h"

namespace ek::test {
namespace {

constexpr float kStep = 0.02f;  // one physics step a frame

class EnemiesTest : public QuietWaveTest {
protected:
    EnemiesTest() : QuietWaveTest(kStep) {}
    // A soldier of the level's template, its pursuit at the behaviour's own defaults.
    Object& soldier(Vec3 at_pos) {
        Object& s = world.instantiate(*at("Spawner").get<ActiveAgent>().enemyPrefab, at_pos);
        use_defaults(s.get<Enemy_Behavior>());
        return s;
    }
    // The level's soldiers keep their height (a body setting); the pursuit's own rule shows
    // whole on a copy whose body may rise and fall.
    Object& free_soldier(Vec3 at_pos) {
        Body& body = at("Spawner").get<ActiveAgent>().enemyPrefab->get<Body>();
        body.fixed_y = false;
        Object& s = soldier(at_pos);
        body.fixed_y = true;
        return s;
    }
    Object& target(Vec3 p) {
        Object& t = world.create_object("Target", p);
        return t;
    }
    // An object tagged "Player" with a body and a box, but no Player behaviour.
    Object& decoy(Vec3 p) {
        Object& d = world.create_object("Decoy", p);
        d.set_active(false);
        d.set_tag("Player");
        d.add<Body>().gravity_scale = 0;
        d.add<BoxShape>().size = {1, 2};
        d.set_active(true);
        return d;
    }
    Object& projectile(const char* kind, Vec3 p, float gravity = 0) {
        Object& o = world.create_object(kind, p);
        o.set_active(false);
        o.set_layer(4);  // Projectile
        o.add<Body>().gravity_scale = gravity;
        auto& box = o.add<BoxShape>();
        box.is_trigger = true;
        box.size = {0.3f, 0.9f};
        if (std::string(kind) == "Arrow") o.add<ArrowBehavior>();
        else o.add<FireBall>();
        o.set_active(true);
        return o;
    }
};

TEST_F(EnemiesTest, PursuitRunsStraightAtTheTargetAndFacesTheWayItRuns) {
    struct Case {
        const char* what;
        Vec3 offset;  // target minus soldier
        float start_scale;
        bool paused;
        Vec2 velocity;
        bool run;
        float scale;
    };
    const Case cases[] = {
        {"to the right and up", {3, 4}, -1, false, {3, 4}, true, 1},
        {"to the left: faces left whatever it did", {-2, 0}, 1, false, {-5, 0}, true, -1},
        {"straight above: facing kept", {0, 3}, -1, false, {0, 5}, true, -1},
        {"within 0.00001: no velocity, facing kept", {0.000005f, 0}, -1, false, {0, 0}, true, -1},
        {"a thousandth away: at full speed", {0.001f, 0}, -1, false, {5, 0}, true, 1},
        {"paused: nothing at all", {3, 4}, -1, true, {0, 0}, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Object& s = free_soldier({2, 3});
        Object& t = target(Vec3{2, 3} + c.offset);
        auto& pursuit = s.get<Enemy_Behavior>();
        pursuit.player = &t;
        frames(1, kStep);  // set-up
        s.set_local_scale({c.start_scale, 1});
        s.get<Body>().set_velocity({0, 0});
        s.get<AnimController>().set_bool("Run", false);
        s.set_position({2, 3});
        PauseMenu::PauseCheck = c.paused;
        pursuit.on_fixed_step();
        PauseMenu::PauseCheck = false;
        EXPECT_NEAR(s.get<Body>().velocity().x, c.velocity.x, 1e-4);
        EXPECT_NEAR(s.get<Body>().velocity().y, c.velocity.y, 1e-4);
        EXPECT_EQ(s.get<AnimController>().get_bool("Run"), c.run);
        EXPECT_EQ(s.local_scale().x, c.scale);
        world.destroy(s);
        world.destroy(t);
        frames(1, kStep);
    }
}

// The knight's body may end its death drift in the air: the level's soldiers run to below
// it and stay on the ground.
TEST_F(EnemiesTest, TheLevelsSoldiersRunOnTheGroundToATargetInTheAir) {
    Object& s = soldier({2, 0});
    s.get<Enemy_Behavior>().player = &target({4, 1.5f});
    frames(static_cast<int>(3 / kStep), kStep);
    EXPECT_NEAR(s.position().x, 4, 1e-3);
    EXPECT_EQ(s.position().y, 0);
}

// A dying soldier's drift may take it down: whatever goes below the grass line is behind
// the ground, the soldier, its sparks and the knight alike.
TEST_F(EnemiesTest, WhatSinksBelowTheGrassIsHiddenByTheGround) {
    Renderer& r = attach_renderer(world);  // 1280 x 720: the grass line is row 488
    // Rows of the picture, from the top: the ground between the grass and the buttons, or
    // the air just above the grass.
    auto rows = [&](int from, int to) {
        frames(1, kStep);
        std::vector<std::uint8_t> px;
        int w = 0, h = 0;
        EXPECT_TRUE(r.read_pixels(px, w, h));
        return std::vector<std::uint8_t>(px.begin() + from * w * 4, px.begin() + to * w * 4);
    };
    auto ground = [&] { return rows(490, 540); };
    auto air = [&] { return rows(400, 486); };
    ActiveAgent& spawner = at("Spawner").get<ActiveAgent>();
    Object& soldier_tpl = *spawner.enemyPrefab;
    Object& sparks_tpl = soldier_tpl.get<Enemy>().particlePrefab->object();
    knight().set_active(false);
    const auto bare_ground = ground(), bare_air = air();
    // Each just under the grass, where the rows see it if it shows.
    for (auto [tpl, depth] : {std::pair{&soldier_tpl, -2.0f}, std::pair{&sparks_tpl, -0.5f}}) {
        SCOPED_TRACE(tpl->name());
        for (float y : {depth, 0.3f}) {
            Object& copy = world.instantiate(*tpl, {0, y});
            if (auto b = copy.find<Body>()) b->set_simulated(false);
            if (y < 0) EXPECT_TRUE(ground() == bare_ground);
            else EXPECT_FALSE(air() == bare_air) << "it shows above the grass";
            world.destroy_now(copy);
        }
    }
    knight().set_active(true);
    knight().get<Body>().set_simulated(false);
    knight().set_position({-6, -2.0f});
    EXPECT_TRUE(ground() == bare_ground) << "the knight";
}

TEST_F(EnemiesTest, AnEmptyTargetLeavesTheSoldierAlone) {
    Object& s = free_soldier({2, 0});
    frames(1, kStep);
    s.get<Body>().set_velocity({1, 2});
    s.get<Enemy_Behavior>().player = nullptr;
    frames(3, kStep);
    EXPECT_EQ(s.get<Body>().velocity(), Vec2(1, 2));
}

TEST_F(EnemiesTest, ContactHurtsTheKnightAndLeavesScatteredRemainsWithoutPoints) {
    Object& s = soldier(knight().position() + Vec3{0.2f, 0});
    s.get<Enemy_Behavior>().damage = 12;
    Ref<Object> soldier_ref(&s);
    frames(1, kStep);
    frames(1, kStep);
    EXPECT_FLOAT_EQ(player().playerHealth, 88);  // guard or no guard
    EXPECT_FALSE(soldier_ref);
    EXPECT_EQ(ScoreManager::score, 0);
    // The remains stand where the soldier stood, each piece moved by the noise.
    Ref<Object> remains;
    for (Object& o : world.objects())
        if (o.template_name() == "SoldierRemains" && !o.parent()) remains = o;
    ASSERT_TRUE(remains);
    Object& tpl = *at("Spawner").get<ActiveAgent>().enemyPrefab->get<Enemy_Behavior>().deathEffectPrefab;
    int moved = 0;
    for (Object& piece : remains->children()) {
        Vec3 d = piece.local_position() - tpl.child(piece.name())->local_position();
        for (float v : {d.x, d.y, d.z}) {
            EXPECT_GE(v, -1.5f);
            EXPECT_LE(v, 0.5f);
        }
        moved += d.x != 0 || d.y != 0;
    }
    EXPECT_EQ(moved, 5);
    frames(static_cast<int>(2.0f / kStep) - 2, kStep);
    EXPECT_TRUE(remains);
    frames(3, kStep);
    EXPECT_FALSE(remains);  // two seconds later
}

// Reaching the knight: the pieces of the remains move by the noise of three draws and
// their own place (seeds truncated, the points scaled by deathEffectNoiseScale), each
// drawn in turn from the game's random stream.
TEST_F(EnemiesTest, ThePiecesOfTheRemainsMoveByTheirDrawsAndTheNoise) {
    Object& s = soldier({3, 0});
    Enemy_Behavior& e = s.get<Enemy_Behavior>();
    e.deathEffectNoiseScale = 0.3f;
    frames(1, kStep);
    const Object& tpl = *e.deathEffectPrefab;
    Random draws = world.random();  // the stream as the contact will find it
    e.on_trigger(knight().get<Collider>());
    Ref<Object> remains;
    for (Object& o : world.objects())
        if (o.template_name() == "SoldierRemains" && !o.parent()) remains = o;
    ASSERT_TRUE(remains);
    auto noise = [](float seed, float x, float y) {
        return OpenSimplex2S::Noise2(static_cast<std::int64_t>(seed), static_cast<double>(x), static_cast<double>(y));
    };
    int pieces = 0;
    for (const Ref<Sprite>& piece : remains->find_all_in_children<Sprite>()) {
        SCOPED_TRACE(piece->object().name());
        const Vec3 q = tpl.child(piece->object().name())->local_position();
        const float r1 = draws.range(0.0f, 100.0f), r2 = draws.range(0.0f, 100.0f), r3 = draws.range(0.0f, 100.0f);
        const float a = r1 + q.x, b = r2 + q.y, c = r3 + q.z, k = 0.3f;
        const Vec3 want{q.x + (noise(a, k * b, k * c) - 0.5f), q.y + (noise(b, k * c, k * a) - 0.5f),
                        q.z + (noise(c, k * a, k * b) - 0.5f)};
        EXPECT_EQ(piece->object().local_position(), want);
        ++pieces;
    }
    EXPECT_EQ(pieces, 5);
}

// The contact's steps up to the remains: the knight's loss, "Run" off, "Death" on and the
// collider off; without remains to leave the soldier stays, still in the game.
TEST_F(EnemiesTest, WithoutRemainsToLeaveAContactStopsBeforeTheSoldierGoes) {
    Object& s = soldier(knight().position() + Vec3{0.2f, 0});
    Enemy_Behavior& e = s.get<Enemy_Behavior>();
    e.deathEffectPrefab = nullptr;
    e.player = nullptr;  // no pursuit step to set "Run" again
    Ref<Object> soldier_ref(&s);
    frames(2, kStep);
    EXPECT_FLOAT_EQ(player().playerHealth, 100 - static_cast<float>(e.damage));
    EXPECT_TRUE(soldier_ref);
    EXPECT_FALSE(s.get<AnimController>().get_bool("Run"));
    EXPECT_TRUE(s.get<AnimController>().get_bool("Death"));
    EXPECT_FALSE(s.get<Collider>().enabled());
}

// Only an object tagged "Player" that carries a Player is reached: the knight untagged
// is passed through.
TEST_F(EnemiesTest, AnUntaggedKnightIsNotReached) {
    knight().set_tag("Untagged");
    Object& s = soldier(knight().position() + Vec3{0.2f, 0});
    Ref<Object> soldier_ref(&s);
    frames(5, kStep);
    EXPECT_TRUE(soldier_ref);
    EXPECT_TRUE(s.get<Collider>().enabled());
    EXPECT_FLOAT_EQ(player().playerHealth, 100);
}

TEST_F(EnemiesTest, APlayerTaggedObjectWithoutAKnightIsNoTarget) {
    Object& d = decoy({3, 0});
    Object& s = soldier({3.2f, 0});
    s.get<Enemy_Behavior>().player = &d;
    Ref<Object> soldier_ref(&s);
    frames(5, kStep);
    EXPECT_TRUE(soldier_ref);
    EXPECT_TRUE(s.get<Collider>().enabled());
    EXPECT_FLOAT_EQ(player().playerHealth, 100);
}

// Animation data (and any call by name) may start the soldier's DeactivateAfterAnimation;
// its death is the sword's alone: a name that scored again on every call is not there.
TEST_F(EnemiesTest, DeactivateAfterAnimationIsCallableByNameAndDieIsNot) {
    const TypeInfo* enemy = type_of<Enemy>();
    EXPECT_EQ(enemy->method("Die"), nullptr);
    const MethodInfo* deactivate = enemy->method("DeactivateAfterAnimation");
    ASSERT_NE(deactivate, nullptr);
    Object& s = soldier({4, 0});
    frames(1, kStep);
    const float length = s.get<AnimController>().current_state_length();
    ASSERT_GT(length, 0.1f);
    deactivate->call(s.get<Enemy>());
    frames(static_cast<int>(length / kStep) - 2, kStep);
    EXPECT_TRUE(s.active_self());
    frames(3, kStep);
    EXPECT_FALSE(s.active_self());
    EXPECT_EQ(ScoreManager::score, 0);
}

TEST_F(EnemiesTest, SwordDamageIsHalvedAndTheSoldierDiesOnce) {
    struct Case {
        int damage;
        float health;
    };
    const Case cases[] = {{40, 80}, {25, 88}, {41, 80}, {1, 100}, {3, 99}, {-3, 101}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        Object& s = soldier({4, 0});
        frames(1, kStep);
        Enemy& e = s.get<Enemy>();
        e.Health = 100;  // a new behaviour's (the level's soldiers take two strikes)
        e.TakeDamage(c.damage);
        EXPECT_FLOAT_EQ(e.Health, c.health);
        EXPECT_TRUE(s.get<AnimController>().get_trigger("TakeDam"));
        world.destroy(s);
    }
}

TEST_F(EnemiesTest, TheFifthStrikeKillsAndTheKillScoresByTheWave) {
    ActiveAgent& spawner = at("Spawner").get<ActiveAgent>();
    spawner.currentWave = 2;
    Object& s = soldier({4, 0});
    Ref<Object> soldier_ref(&s);
    Enemy& e = s.get<Enemy>();
    e.point = 5;
    e.Health = 100;  // a new behaviour's (the level's soldiers take two strikes)
    frames(1, kStep);
    for (int i = 0; i < 4; ++i) e.TakeDamage(40);
    EXPECT_EQ(ScoreManager::score, 0);
    const Vec3 before = s.position();
    const Color colour = s.get<Sprite>().color;
    s.get<Enemy_Behavior>().player = nullptr;  // no pursuit step to set "Run" again
    e.TakeDamage(40);  // exactly 0
    EXPECT_FLOAT_EQ(e.Health, 0);
    EXPECT_FALSE(s.get<AnimController>().get_bool("Run"));
    EXPECT_EQ(ScoreManager::score, 11);  // point x wave + 1
    // The death effect's first step ran inside the strike.
    EXPECT_NE(s.position(), before);
    EXPECT_NE(s.get<Sprite>().color, colour);
    EXPECT_FALSE(s.get<Collider>().enabled());
    EXPECT_TRUE(s.get<AnimController>().get_bool("Death"));
    e.TakeDamage(40);  // a second lethal hit: health and trigger, no second death
    EXPECT_FLOAT_EQ(e.Health, -20);
    EXPECT_EQ(ScoreManager::score, 11);
    frames(static_cast<int>(2.0f / kStep) - 2, kStep);
    EXPECT_TRUE(soldier_ref);  // still counted by its spawner until then
    frames(3, kStep);
    EXPECT_FALSE(soldier_ref);
}

// The dying body stands at speed x elapsed time from where it died, in the direction of
// 360 x the noise at half of (its death position + the game clock), in radians.
TEST_F(EnemiesTest, TheDeathDriftFollowsTheNoiseOfThePlaceAndTheClock) {
    const Vec3 at_death{4, 0.5f, 0};
    Object& s = soldier(at_death);
    Enemy& e = s.get<Enemy>();
    e.speed = 1.5f;
    s.get<Enemy_Behavior>().player = nullptr;
    frames(1, kStep);
    s.set_position(at_death);
    e.Health = 1;
    float elapsed = world.delta_time();  // the first step runs inside the strike
    e.TakeDamage(2);
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        const float clock = world.time();
        const float n = OpenSimplex2S::Noise2(0, static_cast<double>(0.5f * (at_death.x + clock)),
                                              static_cast<double>(0.5f * (at_death.y + clock)));
        const float theta = 360.0f * n;
        EXPECT_NEAR(s.position().x, at_death.x + std::cos(theta) * e.speed * elapsed, 1e-4);
        EXPECT_NEAR(s.position().y, at_death.y + std::sin(theta) * e.speed * elapsed, 1e-4);
        frames(1, kStep);
        elapsed += kStep;
    }
}

// A soldier told to stop running stands idle, and runs on when told again: its
// animator's own rule (in a level only its death stops one).
TEST_F(EnemiesTest, ASoldierThatStopsRunningStandsIdle) {
    Object& s = soldier({4, 0});
    s.get<Enemy_Behavior>().player = nullptr;  // no pursuit to set "Run" again
    AnimController& anim = s.get<AnimController>();
    frames(1, kStep);
    EXPECT_EQ(anim.current_state_name(), "Run");
    anim.set_bool("Run", false);
    frames(1, kStep);
    EXPECT_EQ(anim.current_state_name(), "Idle");
    frames(30, kStep);  // both frames of its stand, at two a second
    EXPECT_EQ(s.get<Sprite>().sprite, "soldier/idle_1");
    anim.set_bool("Run", true);
    frames(1, kStep);
    EXPECT_EQ(anim.current_state_name(), "Run");
}

// The drift and the fade last a second and a half of game time, plus at most a frame: the
// colour moves in a straight line to its target over that time, the body till then.
TEST_F(EnemiesTest, TheDeathDriftsAndFadesForASecondAndAHalf) {
    Object& s = soldier({4, 0.5f});
    s.get<Enemy_Behavior>().player = nullptr;
    const Sprite& sprite = s.get<Sprite>();
    frames(1, kStep);
    const Color from = sprite.color;
    s.get<Enemy>().Health = 1;
    s.get<Enemy>().TakeDamage(2);
    struct Sample {
        float elapsed;  // the effect's own clock: the strike's frame counts
        Color color;
        Vec3 at;
    };
    std::vector<Sample> samples{{kStep, sprite.color, s.position()}};
    while (samples.back().elapsed < 1.9f) {
        frames(1, kStep);
        samples.push_back({samples.back().elapsed + kStep, sprite.color, s.position()});
    }
    const Color to = samples.back().color;
    float still_from = 0;  // the first sample after which the body never moves again
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const Sample& x = samples[i];
        if (i > 0 && (x.at.x != samples[i - 1].at.x || x.at.y != samples[i - 1].at.y)) still_from = x.elapsed;
        const float k = std::min(x.elapsed / 1.5f, 1.0f);
        SCOPED_TRACE(x.elapsed);
        EXPECT_NEAR(x.color.r, from.r + (to.r - from.r) * k, 1e-4);
        EXPECT_NEAR(x.color.g, from.g + (to.g - from.g) * k, 1e-4);
        EXPECT_NEAR(x.color.a, from.a + (1 - from.a) * k, 1e-4);  // to an opaque colour
    }
    EXPECT_NEAR(still_from, 1.5f, kStep * 1.01f);
}

// A burst of `amount` sparks sixty times a second for the second and a half of the death
// effect (once a frame at 60 Hz), at every display rate: 90 bursts, give or take one.
TEST_F(EnemiesTest, TheDeathThrowsItsSparksSixtyTimesASecond) {
    std::set<std::uint64_t> seen;
    auto sparks = [&] {
        std::vector<Ref<Object>> out;
        for (Object& o : world.objects())
            if (o.template_name() == "SoldierSparks") {
                out.emplace_back(o);
                seen.insert(o.id());
            }
        return out;
    };
    std::vector<DisplayRate> rates(std::begin(kDisplayRates), std::end(kDisplayRates));
    rates.push_back({50, kStep});
    rates.push_back({10, 0.1f});  // a lagging phone: the effect ends with bursts still owed
    for (const DisplayRate& rate : rates) {
        SCOPED_TRACE(rate.name());
        Object& s = soldier({4, 2});
        Enemy& e = s.get<Enemy>();
        e.amount = 3;
        s.get<Enemy_Behavior>().player = nullptr;
        frames(1, rate.dt);
        seen.clear();
        e.Health = 1;
        e.TakeDamage(2);
        // The first burst comes inside the strike, around the body.
        ASSERT_EQ(sparks().size(), 3u);
        for (const Ref<Object>& spark : sparks()) {
            EXPECT_LE(std::fabs(spark->position().x - s.position().x), 1.0f);
            EXPECT_LE(std::fabs(spark->position().y - s.position().y), 1.0f);
            EXPECT_TRUE(spark->get<Particles>().is_playing());
        }
        for (int i = 0; i < static_cast<int>(1.6f / rate.dt); ++i) {
            frames(1, rate.dt);
            sparks();
        }
        EXPECT_NEAR(static_cast<float>(seen.size()), 3 * 90, 3);
        // Each spark lives its system's duration (0.4 s) after the effect.
        frames(static_cast<int>(0.5f / rate.dt), rate.dt);
        EXPECT_EQ(sparks().size(), 0u);
    }
}

TEST_F(EnemiesTest, ProjectilesHurtTheKnightBreakOnTheGroundAndHangWhilePaused) {
    struct Case {
        const char* kind;
        const char* hits;  // "knight", "ground" or "decoy"
        float health;
        int score;
        bool gone;
    };
    const Case cases[] = {
        {"Arrow", "knight", 98, 0, true},     {"FireBall", "knight", 90, 0, true},
        {"Arrow", "ground", 100, 0, true},    {"FireBall", "ground", 100, 1, true},
        {"Arrow", "decoy", 100, 0, false},    {"FireBall", "decoy", 100, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " on " + c.hits);
        world.settings().remove("PlayerHealth");
        world.settings().remove("HealthSlider");
        ASSERT_TRUE(load_quiet());
        ScoreManager::score = 0;
        Vec3 where = std::string(c.hits) == "knight" ? knight().position() + Vec3{0, 1}
                     : std::string(c.hits) == "ground" ? Vec3{3, 0}
                                                       : decoy({5, 3}).position();
        Object& p = projectile(c.kind, where);
        Ref<Object> ref(&p);
        frames(2, kStep);
        EXPECT_FLOAT_EQ(player().playerHealth, c.health);
        EXPECT_EQ(ScoreManager::score, c.score);
        EXPECT_EQ(!ref, c.gone);
    }
}

// Nothing scores once the knight has fallen: a fireball that lands behind the death panel
// was not dodged, whether he still drifts away or is gone; a knight who stands scores it.
TEST_F(EnemiesTest, AFireballThatLandsAfterTheKnightFellScoresNothing) {
    struct Case {
        const char* what;
        float after;  // seconds between the fall and the landing (none: he stands)
        int score;
    };
    const Case cases[] = {{"he stands", -1, 1}, {"he drifts away", 0.1f, 0}, {"he is gone", 3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(load_quiet({-2, 0}));
        ScoreManager::score = 0;
        if (c.after >= 0) {
            player().TakeDamage(200);
            frames(static_cast<int>(std::lround(c.after / kStep)), kStep);
        }
        projectile("FireBall", {3, 0});
        frames(2, kStep);
        EXPECT_EQ(ScoreManager::score, c.score);
    }
}

TEST_F(EnemiesTest, APausedProjectileHangsAndThenFallsOn) {
    at("Hud").get<PauseMenu>().set_enabled(false);
    for (const char* kind : {"Arrow", "FireBall"}) {
        SCOPED_TRACE(kind);
        Object& p = projectile(kind, {3, 5}, 1);
        frames(10, kStep);
        // The flag alone, with game time running: the projectile holds its own body.
        PauseMenu::PauseCheck = true;
        frames(1, kStep);  // this frame's physics step ran before the hold
        float held = p.position().y;
        frames(20, kStep);
        EXPECT_FLOAT_EQ(p.position().y, held);
        EXPECT_GT(world.time_scale(), 0);
        PauseMenu::PauseCheck = false;
        frames(5, kStep);
        EXPECT_LT(p.position().y, held);
        world.destroy(p);
    }
}

}  // namespace
}  // namespace ek::test
