// The world and the HUD are drawn into a picture at the art's grid and scaled to the
// screen once; text, and art finer than the grid, are drawn at the screen's own pixels.
// What a phone's screen costs in blended pixels, and that the picture shows what drawing
// at the screen's pixels shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "enemies/active_agent.h"
#include "engine/render/draw_list.h"
#include "engine/render/renderer.h"
#include "platform/graphics.h"
#include "platform/ui.h"
#include "support/game_fixture.h"
#include "support/screen_picture.h"

namespace ek::test::picture {
namespace {

// 844 x 390 page pixels at 3 pixels each, as a phone held sideways.
constexpr int kPhoneW = 2532, kPhoneH = 1170;

class PictureOfTheGame : public GameTest {
protected:
    Renderer& attach(int w, int h, bool picture = true) {
        RendererOptions o;
        o.width = w;
        o.height = h;
        o.picture = picture;
        Renderer& r = attach_renderer(world, o);
        std::string error;
        EXPECT_TRUE(r.open(o, error)) << error;
        return r;
    }
    // The 4th wave's arrows falling among soldiers, as the spawner sends them.
    void crowd() {
        ActiveAgent& agent = at("Spawner").get<ActiveAgent>();
        agent.set_enabled(false);
        for (int i = 0; i < 8; ++i) world.instantiate(*agent.arrowPrefab, Vec3{-8.0f + 2.2f * static_cast<float>(i), 3.0f + static_cast<float>(i % 3)});
        for (int i = 0; i < 6; ++i) world.instantiate(*agent.enemyPrefab, Vec3{-9.0f + 3.5f * static_cast<float>(i), 0});
    }
};

TEST_F(PictureOfTheGame, APhonesScreenBlendsAtMostOneAndAHalfMegapixelsAFrame) {
    struct Case {
        const char* scene;
        const char* shown;  // a panel shown over the level, or none
        bool crowded;
    } const cases[] = {
        {"Mainmenu", nullptr, false},     {"Wave", nullptr, true}, {"Wave", "Hud/DeathPanel", true},
        {"Wave", "Hud/PausePanel", true}, {"Boss", nullptr, false}, {"Boss", "Fade", false},
    };
    Renderer& r = attach(kPhoneW, kPhoneH);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scene << " " << (c.shown ? c.shown : ""));
        ASSERT_TRUE(load(c.scene));
        if (c.crowded) crowd();
        frames(30);
        if (c.shown) {
            Object& o = at(c.shown);
            o.set_active(true);
            if (UiImage* veil = o.find<UiImage>().get(); veil && std::string(c.shown) == "Fade") veil->color.a = 0.6f;
        }
        frames(2);
        read_picture(r);
        EXPECT_LE(r.stats().blended, 1'500'000u);
        EXPECT_GT(r.stats().blended, 0u);
    }
}

TEST_F(PictureOfTheGame, ShowsAtTheArtsGridWhatTheScreensOwnPixelsShow) {
    // The same frame both ways: what differs is where an edge fell between the picture's
    // pixels, a pixel or two along the edges of what moves.
    for (int w : {1280, 1920}) {
        for (const char* scene : {"Wave", "Mainmenu"}) {
            SCOPED_TRACE(testing::Message() << scene << " at " << w);
            ASSERT_TRUE(load(scene));
            Renderer& r = attach(w, w * 9 / 16);
            frames(90);
            const ScreenPicture pictured = read_picture(r);
            EXPECT_EQ(r.stats().picture_w, 640);
            attach(w, w * 9 / 16, false);
            const ScreenPicture straight = read_picture(r);
            int differ = 0;
            for (std::size_t i = 0; i < pictured.rgba.size(); i += 4)
                for (std::size_t k = 0; k < 3; ++k)
                    if (std::abs(pictured.rgba[i + k] - straight.rgba[i + k]) > 8) {
                        ++differ;
                        break;
                    }
            EXPECT_LT(differ, pictured.w * pictured.h / 50) << "more than 2 % of the pixels differ";
        }
    }
}

// --- the two passes, on small fixtures ---

constexpr std::uint32_t kRed = 0xff0000, kGreen = 0x00ff00, kBlue = 0x0000ff;

class PictureTest : public WorldTest {
protected:
    PictureTest() {
        drawn();
        Camera& cam = world.create_object("Cam").add<Camera>();
        cam.size = 5.625f;
        cam.background = {0, 0, 0, 1};
    }
    Renderer& attach(int w, int h) {
        RendererOptions o;
        o.width = w;
        o.height = h;
        return attach_renderer(world, o);
    }
    DrawList& list() { return drawn(); }
    // A texture of w x h pixels of one colour, or of two in a checker.
    TextureId texture(int w, int h, Color a, Color b) {
        Textures& t = textures(world);
        TextureId id = t.create(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) t.set_pixel(id, x, y, (x + y) % 2 ? b : a);
        t.apply(id);
        return id;
    }
    static ScreenQuad box(float x, float y, float w, float h, Color c) { return ScreenQuad{0, {}, x, y, w, h, c}; }
};

TEST_F(PictureTest, TextAtTheScreensPixelsKeepsItsPlaceInTheDrawingOrder) {
    Renderer& r = attach(1280, 720);  // two screen pixels to each of the picture's
    const TextureId text = texture(120, 60, {0, 1, 0, 1}, {0, 1, 0, 1});
    frames(1);
    list().add(box(0, 0, 600, 300, {1, 0, 0, 1}));  // under the text
    ScreenQuad label{text, {0, 0, 120, 60}, 300, 150, 180, 90};
    label.screen_pixels = true;
    list().add(label);
    list().add(box(420, 0, 300, 300, {0, 0, 1, 1}));  // over its right part
    r.render();
    const ScreenPicture s = read_picture(r);
    EXPECT_EQ(s.at(100, 100), kRed);
    EXPECT_EQ(s.at(201, 101), kGreen) << "the text over the box drawn before it";
    EXPECT_EQ(s.at(270, 110), kGreen);
    EXPECT_EQ(s.at(290, 110), kBlue) << "the box drawn after the text over it";
    // One texture pixel to a screen pixel: 120 x 60 from (200, 100).
    EXPECT_EQ(s.at(200, 159), kGreen);
    EXPECT_EQ(s.at(199, 130), kRed);
    EXPECT_EQ(s.at(250, 160), kRed);
    EXPECT_EQ(r.stats().picture_w, 640);
}

TEST_F(PictureTest, AVeilOverTheCanvasTakesTheTextUnderItIntoThePicture) {
    Renderer& r = attach(1280, 720);
    const TextureId text = texture(120, 60, {0, 1, 0, 1}, {0, 1, 0, 1});
    frames(1);
    ScreenQuad label{text, {0, 0, 120, 60}, 300, 150, 180, 90};
    label.screen_pixels = true;
    list().add(label);
    list().add(box(0, 0, 1920, 1080, {0, 0, 0, 0.5f}));
    r.render();
    const ScreenPicture s = read_picture(r);
    auto half_green = [](std::uint32_t c) { return c >= 0x007e00u && c <= 0x0081ffu && (c & 0xff00ffu) == 0; };
    EXPECT_PRED1(half_green, s.at(210, 110)) << "dimmed by the veil over it";
    EXPECT_PRED1(half_green, s.at(318, 158)) << "squeezed into its place, not drawn a screen pixel a pixel";
    EXPECT_EQ(s.at(322, 162), 0u);
    EXPECT_LE(r.stats().blended, 640u * 360u + 60u * 30u);
}

TEST_F(PictureTest, AnOpaqueCoverHidesWhatIsUnderItAndIsCopiedWithoutBlending) {
    Renderer& r = attach(1280, 720);
    for (int i = 0; i < 5; ++i) {
        Sprite& s = world.create_object("S", Vec3{static_cast<float>(i), 0}).add<Sprite>();
        s.set_sprite(SpriteDef{0, 0, 0, 1, 1, {0.5f, 0.5f}, 1});
        s.color = {1, 0, 0, 0.5f};
    }
    frames(1);
    r.render();
    EXPECT_EQ(r.stats().copies, 5 + 1) << "the five, and the picture onto the screen";
    EXPECT_EQ(r.stats().blended, 5u * 32u * 32u);
    list().add(box(0, 0, 1920, 1080, {0, 0, 1, 1}));
    list().add(box(0, 0, 300, 300, {0, 1, 0, 0.5f}));
    r.render();
    EXPECT_EQ(r.stats().copies, 2 + 1) << "nothing under the cover is drawn";
    EXPECT_EQ(r.stats().blended, 100u * 100u);
    EXPECT_EQ(read_picture(r).at(640, 360), kBlue);
}

TEST_F(PictureTest, OnlyThePartOfASpriteThatIsNotClearIsDrawn) {
    Renderer& r = attach(1280, 720);
    Textures& t = textures(world);
    const TextureId id = t.create(4, 4);  // clear, but for a 2 x 1 middle: one opaque pixel, one half
    t.set_pixel(id, 1, 2, {1, 0, 0, 1});
    t.set_pixel(id, 2, 2, {1, 0, 0, 0.5f});
    t.apply(id);
    Sprite& s = world.create_object("S").add<Sprite>();
    s.set_sprite(SpriteDef{id, 0, 0, 4, 4, {0.5f, 0.5f}, 2});  // 16 picture pixels a texture pixel
    frames(1);
    const ScreenPicture shot = read_picture(r);
    EXPECT_EQ(r.stats().blended, 2u * 16u * 16u);
    // In its place: the drawn part lies where it lay in the whole, 32 screen pixels a
    // texture pixel, the opaque one left of the middle and the half one right of it.
    EXPECT_EQ(shot.at(608, 361), kRed);
    EXPECT_EQ(shot.at(639, 391), kRed);
    EXPECT_EQ(shot.at(607, 361), 0u);
    EXPECT_EQ(shot.at(620, 359), 0u);
    EXPECT_EQ(shot.at(620, 392), 0u);
    EXPECT_NEAR(static_cast<int>(shot.at(650, 370) >> 16), 128, 2);
    EXPECT_EQ(shot.at(672, 370), 0u);
}

TEST_F(PictureTest, ArtFinerThanThePicturesGridKeepsEveryPixel) {
    // The static's canvas has a pixel for every canvas pixel: a checker of one screen
    // pixel a square at 1920 x 1080, where the picture has one pixel for three.
    Renderer& r = attach(1920, 1080);
    const TextureId checker = texture(64, 64, {1, 1, 1, 1}, {0, 0, 0, 1});
    frames(1);
    list().add(ScreenQuad{checker, {0, 0, 64, 64}, 100, 100, 64, 64});
    r.render();
    const ScreenPicture s = read_picture(r);
    for (int x = 100; x < 110; ++x) EXPECT_NE(s.at(x, 120), s.at(x + 1, 120)) << "at " << x;
    EXPECT_EQ(r.stats().picture_w, 640);
}

}  // namespace
}  // namespace ek::test::picture
