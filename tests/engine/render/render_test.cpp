// Sprites, the camera and the renderer, drawn headless onto a software surface and read back.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <limits>

#include "engine/render/draw_list.h"
#include "engine/render/renderer.h"
#include "engine/render/screenshot.h"
#include "platform/graphics.h"
#include "support/program.h"
#include "support/screen_picture.h"
#include "support/world_fixture.h"

namespace ek::test {
namespace {

// Builds small worlds of sprites and a camera, steps them, and checks the result at one of two
// depths: the quads left in the draw list, or the pixels read back through a Renderer. The
// fixture's world ties these together, since the draw list, the textures and the renderer are all
// reached through it. A pixel test attaches a renderer first, makes its objects, then calls
// frame(), which steps the world and reads the picture. Expected positions are worked out by hand
// from the picture's size and the camera's, so changing either default moves the probe points of
// many tests. The last tests run the program itself and look at its exit status and PNG, or call
// parse_args() directly.
constexpr std::uint32_t kRed = 0xff0000, kGreen = 0x00ff00, kBlue = 0x0000ff, kBlack = 0x000000;
// The grey that camera() clears to, 32 = 0x20 in each channel. It differs from black so that a
// test can tell the camera's background from letterbox bars or a frame with no camera.
constexpr std::uint32_t kBackground = 0x202020;

// No renderer is attached by default: tests of quads alone do without one, and tests of pixels
// call attach() themselves.
class RenderTest : public WorldTest {
protected:
    // This counts as a reader of the draw list. Without one the list stays empty, as NoDrawer
    // below checks.
    RenderTest() { drawn(); }  // what the sprites give, with or without a renderer
    // The default size is 16:9, so there are no bars, and canvas units shrink by 1280 / 1920 =
    // 2/3. The pixel positions in the tests below assume it.
    Renderer& attach(int w = 1280, int h = 720) {
        RendererOptions o;
        o.width = w;
        o.height = h;
        return attach_renderer(world, o);
    }
    // Needs attach() first, as it takes the renderer from the world. The step comes before the
    // read so that changes made since the last frame reach the draw list and show in the picture.
    ScreenPicture frame() {
        frames(1);
        return read_picture(impl_of(world).system<Renderer>());
    }
    // The size is half the height seen: 5 shows 10 units, which is 72 pixels a unit on a 720 pixel
    // picture. A second call adds another camera and leaves the first one in charge while that is
    // enabled.
    Camera& camera(Vec2 at = {}, float size = 5) {
        Camera& c = world.create_object("Cam", at).add<Camera>();
        c.size = size;
        c.background = {32 / 255.0f, 32 / 255.0f, 32 / 255.0f, 1};
        return c;
    }
    // A texture of one colour per pixel, left to right.
    TextureId strip(std::initializer_list<Color> colours) {
        Textures& t = textures(world);
        // The texture is one pixel high, so a vertical mirror of it looks the same and tests can
        // tell left from right only.
        TextureId id = t.create(static_cast<int>(colours.size()), 1);
        int x = 0;
        for (Color c : colours) t.set_pixel(id, x++, 0, c);
        // Pixels set above stay on the CPU until this call; without it a renderer that had
        // uploaded the texture would go on showing the old ones.
        t.apply(id);
        return id;
    }
    // The reference lives as long as its object. Tests that loop over cases destroy the object at
    // the end of each, or its quads would join the next case's.
    Sprite& sprite(Vec2 at, SpriteDef def, std::string name = "S") {
        Sprite& s = world.create_object(std::move(name), at).add<Sprite>();
        s.set_sprite(def);
        return s;
    }
    DrawList& list() { return drawn(); }
};

// A world that nothing draws builds no draw list: the game's level runs on (sprites,
// particles, the HUD and its texts), and the first reader gets the next frame in full.
using NoDrawer = WorldTest;
// Built on the plain WorldTest because RenderTest's constructor already asks for the draw list and
// would make the first half of this test fail.
TEST_F(NoDrawer, BuildsNoQuadsUntilSomethingReadsThem) {
    world.set_data_dir(source_dir() + "/data");
    ASSERT_TRUE(load("Wave"));
    // Fetched as a system and not through drawn(), which would itself register the reader whose
    // absence is being tested.
    DrawList& dl = impl_of(world).system<DrawList>();
    frames(120);
    EXPECT_TRUE(dl.world.empty());
    EXPECT_TRUE(dl.screen.empty());
    drawn();
    frames(1);
    // Lower bounds and not exact counts, since the numbers depend on what the level's data holds.
    EXPECT_GT(dl.world.size(), 10u);
    EXPECT_GT(dl.screen.size(), 5u);
}

// --- sprites into the draw list, no renderer ---

TEST_F(RenderTest, SpriteMakesOneQuadFromItsObjectAndSprite) {
    // With no renderer attached the texture number is just carried into the quad, so 7 need not
    // exist.
    SpriteDef def{7, 2, 3, 40, 20, {0.25f, 0}, 20};
    Object& parent = world.create_object("P", Vec3{1, 1});
    parent.set_local_scale({2, 1});
    Object& o = world.create_object("S", Vec3{3, 4});
    // Parenting keeps the world position: the quad is still expected at (3, 4) under a parent at
    // (1, 1) with a scale of 2.
    o.set_parent(&parent);
    // Set after the parent because it is relative to it: (1, -3) times the parent's (2, 1) gives a
    // world scale of (2, -3).
    o.set_local_scale({1, -3});
    o.set_rotation(0.5f);
    Sprite& s = o.add<Sprite>();
    s.set_sprite(def);
    s.color = {1, 0, 0, 0.5f};
    s.flip_x = true;
    s.sorting_layer = "Foreground";
    s.order = -2;
    frames(1);
    // An assertion that stops the test, because the next line indexes the list.
    ASSERT_EQ(list().world.size(), 1u);
    const WorldQuad& q = list().world[0];
    EXPECT_EQ(q.texture, 7u);
    EXPECT_EQ(q.src.x, 2);
    EXPECT_EQ(q.src.w, 40);
    EXPECT_FLOAT_EQ(q.position.x, 3);
    EXPECT_FLOAT_EQ(q.position.y, 4);
    EXPECT_FLOAT_EQ(q.size.x, 4);   // 40 px / 20 ppu * 2
    EXPECT_FLOAT_EQ(q.size.y, -3);  // 20 px / 20 ppu * -3
    EXPECT_EQ(q.pivot, (Vec2{0.25f, 0}));
    EXPECT_NEAR(q.rotation, 0.5f, 1e-6f);
    EXPECT_EQ(q.tint, (Color{1, 0, 0, 0.5f}));
    EXPECT_TRUE(q.flip_x);
    // The negative y scale travels as a negative height in the quad's size and is not turned into
    // a flip, so a drawer has to honour both.
    EXPECT_FALSE(q.flip_y);
    EXPECT_EQ(q.layer, 3);
    EXPECT_EQ(q.order, -2);
}

TEST_F(RenderTest, ATiledSpriteCoversItsGridAroundThePivot) {
    Sprite& s = sprite({10, 0}, SpriteDef{1, 0, 0, 16, 16, {0.5f, 1}, 16});
    s.tiles = {3, 2};
    frames(1);
    ASSERT_EQ(list().world.size(), 6u);
    // A 3 x 2 grid of 1-unit tiles, hung from its top middle at (10, 0).
    const WorldQuad& first = list().world[0];
    // The first tile starts at x = 10 - 0.5 * 3 = 8.5 and y = 0 - 1 * 2 = -2, the grid's bottom
    // left. The last lies two columns right and one row up, at (10.5, -1). Each position is a
    // tile's own bottom left corner, hence the pivot of (0, 0).
    const WorldQuad& last = list().world[5];
    EXPECT_EQ(first.pivot, (Vec2{0, 0}));
    EXPECT_FLOAT_EQ(first.position.x, 8.5f);
    EXPECT_FLOAT_EQ(first.position.y, -2);
    EXPECT_FLOAT_EQ(last.position.x, 10.5f);
    EXPECT_FLOAT_EQ(last.position.y, -1);
    EXPECT_FLOAT_EQ(last.size.x, 1);
}

TEST_F(RenderTest, TileCountsPastTheLimitDrawOnceWithOneError) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Vec2 tiles;
        std::size_t quads;
        bool error;
    };
    // Counts are rounded, then held to at least one: 2.6 gives 3, and -5 gives 1. The limit is on
    // the product, so 64 x 64 = 4096 still draws in full while 65 x 64 = 4160 falls back to a
    // single quad. Values that are not finite count as past the limit, even -infinity, which a
    // plain lower bound would turn into one.
    const Case cases[] = {
        {{3, 2}, 6, false},          {{0.2f, -5}, 1, false},  // below one counts as one
        {{2.6f, 1}, 3, false},       {{4096, 1}, 4096, false}, {{64, 64}, 4096, false},
        {{4097, 1}, 1, true},        {{65, 64}, 1, true},      {{100000, 100000}, 1, true},
        {{1e30f, 1e30f}, 1, true},   {{nan, 1}, 1, true},      {{1, -inf}, 1, true},
    };
    Object& parent = world.create_object("Ground");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tiles.x) + " x " + std::to_string(c.tiles.y));
        world.log().clear();
        Sprite& s = sprite({0, 0}, SpriteDef{1, 0, 0, 16, 16, {0.5f, 0}, 16}, "Tiles");
        // The parent gives the object the path 'Ground/Tiles', which the message is searched for
        // below.
        s.object().set_parent(&parent);
        s.tiles = c.tiles;
        // Three frames, so that an error logged on each would be counted as three.
        frames(3);
        EXPECT_EQ(list().world.size(), c.quads);
        EXPECT_EQ(world.log().count_containing("Sprite on 'Ground/Tiles': tiles ["), c.error ? 1u : 0u)
            << "one line, not one a frame";
        world.destroy_now(s.object());
    }
    // Put right, then wrong again: reported again.
    Sprite& s = sprite({0, 0}, SpriteDef{}, "Again");
    world.log().clear();
    // The report is held back while the counts stay wrong and is armed again by a good value. Two
    // frames at each of the three values therefore log two lines, not four.
    for (Vec2 t : {Vec2{1e9f, 1}, Vec2{2, 1}, Vec2{1e9f, 1}}) {
        s.tiles = t;
        frames(2);
    }
    EXPECT_EQ(world.log().count_containing("Sprite on 'Again': tiles [1e+09, 1]"), 2u);
}

TEST_F(RenderTest, OnlyEnabledSpritesOnActiveObjectsWithASpriteDraw) {
    Sprite& a = sprite({0, 0}, SpriteDef{});
    Sprite& b = sprite({1, 0}, SpriteDef{});
    Sprite& none = world.create_object("None").add<Sprite>();  // no sprite named
    // A name the library does not know yet. The sprite draws nothing until it is added further
    // down.
    none.sprite = "no/such";
    auto count = [&] {
        frames(1);
        return list().world.size();
    };
    EXPECT_EQ(count(), 2u);
    EXPECT_EQ(count(), 2u) << "the list holds one frame, not an accumulation";
    a.set_enabled(false);
    EXPECT_EQ(count(), 1u);
    b.object().set_active(false);
    EXPECT_EQ(count(), 0u);
    a.set_enabled(true);
    b.object().set_active(true);
    EXPECT_EQ(count(), 2u);
    // No sprite is touched here, so the third quad shows that an unresolved name is looked up
    // again in later frames.
    textures(world).add_sprite("no/such", SpriteDef{});
    EXPECT_EQ(count(), 3u) << "a named sprite is found once the library has it";
    // The frame stepped after this lets the destruction take effect before count() steps another
    // and reads the list. What remains is the first sprite and the one found by name.
    world.destroy(b.object());
    frames(1);
    EXPECT_EQ(count(), 2u);
}

TEST_F(RenderTest, MainCameraIsTheFirstMadeEnabledOne) {
    EXPECT_EQ(main_camera(world), nullptr);
    Camera& first = camera({1, 0});
    Camera& second = camera({2, 0});
    EXPECT_EQ(main_camera(world)->position().x, 1);
    first.set_enabled(false);
    EXPECT_EQ(main_camera(world)->position().x, 2);
    // Turning off the object rules a camera out just as disabling the component does.
    second.object().set_active(false);
    EXPECT_EQ(main_camera(world), nullptr);
    // The first camera takes over again once enabled, so the choice goes by the order of making
    // and not by which was enabled last.
    first.set_enabled(true);
    EXPECT_EQ(main_camera(world)->position().x, 1);
}

// --- pictures ---

TEST_F(RenderTest, SolidSpriteLandsWhereTheCameraSeesIt) {
    attach();
    camera({1, 0});  // 720 px for 10 units: 72 px a unit
    struct Case {
        Vec2 pivot;
        int left, top;  // expected screen rectangle, 144 x 144
    } const cases[] = {
        {{0.5f, 0.5f}, 712, 216},  // centred on (3, 1): x 640 + 2 * 72, y 360 - 72
        {{0, 0}, 784, 144},        // bottom-left corner on (3, 1)
        {{1, 1}, 640, 288},        // top-right corner on (3, 1)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pivot " << c.pivot.x << "," << c.pivot.y);
        // Texture 0 is a white pixel; the tint makes it green. Half a pixel per unit: 2 units.
        Sprite& s = sprite({3, 1}, SpriteDef{0, 0, 0, 1, 1, c.pivot, 0.5f});
        s.color = {0, 1, 0, 1};
        ScreenPicture p = frame();
        ASSERT_EQ(p.w, 1280);
        // Two opposite corners just inside the rectangle, then one pixel beyond each of the four
        // sides, so that a shift or a size wrong by a single pixel fails.
        EXPECT_EQ(p.at(c.left, c.top), kGreen);
        EXPECT_EQ(p.at(c.left + 143, c.top + 143), kGreen);
        EXPECT_EQ(p.at(c.left - 1, c.top + 72), kBackground);
        EXPECT_EQ(p.at(c.left + 144, c.top + 72), kBackground);
        EXPECT_EQ(p.at(c.left + 72, c.top - 1), kBackground);
        EXPECT_EQ(p.at(c.left + 72, c.top + 144), kBackground);
        world.destroy_now(s.object());
    }
}

TEST_F(RenderTest, LetterboxBarsAroundTheCanvas) {
    struct Case {
        int w, h;
        // The scale is the smaller of width / 1920 and height / 1080, and the bars share what is
        // left. For 1280 x 1024 that is 2/3, a canvas 720 high, and (1024 - 720) / 2 = 152 above
        // and below.
        float scale, off_x, off_y;
    } const cases[] = {
        {1280, 1024, 2.0f / 3.0f, 0, 152},  // taller than 16:9: bars top and bottom
        {1600, 720, 2.0f / 3.0f, 160, 0},   // wider: bars left and right
        {1920, 1080, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        // Each case gets a world of its own, as each attaches a renderer of a different size.
        World fresh;
        fresh.log().set_echo(false);
        RendererOptions o;
        o.width = c.w;
        o.height = c.h;
        Renderer& r = attach_renderer(fresh, o);
        Camera& cam = fresh.create_object("Cam").add<Camera>();
        cam.background = {0, 0, 1, 1};
        // A world sprite far bigger than the view: the bars still stay black.
        Sprite& big = fresh.create_object("Big").add<Sprite>();
        // One pixel at 0.01 pixels a unit is 100 units across, while the camera sees far less.
        big.set_sprite(SpriteDef{0, 0, 0, 1, 1, {0.5f, 0.5f}, 0.01f});
        big.color = {1, 0, 0, 1};
        big.order = -1;
        // Steps before the quad below is added, because building a frame starts the list afresh
        // and would drop it.
        fresh.step_frame(1.0f / 60);
        DrawList& dl = impl_of(fresh).system<DrawList>();
        // As the UI would have in its drawing phase; render() draws the list again.
        dl.add(ScreenQuad{0, {}, 0, 0, 300, 150, {0, 1, 0, 1}});
        r.render();
        ScreenPicture p;
        ASSERT_TRUE(r.read_pixels(p.rgba, p.w, p.h));
        EXPECT_FLOAT_EQ(dl.viewport.scale, c.scale);
        EXPECT_FLOAT_EQ(dl.viewport.offset_x, c.off_x);
        EXPECT_FLOAT_EQ(dl.viewport.offset_y, c.off_y);
        EXPECT_EQ(dl.viewport.window_w, c.w);
        int x0 = static_cast<int>(c.off_x), y0 = static_cast<int>(c.off_y);
        int x1 = c.w - x0, y1 = c.h - y0;  // one past the canvas
        // Rounded and not cut off, since 2/3 has no exact float and a product just under 200 would
        // truncate to 199.
        int ux = static_cast<int>(std::lround(300 * c.scale)), uy = static_cast<int>(std::lround(150 * c.scale));
        EXPECT_EQ(p.at(x0, y0), kGreen) << "the UI quad starts at the canvas corner";
        EXPECT_EQ(p.at(x0 + ux - 1, y0 + uy - 1), kGreen);
        EXPECT_EQ(p.at(x0 + ux, y0 + uy), kRed);
        EXPECT_EQ(p.at(x1 - 1, y1 - 1), kRed);
        // Bars are probed just where the case has them; with an offset of 0 the probe would fall
        // outside the picture.
        if (y0 > 0) {
            EXPECT_EQ(p.at(c.w / 2, y0 - 1), kBlack);
            EXPECT_EQ(p.at(c.w / 2, y1), kBlack);
            EXPECT_EQ(p.at(c.w / 2, 0), kBlack);
            EXPECT_EQ(p.at(c.w / 2, c.h - 1), kBlack);
        }
        if (x0 > 0) {
            EXPECT_EQ(p.at(x0 - 1, c.h / 2), kBlack);
            EXPECT_EQ(p.at(x1, c.h / 2), kBlack);
        }
    }
}

TEST_F(RenderTest, DrawOrderIsLayerThenOrderThenSubmission) {
    attach();
    camera();
    struct Side {
        const char* layer;
        int order;
    };
    struct Case {
        Side first, second;  // the first is made first and is red; the second is blue
        // The two rows pairing Background with an unknown layer swap who is made first. Either
        // alone could pass by order of making; together they show that the unknown layer sorts
        // above Background.
        std::uint32_t on_top;
    } const cases[] = {
        {{"Default", 1}, {"Default", 0}, kRed},
        {{"Default", 0}, {"Default", 1}, kBlue},
        {{"Default", 0}, {"Default", 0}, kBlue},      // ties: the later one
        {{"Foreground", -5}, {"Default", 9}, kRed},   // the layer comes before the order
        {{"Background", 0}, {"NoSuchLayer", 0}, kBlue},  // unknown sorts as Default
        {{"NoSuchLayer", 0}, {"Background", 0}, kRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first.layer << "/" << c.first.order << " vs " << c.second.layer << "/"
                                        << c.second.order);
        Sprite& a = sprite({0, 0}, SpriteDef{0, 0, 0, 1, 1, {0.5f, 0.5f}, 1});
        a.color = {1, 0, 0, 1};
        a.sorting_layer = c.first.layer;
        a.order = c.first.order;
        Sprite& b = sprite({0.25f, 0}, SpriteDef{0, 0, 0, 1, 1, {0.5f, 0.5f}, 1});
        b.color = {0, 0, 1, 1};
        b.sorting_layer = c.second.layer;
        b.order = c.second.order;
        ScreenPicture p = frame();
        // At 72 pixels a unit the first sprite spans x 604 to 676 and the second, a quarter unit
        // to the right, 622 to 694. Column 660 lies in both.
        EXPECT_EQ(p.at(640 + 20, 360), c.on_top);  // where both cover
        world.destroy_now(a.object());
        world.destroy_now(b.object());
    }
}

TEST_F(RenderTest, FlipsMirrorsAndTurnsTheImage) {
    attach();
    camera();
    // Red on the left, blue on the right, 2 x 1 units centred on the origin: 144 x 72 px.
    TextureId id = strip({{1, 0, 0, 1}, {0, 0, 1, 1}});
    struct Case {
        const char* name;
        bool flip_x;
        Vec2 scale;
        float degrees;
        // Unturned, the image spans x 568 to 712, so 600 and 680 fall in its left and right
        // halves. After a quarter turn it spans y 288 to 432, and the probes move to 320 and 400.
        // Anticlockwise carries the right end, blue, to the top, which also checks that the
        // world's upward y is turned over for the screen.
        int ax, ay, bx, by;  // two probe points
        std::uint32_t a, b;
    } const cases[] = {
        {"plain", false, {1, 1}, 0, 600, 360, 680, 360, kRed, kBlue},
        {"flipX", true, {1, 1}, 0, 600, 360, 680, 360, kBlue, kRed},
        {"negative scale", false, {-1, 1}, 0, 600, 360, 680, 360, kBlue, kRed},
        {"both cancel", true, {-1, 1}, 0, 600, 360, 680, 360, kRed, kBlue},
        {"half turn", false, {1, 1}, 180, 600, 360, 680, 360, kBlue, kRed},
        {"quarter turn anticlockwise", false, {1, 1}, 90, 640, 320, 640, 400, kBlue, kRed},
        {"quarter turn clockwise", false, {1, 1}, -90, 640, 320, 640, 400, kRed, kBlue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sprite& s = sprite({0, 0}, SpriteDef{id, 0, 0, 2, 1, {0.5f, 0.5f}, 1});
        s.flip_x = c.flip_x;
        s.object().set_local_scale(c.scale);
        s.object().set_rotation(deg_to_rad(c.degrees));
        ScreenPicture p = frame();
        EXPECT_EQ(p.at(c.ax, c.ay), c.a);
        EXPECT_EQ(p.at(c.bx, c.by), c.b);
        world.destroy_now(s.object());
    }
}

TEST_F(RenderTest, MirroringTurnsAboutThePivot) {
    attach();
    camera();
    // Pivot at the left edge: mirrored, the sprite lies left of its object.
    Sprite& s = sprite({0, 0}, SpriteDef{0, 0, 0, 1, 1, {0, 0.5f}, 1});
    s.color = {0, 1, 0, 1};
    ScreenPicture p = frame();
    EXPECT_EQ(p.at(640 + 36, 360), kGreen);
    EXPECT_EQ(p.at(640 - 36, 360), kBackground);
    // The sprite is one plain colour, so this tests its place and not its image: mirroring must
    // move the whole rectangle to the other side of the pivot, here from x 640..712 to 568..640.
    s.flip_x = true;
    p = frame();
    EXPECT_EQ(p.at(640 + 36, 360), kBackground);
    EXPECT_EQ(p.at(640 - 36, 360), kGreen);
}

TEST_F(RenderTest, TintAndAlphaBlend) {
    attach();
    Camera& cam = camera();
    // On black the result is the source's share alone: red 1 * 0.5 gives 128, and green 0.5 * 0.5
    // gives 64. The tolerance of 2 leaves room for rounding in the blend.
    cam.background = {0, 0, 0, 1};
    // The clear pixel is white underneath, so ignoring its alpha would show the tint there and not
    // black.
    TextureId id = strip({{1, 1, 1, 1}, {1, 1, 1, 0}});  // opaque, then clear
    Sprite& s = sprite({0, 0}, SpriteDef{id, 0, 0, 2, 1, {0.5f, 0.5f}, 1});
    s.color = {1, 0.5f, 0, 0.5f};
    ScreenPicture p = frame();
    std::uint32_t left = p.at(600, 360);
    EXPECT_NEAR(static_cast<int>(left >> 16), 128, 2);
    EXPECT_NEAR(static_cast<int>((left >> 8) & 0xff), 64, 2);
    EXPECT_EQ(left & 0xff, 0u);
    EXPECT_EQ(p.at(680, 360), kBlack) << "a clear texture pixel shows what is behind";
}

TEST_F(RenderTest, TextureIsUploadedAgainAfterApply) {
    attach();
    camera();
    TextureId id = strip({{1, 0, 0, 1}});
    sprite({0, 0}, SpriteDef{id, 0, 0, 1, 1, {0.5f, 0.5f}, 1});
    // This first picture makes the renderer upload the texture; without it the later checks would
    // not show that an existing upload is replaced.
    EXPECT_EQ(frame().at(640, 360), kRed);
    textures(world).set_pixel(id, 0, 0, {0, 0, 1, 1});
    EXPECT_EQ(frame().at(640, 360), kRed) << "pixels written without apply() stay on the CPU";
    textures(world).apply(id);
    EXPECT_EQ(frame().at(640, 360), kBlue);
    // A second round, so that noticing a change once and then keeping that upload would fail.
    textures(world).set_pixel(id, 0, 0, {0, 1, 0, 1});
    textures(world).apply(id);
    EXPECT_EQ(frame().at(640, 360), kGreen);
}

TEST_F(RenderTest, SubRectangleOfATexture) {
    attach();
    camera();
    TextureId id = strip({{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}});
    sprite({0, 0}, SpriteDef{id, 1, 0, 1, 1, {0.5f, 0.5f}, 1});
    ScreenPicture p = frame();
    // The sprite is 72 pixels wide, so 35 from its middle is close to each edge. Red or blue there
    // would mean that the neighbouring texture pixels leak into the sub-rectangle.
    EXPECT_EQ(p.at(640 - 35, 360), kGreen);
    EXPECT_EQ(p.at(640 + 35, 360), kGreen);
}

TEST_F(RenderTest, NoCameraDrawsNoWorld) {
    attach();
    // Ten units across, enough to cover the middle of any ordinary view, so black there means that
    // the world was not drawn at all.
    Sprite& s = sprite({0, 0}, SpriteDef{0, 0, 0, 1, 1, {0.5f, 0.5f}, 0.1f});
    s.color = {1, 0, 0, 1};
    EXPECT_EQ(frame().at(640, 360), kBlack);
}

TEST_F(RenderTest, SceneDataSetsSpriteAndCamera) {
    TextureId id = strip({{1, 0, 0, 1}, {0, 1, 0, 1}});
    textures(world).add_sprite("test/red", SpriteDef{id, 0, 0, 2, 1, {0.5f, 0.5f}, 1});
    ASSERT_TRUE(load("RenderScene"));
    Sprite& s = at("Block").get<Sprite>();
    EXPECT_TRUE(s.flip_x);
    EXPECT_EQ(s.sorting_layer, "Characters");
    EXPECT_EQ(s.order, 3);
    EXPECT_EQ(at("Cam").get<Camera>().size, 5);
    // Attached after the scene is loaded, so this also covers a renderer joining a world that
    // already has its objects.
    attach();
    ScreenPicture p = frame();
    // Block: 4 x 2 units centred on (2, 1) -> 288 x 144 px centred on (784, 288); flipped.
    EXPECT_EQ(p.at(784 - 100, 288), kGreen);
    EXPECT_EQ(p.at(784 + 100, 288), kRed);
    // A point well clear of the block, showing the background colour that the scene's data gives
    // its camera.
    EXPECT_EQ(p.at(100, 600), kBlue);
}

TEST_F(RenderTest, ASurfaceRendersOnlyThePicturesThatAreRead) {
    attach(64, 36);
    camera().background = {0, 0, 1, 1};
    Renderer& r = impl_of(world).system<Renderer>();
    frames(50);
    EXPECT_EQ(r.renders(), 0u) << "headless frames cost no software rendering";
    EXPECT_EQ(list().viewport.window_w, 64) << "pointer mapping still follows the target";
    // The step inside frame() still renders nothing; the one render counted below comes from the
    // read.
    ScreenPicture p = frame();
    EXPECT_EQ(r.renders(), 1u);
    EXPECT_EQ(p.at(10, 10), kBlue);
}

// A window (here a software one on the dummy driver) shows a new picture only when the
// frame would draw something else than the screen shows: a still scene costs the screen
// nothing after its first picture, whatever moves or changes is drawn in its frame.
TEST_F(RenderTest, AWindowShowsAPictureOnlyWhenItDiffersFromTheOneShown) {
    RendererOptions o;
    o.target = RendererOptions::Target::window;
    o.width = 64;
    o.height = 36;
    Renderer& r = attach_renderer(world, o);
    Camera& cam = camera();
    const TextureId tex = strip({{1, 0, 0, 1}});
    Sprite& s = sprite({0, 0}, {tex, 0, 0, 1, 1, {0.5f, 0.5f}, 1});
    frames(1);
    // The first picture has to be shown before the cases begin, or the "nothing" case would have
    // no earlier picture to match.
    ASSERT_TRUE(r.presented());
    struct Case {
        const char* change;
        std::function<void()> make;
        bool shown;
    };
    // The order matters: all the cases share one world, and each is compared with the picture the
    // one before it left. The texture case leaves every quad as it was, so comparing quads alone
    // would miss it. The lost picture changes nothing in the frame and must be shown again even
    // so.
    const Case cases[] = {
        {"nothing", [] {}, false},
        {"a sprite moved", [&] { s.object().set_position({1, 0}); }, true},
        {"still again", [] {}, false},
        {"its texture's pixels", [&] { textures(world).set_pixel(tex, 0, 0, {0, 1, 0, 1}); textures(world).apply(tex); }, true},
        {"the camera", [&] { cam.size = 4; }, true},
        {"a tint", [&] { s.color = {1, 1, 1, 0.5f}; }, true},
        {"the window lost its picture", [&] { r.picture_lost(); }, true},
        {"still at last", [] {}, false},
    };
    for (const Case& c : cases) {
        // The counter runs on over all the cases, so each looks at its own difference, while
        // presented() tells of the latest frame.
        const std::uint64_t before = r.shown();
        c.make();
        frames(1);
        EXPECT_EQ(r.presented(), c.shown) << c.change;
        EXPECT_EQ(r.shown() - before, c.shown ? 1u : 0u) << c.change;
    }
}

// A window with a smallest size keeps to it when made smaller, and grows as it is asked.
TEST_F(RenderTest, AWindowIsNeverMadeSmallerThanItsSmallestSize) {
    RendererOptions o;
    o.target = RendererOptions::Target::window;
    o.min_width = 640;
    o.min_height = 360;
    Renderer& r = attach_renderer(world, o);
    SDL_Window* window = SDL_RenderGetWindow(r.sdl_renderer());
    ASSERT_NE(window, nullptr);
    // The middle size is too small in height alone: 1000 x 200 should become 1000 x 360, which
    // shows that each side is held to its minimum separately.
    const std::pair<int, int> asked[] = {{300, 200}, {1000, 200}, {1920, 1080}};
    for (const auto& [w, h] : asked) {
        // Resized through SDL directly, so the minimum has to be set on the window itself and not
        // just applied when it is opened.
        SDL_SetWindowSize(window, w, h);
        int gw = 0, gh = 0;
        SDL_GetWindowSize(window, &gw, &gh);
        EXPECT_EQ(gw, std::max(w, 640)) << w << "x" << h;
        EXPECT_EQ(gh, std::max(h, 360)) << w << "x" << h;
    }
}

TEST_F(RenderTest, PngRoundTrip) {
    attach(64, 36);
    camera().background = {0, 0, 1, 1};
    ScreenPicture p = frame();
    const std::string dir = test::temp_dir("ek_render");
    // Stops here if no folder was made, as the path below would otherwise point at the root of the
    // file system.
    ASSERT_FALSE(dir.empty());
    std::string path = dir + "/roundtrip.png";
    std::string error;
    ASSERT_TRUE(impl_of(world).system<Renderer>().save_png(path, error)) << error;
    ScreenPicture back;
    ASSERT_TRUE(load_png(path, back.rgba, back.w, back.h, error)) << error;
    EXPECT_EQ(back.w, 64);
    EXPECT_EQ(back.h, 36);
    // Every byte is compared, alpha included, so the file must keep the picture without loss.
    EXPECT_EQ(back.rgba, p.rgba);
    std::remove(path.c_str());
    // Loading the file just deleted must fail with a message that names the path.
    EXPECT_FALSE(load_png(path, back.rgba, back.w, back.h, error));
    EXPECT_NE(error.find(path), std::string::npos);
    std::filesystem::remove_all(dir);
}

// --- the program's --screenshot ---

// Each run in a folder of its own, so that suites running at once never share a file.
int run_binary(const std::string& dir, const std::string& args) {
    // A settings file of the test's own: a run must never touch the player's.
    return run_program("--settings " + dir + "/settings.json " + args);
}

TEST(ScreenshotFlag, WritesThePictureOfTheChosenFrame) {
    const std::string dir = test::temp_dir("ek_shot");
    ASSERT_FALSE(dir.empty());
    std::string path = dir + "/shot.png";
    std::string data = test_data_dir();
    // The part after the @ picks frame 2 of the 3 that are run.
    ASSERT_EQ(run_binary(dir, "--headless --data " + data + " --scene RenderScene --frames 3 --screenshot " + path + "@2"), 0);
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    std::string error;
    ASSERT_TRUE(load_png(path, rgba, w, h, error)) << error;
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    EXPECT_EQ(rgba[0], 0);  // the scene camera's blue background
    EXPECT_EQ(rgba[2], 255);
    // Deleted before the next run, or the old file would let that check pass with nothing written.
    std::remove(path.c_str());
    // Past the end of the run: taken at the end all the same.
    EXPECT_EQ(run_binary(dir, "--headless --data " + data + " --scene RenderScene --frames 1 --screenshot " + path + "@5"), 0);
    EXPECT_TRUE(load_png(path, rgba, w, h, error)) << error;
    std::remove(path.c_str());
    // A picture that cannot be written must show in the exit status, not just in a message.
    EXPECT_EQ(run_binary(dir, "--headless --data " + data + " --scene RenderScene --frames 1 --screenshot /no/such/dir/x.png"), 1);
    std::filesystem::remove_all(dir);
}

TEST(ScreenshotFlag, BadValuesAreOneLineErrors) {
    struct Case {
        const char* value;
        const char* message;
    } const cases[] = {
        {"x.png@0", "--screenshot: expected FILE or FILE@FRAME with FRAME from 1, got 'x.png@0'"},
        {"x.png@", "--screenshot: expected FILE or FILE@FRAME"},
        {"x.png@two", "--screenshot: expected FILE or FILE@FRAME"},
        {"x.png@-3", "--screenshot: expected FILE or FILE@FRAME"},
        {"@4", "--screenshot: no file name in '@4'"},
    };
    for (const Case& c : cases) {
        const char* argv[] = {"emberkeep", "--screenshot", c.value};
        RunConfig cfg;
        std::string error;
        EXPECT_FALSE(parse_args(3, argv, cfg, error)) << c.value;
        // Searching backwards from position 0 can match at the very start only, so this is a test
        // for a prefix and the table may hold just the beginning of a message.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    }
    // The folder's name holds an @ too. The frame is what follows the last one, so the path keeps
    // "a@b" and the frame is 12.
    const char* argv[] = {"emberkeep", "--screenshot", "a@b/shot.png@12"};
    RunConfig cfg;
    std::string error;
    ASSERT_TRUE(parse_args(3, argv, cfg, error)) << error;
    EXPECT_EQ(cfg.screenshot, "a@b/shot.png");
    EXPECT_EQ(cfg.screenshot_frame, 12u);
}

}  // namespace
}  // namespace ek::test
