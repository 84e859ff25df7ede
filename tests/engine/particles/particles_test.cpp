// Particle systems: emission, lifetimes, cycles, copies from templates, reproducible runs
// and what they hand to the draw list. Frames of 0.125 s keep the sums exact.
#include <gtest/gtest.h>

#include "engine/render/draw_list.h"
#include "platform/particles.h"
#include "support/world_fixture.h"

namespace ek::test {
namespace {

// An eighth of a second is a binary fraction, so ages and emission sums carry no rounding: a rate
// of 8 yields exactly one particle a frame, and four frames are exactly 0.5 s.
constexpr float kParticlesDt = 0.125f;

class ParticlesTest : public WorldTest {
protected:
    // Calls drawn() before a test makes its emitter; ParticlesFirstUse below skips this on
    // purpose, to meet a world that has drawn nothing.
    ParticlesTest() { drawn(); }
    // An emitter that waits for play(), with `set` choosing the rest.
    template <class F>
    Particles& emitter(F set, Vec3 at = {}) {
        Object& o = world.create_object("Emitter", at);
        // Switched off while the component is filled in: activation acts on play_on_start, so the
        // fields must be set before set_active(true) below.
        o.set_active(false);
        auto& p = o.add<Particles>();
        p.play_on_start = false;
        // With no rate, particles come from the burst alone unless `set` says otherwise, and 10 s
        // outlasts the frames stepped here, so a count falls only where a test shortens the life.
        p.rate = 0;
        p.lifetime = 10;
        set(p);
        o.set_active(true);
        return p;
    }
    void step(int n) { frames(n, kParticlesDt); }
    DrawList& draws() { return drawn(); }
};

TEST_F(ParticlesTest, PlayEmitsTheBurstAndRate) {
    Particles& p = emitter([](Particles& e) {
        e.burst = 3;
        e.rate = 8;  // one per frame
    });
    step(2);
    EXPECT_EQ(p.alive_count(), 0u);
    EXPECT_FALSE(p.is_playing());
    p.play();
    step(1);
    // The burst of 3 plus 8 * 0.125 = 1 from the rate; three more frames add one each, making 7.
    EXPECT_EQ(p.alive_count(), 4u);
    step(3);
    EXPECT_EQ(p.alive_count(), 7u);
    p.stop();  // emission ends, the particles live on
    step(2);
    EXPECT_EQ(p.alive_count(), 7u);
    EXPECT_FALSE(p.is_playing());
}

TEST_F(ParticlesTest, LifetimeEndsParticlesAndThenTheSystem) {
    Particles& p = emitter([](Particles& e) {
        e.burst = 5;
        e.lifetime = 0.5f;
        e.looping = false;
        e.main_duration = 0.25f;
    });
    p.play();
    // A particle has age 0 at the end of its birth frame, so n frames leave it (n - 1) * 0.125 s
    // old. The fifth frame brings it to 0.5 s, its lifetime, and it is gone.
    step(4);  // born in the first frame, 0.375 s old
    EXPECT_EQ(p.alive_count(), 5u);
    // The 0.25 s of emission are over, but living particles keep a system that ran out by itself
    // playing. After stop() is_playing() is false even with particles alive.
    EXPECT_TRUE(p.is_playing());
    step(1);
    EXPECT_EQ(p.alive_count(), 0u);
    EXPECT_FALSE(p.is_playing());
}

TEST_F(ParticlesTest, LoopingCyclesBurstAgain) {
    Particles& p = emitter([](Particles& e) {
        e.burst = 2;
        e.main_duration = 0.5f;
        e.looping = true;
    });
    p.play();
    step(1);
    EXPECT_EQ(p.alive_count(), 2u);
    // A cycle of 0.5 s is four frames, so bursts fall in frames 1, 5 and 9: 2, 4, then 6 alive, as
    // none dies in that time.
    step(4);  // the second cycle starts at 0.5 s
    EXPECT_EQ(p.alive_count(), 4u);
    step(4);
    EXPECT_EQ(p.alive_count(), 6u);
}

TEST_F(ParticlesTest, MaxParticlesCapsEmission) {
    Particles& p = emitter([](Particles& e) {
        e.burst = 50;
        e.max_particles = 20;
    });
    p.play();
    // The second frame shows that the 30 particles over the cap are not made up for later.
    step(2);
    EXPECT_EQ(p.alive_count(), 20u);
}

TEST_F(ParticlesTest, MotionGravitySizeAndColourOverLife) {
    Particles& p = emitter(
        [](Particles& e) {
            e.burst = 1;
            e.lifetime = 1;
            e.speed = 2;
            e.direction = {1, 0};
            e.gravity = 1;
            e.start_size = 1;
            e.end_size = 0;
            e.start_color = {1, 0, 0, 1};
            e.end_color = {0, 0, 1, 0};
        },
        {1, 1});
    p.play();
    // The birth frame neither moves nor ages the particle; the four after it make 0.5 s of its 1 s
    // life, so size and colour stand midway between start and end.
    step(1);
    step(4);  // half a life
    ASSERT_EQ(p.alive_count(), 1u);
    const auto& a = p.alive()[0];
    EXPECT_FLOAT_EQ(a.position.x, 1 + 2 * 0.5f);
    EXPECT_FLOAT_EQ(a.velocity.y, -9.81f * 0.5f);
    // Gravity first, then the move: y drops by g dt^2 (1 + 2 + 3 + 4).
    EXPECT_NEAR(a.position.y, 1 - 9.81f * kParticlesDt * kParticlesDt * 10, 1e-5f);
    const WorldQuad& q = draws().world.back();
    EXPECT_EQ(q.position, a.position);
    EXPECT_FLOAT_EQ(q.size.x, 0.5f);
    EXPECT_FLOAT_EQ(q.tint.r, 0.5f);
    EXPECT_FLOAT_EQ(q.tint.b, 0.5f);
    EXPECT_FLOAT_EQ(q.tint.a, 0.5f);
    EXPECT_EQ(q.texture, 0u);
    EXPECT_EQ(q.layer, sorting_layer_index("Effects"));
}

TEST_F(ParticlesTest, MirroredOrTurnedEmitterThrowsThatWay) {
    struct Case {
        Vec2 scale;
        float rotation;
        Vec2 velocity;
    };
    for (const Case& c : {Case{{1, 1}, 0, {1, 0}}, Case{{-1, 1}, 0, {-1, 0}}, Case{{1, 1}, pi / 2, {0, 1}}}) {
        Particles& p = emitter([](Particles& e) {
            e.burst = 1;
            e.speed = 1;
            e.direction = {1, 0};
        });
        // The transform changes after activation but before play(), so the throw must follow the
        // emitter as it stands when it emits. The tolerance is for the quarter turn, whose cosine
        // is not exactly 0 in floats.
        p.object().set_local_scale(c.scale);
        p.object().set_rotation(c.rotation);
        p.play();
        step(1);
        ASSERT_EQ(p.alive_count(), 1u);
        EXPECT_NEAR(p.alive()[0].velocity.x, c.velocity.x, 1e-6f);
        EXPECT_NEAR(p.alive()[0].velocity.y, c.velocity.y, 1e-6f);
    }
}

TEST_F(ParticlesTest, TimeScaleZeroFreezesParticles) {
    Particles& p = emitter([](Particles& e) {
        e.burst = 1;
        e.rate = 8;
        e.lifetime = 0.5f;
    });
    p.play();
    step(2);
    // A copy of the list, so later frames cannot change it: 1 from the burst and 2 from the rate.
    // Ten frames at full speed would be 1.25 s, enough to emit more and to outlive the 0.5 s
    // lifetime, so an equal count shows both have stopped.
    const auto before = p.alive();
    world.set_time_scale(0);
    step(10);
    ASSERT_EQ(p.alive_count(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(p.alive()[i].position, before[i].position);
    EXPECT_EQ(draws().world.size(), before.size());  // still drawn while paused
}

TEST_F(ParticlesTest, CopyOfATemplatePlaysWhereItIsMade) {
    Ref<Object> sparks = world.load_template("Sparks");
    ASSERT_TRUE(sparks);
    Particles& original = sparks->get<Particles>();
    EXPECT_FLOAT_EQ(original.duration(), 0.25f);

    Object& copy = world.instantiate(*sparks, {2, 3});
    Particles& p = copy.get<Particles>();
    EXPECT_FLOAT_EQ(p.duration(), 0.25f);
    EXPECT_FALSE(p.is_playing());  // playOnStart is off in the template
    p.play();
    step(1);
    EXPECT_EQ(p.alive_count(), 6u);
    EXPECT_EQ(original.alive_count(), 0u);
    // Six quads for six particles: the template itself adds nothing to the draw list. They sit
    // exactly at the copy's position because newborn particles have not moved yet.
    ASSERT_EQ(draws().world.size(), 6u);
    for (const WorldQuad& q : draws().world) EXPECT_EQ(q.position, Vec2(2, 3));
    step(4);  // 0.5 s lifetime
    EXPECT_EQ(p.alive_count(), 0u);
    EXPECT_FALSE(p.is_playing());
}

TEST_F(ParticlesTest, PlayOnAwakeStartsCopies) {
    Ref<Object> sparks = world.load_template("Sparks");
    ASSERT_TRUE(sparks);
    sparks->get<Particles>().play_on_start = true;  // templates are live: later copies carry it
    Object& copy = world.instantiate(*sparks, {});
    // Playing begins within instantiate(), before any frame is stepped.
    EXPECT_TRUE(copy.get<Particles>().is_playing());
    step(1);
    EXPECT_EQ(copy.get<Particles>().alive_count(), 6u);
}

// Builds a world of its own for each run, so no random draws or objects carry over between runs or
// from the fixture. The seed is set before the template is loaded, so every later draw follows
// from it.
std::vector<Vec2> run_positions(std::uint64_t seed) {
    register_all_types();
    World w;
    w.set_data_dir(test_data_dir());
    w.log().set_echo(false);
    w.random().seed(seed);
    Ref<Object> sparks = w.load_template("Sparks");
    Object& copy = w.instantiate(*sparks, {});
    copy.get<Particles>().play();
    // Three frames make the particles 0.25 s old: moved apart by their random throws, yet within
    // their 0.5 s life.
    for (int i = 0; i < 3; ++i) w.step_frame(kParticlesDt);
    std::vector<Vec2> out;
    for (const auto& a : copy.get<Particles>().alive()) out.push_back(a.position);
    return out;
}

TEST_F(ParticlesTest, SameSeedGivesTheSameParticles) {
    std::vector<Vec2> a = run_positions(11);
    // Without this check two empty runs would compare equal and prove nothing.
    ASSERT_EQ(a.size(), 6u);
    EXPECT_EQ(run_positions(11), a);
    EXPECT_NE(run_positions(12), a);
}

TEST_F(ParticlesTest, MissingSpriteIsLoggedOnceAndDrawsNothing) {
    Particles& p = emitter([](Particles& e) {
        e.burst = 3;
        e.sprite = "fx/nothing";
    });
    p.play();
    step(3);
    EXPECT_EQ(p.alive_count(), 3u);
    EXPECT_TRUE(draws().world.empty());
    // Three particles over three frames still give a single message, and the missing sprite does
    // not stop them from living.
    EXPECT_EQ(world.log().count_containing("no sprite 'fx/nothing'"), 1u);
}

TEST_F(ParticlesTest, SpriteGivesTextureRectAndAspect) {
    TextureId tex = textures(world).create(8, 4);
    textures(world).add_sprite("fx/spark", SpriteDef{tex, 2, 0, 4, 2, {0.5f, 0.5f}, 100});
    Particles& p = emitter([](Particles& e) {
        e.burst = 1;
        e.sprite = "fx/spark";
        e.start_size = e.end_size = 1;
        e.sorting_layer = "Foreground";
    });
    p.play();
    step(1);
    ASSERT_EQ(draws().world.size(), 1u);
    const WorldQuad& q = draws().world[0];
    EXPECT_EQ(q.texture, tex);
    EXPECT_EQ(q.src.x, 2);
    EXPECT_EQ(q.src.w, 4);
    // The size sets the width, and the height follows the sprite's 4 by 2 rectangle: 1 * 2 / 4 =
    // 0.5. Equal start and end sizes keep age out of it.
    EXPECT_EQ(q.size, Vec2(1, 0.5f));
    EXPECT_EQ(q.layer, sorting_layer_index("Foreground"));
}

TEST_F(ParticlesTest, DisablingClearsAndReenablingPlaysOnAwake) {
    Particles& p = emitter([](Particles& e) { e.burst = 2; });
    // Set after activation, so it starts nothing yet, hence the explicit play(); it takes effect
    // when the object is switched on again.
    p.play_on_start = true;
    p.play();
    step(1);
    p.object().set_active(false);
    // Cleared at once, with no frame in between. The later count of 2 rather than 4 shows a fresh
    // burst and no leftovers.
    EXPECT_EQ(p.alive_count(), 0u);
    EXPECT_FALSE(p.is_playing());
    p.object().set_active(true);
    EXPECT_TRUE(p.is_playing());
    step(1);
    EXPECT_EQ(p.alive_count(), 2u);
}

// The first sprite a particle system looks up makes the texture store in the middle of
// the drawing phase: the phase must not be walking the list that grows. (A template the
// fuzzer found: a copied explosion in a world that has drawn nothing yet.)
TEST(ParticlesFirstUse, APartMadeDuringAPhaseJoinsTheNextOne) {
    // A plain TEST, so the types are registered here and drawn() is never called on this world.
    register_all_types();
    World w;
    w.log().set_echo(false);
    w.set_data_dir(test_data_dir());
    Ref<Object> t = w.load_template("FirstUse");
    ASSERT_TRUE(t);
    Object& copy = w.instantiate(*t, {1, 2});
    for (int i = 0; i < 3; ++i) w.step_frame(1.0f / 60);
    // Nothing here calls play(), so living particles also show that the copy started by itself.
    EXPECT_GT(copy.get<Particles>().alive_count(), 0u);
}

}  // namespace
}  // namespace ek::test
