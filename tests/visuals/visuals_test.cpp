// The procedural visuals: the noise shakes, the static canvas, the star field and the
// moving backgrounds.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/renderer.h"
#include "platform/graphics.h"
#include "platform/noise.h"
#include "platform/ui.h"
#include "support/display_rates.h"
#include "support/game_fixture.h"
#include "visuals/background_animation.h"
#include "visuals/death_effect.h"
#include "visuals/move_background.h"
#include "visuals/simplex_death_effect.h"
#include "visuals/simplex_noise_canvas.h"
#include "visuals/star_field.h"

namespace ek::test {
namespace {

constexpr float kVisualsDt = 0.05f;

class VisualsTest : public GameTest {
protected:
    // How many numbers the world's generator gives out in the next frame.
    int draws_in_a_frame() {
        Random before = world.random();
        frames(1, kVisualsDt);
        Random after = world.random();
        const std::uint64_t next = after.next_u64();
        int n = 0;
        while (before.next_u64() != next && n < 1000000) ++n;
        return n;
    }
    // The static's canvas on an image of `size` units.
    SimplexNoiseCanvas& canvas(const char* name, Vec2 size) {
        Object& o = world.create_object(name);
        o.set_active(false);
        o.add<UiRect>().size = size;
        o.add<UiImage>();
        SimplexNoiseCanvas& c = o.add<SimplexNoiseCanvas>();
        o.set_active(true);
        return c;
    }
    template <class T>
    T& made(const char* name, Vec3 at, std::function<void(T&)> set = {}) {
        Object& o = world.create_object(name, at);
        o.set_active(false);
        T& b = o.add<T>();
        if (set) set(b);
        o.set_active(true);
        return b;
    }
};

TEST_F(VisualsTest, DeathEffectDriftsAndShrinksOverItsTime) {
    struct Case {
        const char* what;
        float time, after, scale;
    };
    const Case cases[] = {
        {"first step: full size, whatever it was", 1, 0, 1},
        {"half way", 1, 0.5f, 0.5f},
        {"done: nothing left, still moving", 1, 1.5f, 0},
        {"no time at all: gone at once", 0, 0, 0},
        {"a negative time too", -2, 0.1f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto& e = made<DeathEffect>("Piece", {1, 2}, [&](DeathEffect& d) { d.time = c.time; });
        e.object().set_local_scale({-3, 2});
        frames(1, kVisualsDt);  // set-up and the first step in one frame
        frames(static_cast<int>(std::lround(c.after / kVisualsDt)), kVisualsDt);
        EXPECT_NEAR(e.object().local_scale().x, c.scale, 1e-4);
        EXPECT_NEAR(e.object().local_scale().y, c.scale, 1e-4);
        Vec3 before = e.object().position();
        frames(1, kVisualsDt);
        EXPECT_GT((e.object().position() - before).xy().length(), 0.9f * kVisualsDt);  // speed 1
        world.destroy(e.object());
    }
}

// A step of either shake as it reads its noise: the drift at `scale` times its place, the
// jolt at `scale` times its place moved on by `speed` times the clock, 2n - 1 of `amplitude`.
TEST_F(VisualsTest, EachShakeReadsItsNoiseWhereItStands) {
    constexpr float dt = 1.0f / 60;
    auto& drift = made<DeathEffect>("Drift", {1, 2}, [](DeathEffect& d) { d.scale = 0.7f, d.speed = 2, d.time = 10; });
    auto& jolt = made<SimplexDeathEffect>("Jolt", {3, 1}, [](SimplexDeathEffect& s) {
        s.scale = 0.6f, s.speed = 0.9f, s.amplitude = 0.3f, s.duration = 10;
    });
    frames(1, dt);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Vec3 d = drift.object().position(), j = jolt.object().position();
        frames(1, dt);
        const float theta = 360 * perlin_noise(d.x * 0.7f, d.y * 0.7f);
        EXPECT_NEAR(drift.object().position().x, d.x + std::cos(theta) * 2 * dt, 1e-5);
        EXPECT_NEAR(drift.object().position().y, d.y + std::sin(theta) * 2 * dt, 1e-5);
        const float t = world.time();
        const float n = perlin_noise(j.x * 0.6f + t * 0.9f, j.y * 0.6f + t * 0.9f);
        EXPECT_NEAR(jolt.object().position().y, j.y + 0.3f * (2 * n - 1), 1e-4);
    }
}

TEST_F(VisualsTest, TwoDeathEffectsAtOnePlaceTakeOneDirectionAndStopWithTheClock) {
    auto& a = made<DeathEffect>("A", {3, 1});
    auto& b = made<DeathEffect>("B", {3, 1});
    frames(2, kVisualsDt);
    EXPECT_EQ(a.object().position(), b.object().position());
    world.set_time_scale(0);
    Vec3 at = a.object().position();
    Vec2 s = a.object().local_scale();
    frames(5, kVisualsDt);
    EXPECT_EQ(a.object().position(), at);
    EXPECT_EQ(a.object().local_scale(), s);
}

TEST_F(VisualsTest, SimplexDeathEffectJoltsAndGoesAfterItsDuration) {
    // Duration 0: the clock equals its start at the first step (not strictly past).
    auto& zero = made<SimplexDeathEffect>("Zero", {0, 0}, [](SimplexDeathEffect& s) { s.duration = 0; });
    Ref<Object> z(&zero.object());
    auto& still = made<SimplexDeathEffect>("Still", {2, 2}, [](SimplexDeathEffect& s) {
        s.amplitude = 0;
        s.duration = 0.2f;
    });
    Ref<Object> st(&still.object());
    auto& jolt = made<SimplexDeathEffect>("Jolt", {5, 1}, [](SimplexDeathEffect& s) { s.duration = 100; });
    world.step_frame(0);  // set-up with the clock standing: first step at the start time
    EXPECT_TRUE(z);
    frames(1, kVisualsDt);
    EXPECT_FALSE(z);  // gone in the first step after the clock moved
    frames(3, kVisualsDt);
    EXPECT_EQ(still.object().position(), Vec3(2, 2));
    EXPECT_NE(jolt.object().position().y, 1.0f);
    EXPECT_EQ(jolt.object().position().x, 5.0f);
    frames(2, kVisualsDt);
    EXPECT_FALSE(st);  // 0.25 s > 0.2 s
    // With the clock stopped it is never destroyed, but goes on jolting.
    world.set_time_scale(0);
    float y = jolt.object().position().y;
    frames(3, kVisualsDt);
    EXPECT_NE(jolt.object().position().y, y);
}

// Sixty jolts a second whatever the display, each read at its own moment: with the noise
// read at the clock alone (no scale of the place), a piece ends where it ends at 60 Hz.
TEST(SimplexDeathEffectRate, JoltsAlikeAtEveryDisplayRate) {
    auto jolted = [](float dt) {
        FreshWorld fresh;
        Object& o = fresh.world.create_object("Piece");
        o.set_active(false);
        SimplexDeathEffect& s = o.add<SimplexDeathEffect>();
        s.scale = 0;
        s.amplitude = 0.05f;
        s.duration = 100;
        o.set_active(true);
        fresh.run(0.5f, dt);
        return o.position().y;
    };
    const float at60 = jolted(1.0f / 60);
    ASSERT_GT(std::fabs(at60), 0.2f);
    for (const DisplayRate& rate : kDisplayRates) {
        SCOPED_TRACE(rate.name());
        EXPECT_NEAR(jolted(rate.dt), at60, 0.05f * std::fabs(at60));
    }
}

TEST_F(VisualsTest, TheCanvasIsOnePixelPerUnitOpaqueAndRedrawnByTwoRoutinesThenOne) {
    SimplexNoiseCanvas& noise = canvas("Static", {30.7f, 20.2f});
    frames(1, kVisualsDt);
    const SpriteDef* s = noise.object().get<UiImage>().current();
    ASSERT_NE(s, nullptr);
    Textures& tex = textures(world);
    EXPECT_EQ(tex.width(s->texture), 30);  // 30.7 x 20.2 units, truncated
    EXPECT_EQ(tex.height(s->texture), 20);
    for (int x = 0; x < 30; ++x)
        for (int y = 0; y < 20; ++y) EXPECT_EQ(tex.get_pixel(s->texture, x, y).a, 1.0f);
    EXPECT_EQ(draws_in_a_frame(), 2 * 3 * 600);  // two routines after the start, three draws a pixel
    // Switched off, both routines stop; on again, the routine of the activation draws at
    // once, alone from then on.
    noise.set_enabled(false);
    EXPECT_EQ(draws_in_a_frame(), 0);
    noise.set_enabled(true);
    EXPECT_EQ(draws_in_a_frame(), 3 * 600);
}

// Each redraw takes the stream's draws column by column, each column from its first row,
// red, green and blue a pixel.
TEST_F(VisualsTest, TheCanvasDrawsColumnsOfRowsRedGreenBlue) {
    Random draws = world.random();
    const UiImage& image = canvas("Static", {3, 2}).object().get<UiImage>();
    frames(1, kVisualsDt);  // the set-up's routine draws, then the activation's over it
    for (int i = 0; i < 3 * 2 * 3; ++i) draws.value();  // the set-up's
    const TextureId t = image.current()->texture;
    const std::uint8_t* px = textures(world).pixels(t);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 2; ++y) {
            SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
            const std::uint8_t* p = px + (y * 3 + x) * 4;
            EXPECT_EQ(p[0], to_byte(draws.value()));
            EXPECT_EQ(p[1], to_byte(draws.value()));
            EXPECT_EQ(p[2], to_byte(draws.value()));
        }
}

TEST_F(VisualsTest, ACanvasTooSmallOrAStarFieldWithoutPixelsMakesNoTextureAndSaysSo) {
    const UiImage& image = canvas("Thin", {0.9f, 40}).object().get<UiImage>();
    made<StarField>("Sky", {}, [](StarField& s) { s.width = 0; });
    frames(2, kVisualsDt);
    EXPECT_EQ(image.current(), nullptr);
    EXPECT_TRUE(world.log().contains("SimplexNoiseCanvas on 'Thin': an image of 0.9"));
    EXPECT_TRUE(world.log().contains("StarField on 'Sky': a sky of 0 x 512 pixels cannot be made"));
    EXPECT_EQ(world.find_path("StarField"), nullptr);
}

TEST_F(VisualsTest, TheStarFieldPaintsOnceAtTheOrigin) {
    struct Case {
        const char* what;
        int w, h;
        float density, brightness;
        bool any_light;
    };
    const Case cases[] = {
        {"no stars: black", 16, 16, 0, 2, false},
        {"stars of no brightness: black too", 16, 16, 0.5f, 0, false},
        {"one pixel, always a star", 1, 1, 2, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(load("Practice"));
        made<StarField>("Maker", {4, 4}, [&](StarField& s) {
            s.width = c.w, s.height = c.h, s.starDensity = c.density, s.starBrightness = c.brightness;
        });
        frames(1, kVisualsDt);
        Ref<Object> sky = world.find_path("StarField");
        ASSERT_NE(sky, nullptr);
        EXPECT_EQ(sky->position(), Vec3(0, 0));
        EXPECT_EQ(sky->parent(), nullptr);
        const SpriteDef* s = sky->get<Sprite>().current();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->pivot, Vec2(0, 0));
        EXPECT_EQ(s->pixels_per_unit, 100);
        bool light = false;
        for (int x = 0; x < c.w; ++x)
            for (int y = 0; y < c.h; ++y) {
                Color p = textures(world).get_pixel(s->texture, x, y);
                EXPECT_EQ(p.a, 1.0f);
                light |= p.r > 0;
            }
        EXPECT_EQ(light, c.any_light);
    }
    // Two fields, two skies.
    made<StarField>("One", {});
    made<StarField>("Two", {});
    frames(1, kVisualsDt);
    int skies = 0;
    for (Object& o : world.objects()) skies += o.name() == "StarField";
    EXPECT_EQ(skies, 3);
}

// The sky is painted when first drawn, but the game's random stream moves on at the start
// as though it had been: the next draw is the one after the sky's, whatever the density.
TEST_F(VisualsTest, TheStarFieldMovesTheStreamOnAsItsPaintingWould) {
    for (float density : {-1.0f, 0.0f, 0.01f, 0.5f, 0.999f, 1.0f, 2.0f}) {
        SCOPED_TRACE(density);
        world.random().seed(11);
        Random painted = world.random();
        for (int i = 0; i < 37 * 23; ++i)
            if (painted.value() < density) painted.range(0.0f, 2.0f);
        made<StarField>("Maker", {}, [&](StarField& s) { s.width = 37, s.height = 23, s.starDensity = density; });
        frames(1, kVisualsDt);
        EXPECT_EQ(world.random().next_u64(), painted.next_u64());
    }
}

// The sky takes the stream's draws row by row, each row from its first column: a star where
// the draw is below the density, its grey a second draw up to the brightness.
TEST_F(VisualsTest, TheStarFieldDrawsRowsOfColumnsAndGreysUpToItsBrightness) {
    world.random().seed(5);
    Random draws = world.random();
    made<StarField>("Maker", {}, [](StarField& s) {
        s.width = 4, s.height = 3, s.starDensity = 0.5f, s.starBrightness = 0.8f;
    });
    frames(1, kVisualsDt);
    const SpriteDef* sky = world.find_path("StarField")->get<Sprite>().current();
    ASSERT_NE(sky, nullptr);
    const std::uint8_t* px = textures(world).pixels(sky->texture);
    int stars = 0;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
            const bool star = draws.value() < 0.5f;
            const std::uint8_t grey = star ? to_byte(draws.range(0.0f, 0.8f)) : 0;
            stars += star;
            EXPECT_EQ(px[(y * 4 + x) * 4], grey);
        }
    EXPECT_GT(stars, 2);
}

// About one pixel in a hundred of a large sky is a star: 10,486 of 1024 x 1024 on average,
// give or take 102; the bounds are four times that.
TEST_F(VisualsTest, ALargeSkyHasStarsAtItsDensity) {
    made<StarField>("Maker", {}, [](StarField& s) { s.width = s.height = 1024; });
    frames(1, kVisualsDt);
    const SpriteDef* sky = world.find_path("StarField")->get<Sprite>().current();
    ASSERT_NE(sky, nullptr);
    const std::uint8_t* px = textures(world).pixels(sky->texture);
    int stars = 0;
    for (std::size_t i = 0; i < std::size_t{1024} * 1024; ++i) stars += px[i * 4] > 0;
    EXPECT_GE(stars, 10486 - 4 * 102);
    EXPECT_LE(stars, 10486 + 4 * 102);
}

TEST_F(VisualsTest, TheSkysTextureLivesAsLongAsTheSkyObject) {
    StarField& field = made<StarField>("Maker", {}, [](StarField& s) { s.width = s.height = 8; });
    frames(1, kVisualsDt);
    Ref<Object> sky(world.find_path("StarField"));
    ASSERT_TRUE(sky);
    const TextureId texture = sky->get<Sprite>().current()->texture;
    world.destroy(field.object());  // the maker goes: the sky stays as it was
    frames(1, kVisualsDt);
    ASSERT_TRUE(sky);
    EXPECT_TRUE(textures(world).valid(texture));
    EXPECT_EQ(textures(world).get_pixel(texture, 0, 0).a, 1);
    world.destroy(*sky);  // the sky goes: its texture with it
    frames(1, kVisualsDt);
    EXPECT_FALSE(textures(world).valid(texture));
}

// The boss level stands before a keep of its own, painted as the wave level's scenery is:
// between the HUD and the grass the picture is the keep's stone and its fire light, not
// the bare black of the night with its grey stars.
TEST_F(VisualsTest, TheBossLevelHasAKeepForItsBackdrop) {
    ASSERT_TRUE(load("Boss"));
    Renderer& r = attach_renderer(world);
    frames(2, kVisualsDt);
    std::vector<std::uint8_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(r.read_pixels(px, w, h));
    int night = 0, all = 0;
    for (int y = 200; y < 480; ++y)
        for (int x = 0; x < w; ++x, ++all) {
            const std::uint8_t* p = &px[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4];
            night += p[0] == p[1] && p[1] == p[2];  // black or a star
        }
    EXPECT_LT(night, all / 20);
}

// Where a cloud of the wave level's sky is, no star of the sky behind it shines through:
// nothing there is brighter than the cloud's own lit colour.
TEST_F(VisualsTest, NoStarShinesThroughTheWaveLevelsClouds) {
    ASSERT_TRUE(load("Wave"));
    Renderer& r = attach_renderer(world);
    at("Spawner").set_active(false);
    Object& clouds = at("Clouds");
    clouds.get<MoveBackground>().set_enabled(false);  // held still, to be seen with and without
    auto sky = [&] {
        frames(1, kVisualsDt);
        std::vector<std::uint8_t> px;
        int w = 0, h = 0;
        EXPECT_TRUE(r.read_pixels(px, w, h));
        return px;
    };
    const std::vector<std::uint8_t> with = sky();
    clouds.get<Sprite>().set_enabled(false);
    const std::vector<std::uint8_t> without = sky();
    const int lit = 0x8a + 0x93 + 0xc8;  // the clouds' lit colour, summed
    int covered = 0, bright = 0;
    for (std::size_t row = 70; row < 220; ++row)  // under the HUD, above the hills
        for (std::size_t x = 0; x < 1280; ++x) {
            const std::size_t i = (row * 1280 + x) * 4;
            if (with[i] == without[i] && with[i + 1] == without[i + 1] && with[i + 2] == without[i + 2]) continue;
            ++covered;
            bright += with[i] + with[i + 1] + with[i + 2] > lit;
        }
    EXPECT_GT(covered, 10000) << "the clouds are in view";
    EXPECT_EQ(bright, 0);
}

TEST_F(VisualsTest, ParallaxLayersFollowTheKnightsX) {
    struct Case {
        float knight, two, three;
    };
    const Case cases[] = {{-8, -0.05f, -0.23f}, {0, 0.0407f, -0.374f}, {8, 0.1313f, -0.518f}, {16, 0.2220f, -0.662f}};
    Object& knight = world.create_object("Knight");
    Object& two = world.create_object("Two", {0, 5, 3});
    Object& three = world.create_object("Three", {0, -5});
    auto& p = made<BackgroundAnimation>("Parallax", {}, [&](BackgroundAnimation& b) {
        auto set = [&](const char* f, Object& o) { *static_cast<Ref<Object>*>(b.type().field(f)->access(b)) = &o; };
        set("layerTwo", two);
        set("layerThree", three);
        set("player", knight);
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.knight);
        knight.set_position({c.knight, 0});
        frames(1, kVisualsDt);
        EXPECT_NEAR(two.position().x, c.two, 1e-3);
        EXPECT_NEAR(three.position().x, c.three, 1e-3);
        EXPECT_EQ(two.position().y, 1.22f);  // whatever height and depth it had
        EXPECT_EQ(two.position().z, 0.0f);
        EXPECT_NEAR(p.playersWay, (c.knight + 8) / 0.15f, 1e-3);
    }
    // The ranges its set-up writes, which no step reads.
    auto range = [&](const char* f) { return *static_cast<Vec2*>(p.type().field(f)->access(p)); };
    EXPECT_EQ(range("layerTwoMin"), Vec2(-0.05f, 1.22f));
    EXPECT_EQ(range("layerTwoMax"), Vec2(0.12f, 1.22f));
    EXPECT_EQ(range("layerThreeMin"), Vec2(-0.23f, 1.22f));
    EXPECT_EQ(range("layerThreeMax"), Vec2(-0.04f, 1.22f));
}

TEST_F(VisualsTest, AScrollingLayerWrapsWithOneLinePerJump) {
    auto& m = made<MoveBackground>("Clouds", {1, 3, 2}, [](MoveBackground& b) {
        b.speed = -4;
        b.PontoDeDestino = 0;
        b.PontoOriginal = 1;
    });
    constexpr float dt = 0.0625f;  // exact steps of 0.25
    frames(3, dt);                 // 1 -> 0.75 -> 0.5 -> 0.25
    EXPECT_EQ(m.object().position().x, 0.25f);
    frames(1, dt);  // 0: at the destination, back to 1 exactly
    EXPECT_EQ(m.object().position(), Vec3(1, 3, 2));
    EXPECT_EQ(world.log().count_containing("hhhh"), 1u);
    // Stopped clock: no movement, but at the destination it still jumps and says so.
    world.set_time_scale(0);
    m.object().set_position({-1, 3, 2});
    frames(2, dt);
    EXPECT_EQ(m.object().position().x, 1.0f);
    EXPECT_EQ(world.log().count_containing("hhhh"), 2u);
}

}  // namespace
}  // namespace ek::test
