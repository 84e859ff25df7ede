#include "engine/render/art.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "support/world_fixture.h"

namespace ek {
namespace {

class ArtTest : public test::WorldTest {
protected:
    std::string bad(const std::string& file) { return test::test_data_dir() + "/art/bad/" + file; }
    bool logged(const std::string& fragment) { return world.log().contains(fragment); }
    std::string log_text() {
        std::string s;
        for (const auto& l : world.log().recent()) s += l.text + "\n";
        return s;
    }
    Color pixel_of(const SpriteDef& d, int x, int y) { return textures(world).get_pixel(d.texture, d.x + x, d.y + y); }
};

TEST_F(ArtTest, TinyFileComesOutPixelForPixel) {
    ensure_art_loaded(world);
    ASSERT_FALSE(logged("art")) << log_text();
    const SpriteDef* a = textures(world).sprite("tiny/a");
    const SpriteDef* b = textures(world).sprite("tiny/b");
    const SpriteDef* c = textures(world).sprite("tiny/c");
    ASSERT_TRUE(a && b && c);

    EXPECT_EQ(a->w, 2);
    EXPECT_EQ(a->h, 3);
    EXPECT_EQ(a->pivot, (Vec2{0.5f, 0}));  // the file's
    EXPECT_EQ(a->pixels_per_unit, 8);
    EXPECT_EQ(b->pivot, (Vec2{0, 1}));  // the frame's own
    EXPECT_EQ(b->pixels_per_unit, 4);

    EXPECT_EQ(pixel_of(*a, 0, 0), (Color{1, 0, 0, 1}));
    EXPECT_EQ(pixel_of(*a, 1, 0).a, 0);  // '.'
    Color g = pixel_of(*a, 1, 1);
    EXPECT_EQ(g.g, 1);
    EXPECT_NEAR(g.a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(pixel_of(*a, 1, 2), (Color{1, 0, 0, 1}));
    // The gradient runs from the palette's red at the top to blue at the bottom.
    EXPECT_EQ(pixel_of(*c, 2, 0), (Color{1, 0, 0, 1}));
    EXPECT_EQ(pixel_of(*c, 0, 1), (Color{0, 0, 1, 1}));

    // One atlas for the file, frames side by side without overlap.
    EXPECT_EQ(a->texture, b->texture);
    EXPECT_EQ(a->texture, c->texture);
    const SpriteDef* all[] = {a, b, c};
    for (const SpriteDef* p : all)
        for (const SpriteDef* q : all) {
            if (p == q) continue;
            bool apart = p->x + p->w <= q->x || q->x + q->w <= p->x || p->y + p->h <= q->y || q->y + q->h <= p->y;
            EXPECT_TRUE(apart);
        }
}

TEST_F(ArtTest, LoadsOncePerWorld) {
    ensure_art_loaded(world);
    TextureId first = textures(world).sprite("tiny/a")->texture;
    ensure_art_loaded(world);
    EXPECT_EQ(textures(world).sprite("tiny/a")->texture, first);
    EXPECT_FALSE(textures(world).valid(first + 1));
}

struct BadCase {
    const char* file;
    std::vector<std::string> expect;  // fragments of one logged line
};

class ArtErrors : public ArtTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(ArtErrors, NameFileFrameAndPlaceAndKeepTheRest) {
    const BadCase& c = GetParam();
    ArtReport rep = load_art_file(world, bad(c.file));
    EXPECT_GE(rep.errors, 1);
    bool found = false;
    for (const auto& line : world.log().recent()) {
        bool all = line.level == LogLevel::error;
        for (const auto& f : c.expect) all = all && line.text.find(f) != std::string::npos;
        found = found || all;
    }
    EXPECT_TRUE(found) << log_text();
    std::string stem = std::string(c.file).substr(0, std::strlen(c.file) - 5);
    if (stem != "not_json") {
        EXPECT_NE(textures(world).sprite(stem + "/ok"), nullptr) << "a good frame beside a bad one still loads";
        EXPECT_EQ(textures(world).sprite(stem + "/oops"), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ArtErrors,
    ::testing::Values(
        BadCase{"bad_char.json", {"bad_char.json", "frame 'oops'", "row 1, column 1", "'Z'"}},
        BadCase{"ragged.json", {"ragged.json", "frame 'oops'", "row 1 is 2 wide"}},
        BadCase{"palette_key.json", {"palette_key.json", "palette key 'xy'"}},
        BadCase{"palette_key.json", {"palette_key.json", "palette key 'q'", "colour"}},
        BadCase{"unknown_generator.json", {"unknown_generator.json", "frame 'oops'", "unknown generator kind 'plasma'"}},
        BadCase{"bad_param.json", {"bad_param.json", "frame 'oops'", "parameter 'width'", "-3"}},
        BadCase{"bad_param.json", {"bad_param.json", "frame 'typo'", "unknown parameter 'colur'"}},
        BadCase{"bad_name.json", {"bad_name.json", "frame '../up'", "not a valid frame name"}},
        BadCase{"not_json.json", {"not_json.json", "not valid JSON"}}),
    [](const ::testing::TestParamInfo<BadCase>& p) {
        std::string n = p.param.file;
        return n.substr(0, n.size() - 5) + "_" + std::to_string(p.index);
    });

// Files that ask for more pixels than the art may use are refused frame by frame, before
// the pixels are made: these would take a gigabyte if they were drawn first.
// Within every size limit, a forest of thin trees drawn over each other asks for far more
// writes than the picture has pixels: refused, naming the file and the frame.
// A generator that says its size is run when its atlas is first read: a fault then is one
// error line and leaves its frame clear; the rest of the atlas is painted.
TEST_F(ArtTest, APictureThatTakesTooMuchPaintingIsRefused) {
    ArtReport rep = load_art_text(world, "forest", R"({"frames": {
        "thick": {"generator": {"kind": "trees", "width": 512, "height": 512, "spacing": 4, "tree_height": 1}},
        "thin": {"generator": {"kind": "trees", "width": 512, "height": 512}}}})");
    EXPECT_EQ(rep.errors, 0);
    EXPECT_EQ(rep.sprites, 2);
    Textures& tex = textures(world);
    const SpriteDef* thick = tex.sprite("forest/thick");
    const SpriteDef* thin = tex.sprite("forest/thin");
    ASSERT_TRUE(thick && thin);
    EXPECT_FALSE(tex.has_pixels(thin->texture)) << "nothing has read them yet";
    EXPECT_FALSE(logged("forest"));

    auto covered = [&](const SpriteDef& d) {
        int n = 0;
        for (int y = d.y; y < d.y + d.h; ++y)
            for (int x = d.x; x < d.x + d.w; ++x) n += tex.get_pixel(d.texture, x, y).a > 0;
        return n;
    };
    EXPECT_GT(covered(*thin), 1000);
    EXPECT_EQ(covered(*thick), 0);
    EXPECT_EQ(world.log().count_containing("forest"), 1u);
    EXPECT_TRUE(logged("art forest.json: frame 'thick': generator: painting it takes more than 2162688 pixel writes (8 for each "
                       "of its 512 x 512 pixels): fewer or smaller shapes"))
        << log_text();
}

// A generator that draws another size than its parameters said fills no other frame.
TEST_F(ArtTest, AGeneratorOfAnotherSizeThanItSaidLeavesItsFrameClear) {
    load_art_text(world, "odd", R"({"palette": {"r": "#ff0000"}, "frames": {"dot": ["r"],
        "disc": {"generator": {"kind": "disc", "size": 12, "width": 30}}}})");
    Textures& tex = textures(world);
    const SpriteDef* disc = tex.sprite("odd/disc");
    ASSERT_NE(disc, nullptr);
    EXPECT_EQ(disc->w, 30);
    tex.pixels(disc->texture);
    EXPECT_TRUE(logged("art odd.json: frame 'disc': generator: ")) << log_text();
    const SpriteDef* dot = tex.sprite("odd/dot");
    EXPECT_EQ(tex.get_pixel(dot->texture, dot->x, dot->y).r, 1.0f);
}

TEST_F(ArtTest, FramesPastThePixelLimitAreRefusedUnmade) {
    std::string dir = ::testing::TempDir() + "ek_art_XXXXXX";
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    std::string big = R"({"palette": {"r": "#ff0000"}, "frames": {"ok": ["r"])";
    for (int i = 0; i < 16; ++i)
        big += ",\"f" + std::to_string(i) + R"(": {"generator": {"kind": "gradient", "width": 4096, "height": 4096}})";
    big += R"(, "rows": {"rows": [")" + std::string(100, 'r') + R"("]}}})";
    std::ofstream(dir + "/big.json") << big;

    // Most of the budget is taken by earlier files: nothing but the 1 x 1 frame fits.
    ArtReport rep = load_art_file(world, dir + "/big.json", kMaxArtPixels - 100);
    EXPECT_EQ(rep.sprites, 1);
    EXPECT_EQ(rep.errors, 17);
    EXPECT_EQ(world.log().count_containing("pixels would pass the limit of 33554432 pixels for all art"), 17u)
        << log_text();
    EXPECT_TRUE(logged("art big.json: frame 'f15': 4096 x 4096 pixels would pass"));
    EXPECT_TRUE(logged("art big.json: frame 'rows': 100 x 1 pixels would pass"));
    ASSERT_NE(textures(world).sprite("big/ok"), nullptr);
    EXPECT_EQ(rep.pixels, kMaxArtPixels - 100 + 4) << "a 2 x 2 atlas: the frame and its padding";

    std::filesystem::remove_all(dir);
}

TEST_F(ArtTest, MissingFolderIsOneErrorNotACrash) {
    ArtReport rep = load_art(world, test::test_data_dir() + "/no_such_dir");
    EXPECT_EQ(rep.errors, 1);
    EXPECT_EQ(rep.sprites, 0);
}

// The game's own art: everything loads cleanly and the names the game uses are there.
class GameArt : public ArtTest {
protected:
    GameArt() { report = load_art(world, test::source_dir() + "/data"); }
    ArtReport report;
};

TEST_F(GameArt, LoadsWithoutErrorAndHasEverySpriteTheGameUses) {
    EXPECT_EQ(report.errors, 0) << log_text();
    Textures& tex = textures(world);
    for (const std::string& n : tex.sprite_names()) tex.pixels(tex.sprite(n)->texture);  // every generator runs
    EXPECT_FALSE(logged("art")) << log_text();
    std::vector<std::string> names;
    auto frames = [&](const std::string& base, int n) {
        for (int i = 0; i < n; ++i) names.push_back(base + "_" + std::to_string(i));
    };
    frames("knight/idle", 2), frames("knight/run", 4), frames("knight/hurt", 1), frames("knight/death", 4);
    frames("knight/attack", 3), frames("knight/block", 1);
    frames("soldier/idle", 2), frames("soldier/run", 4), frames("soldier/hurt", 1), frames("soldier/death", 3);
    frames("boss/idle", 2), frames("boss/hurt", 1), frames("boss/death", 3);
    frames("props/fireball", 2);
    for (const char* n :
         {"props/arrow", "props/door_closed", "props/door_open", "ground/grass", "ground/earth", "background/far",
          "background/mid", "background/near", "ui/button_left", "ui/button_right", "ui/button_attack", "ui/button_guard",
          "ui/button_pause", "ui/panel", "ui/bar_frame", "ui/bar_back", "ui/bar_fill", "fx/dot", "fx/glow", "fx/shard",
          "fx/spark"})
        names.push_back(n);
    for (const auto& n : names) EXPECT_NE(textures(world).sprite(n), nullptr) << n;

    // Frames of one animation share size and pivot, so switching frames does not jump.
    const SpriteDef* idle = textures(world).sprite("knight/idle_0");
    ASSERT_NE(idle, nullptr);
    for (const char* n : {"knight/run_2", "knight/attack_1", "knight/death_3", "knight/block_0"}) {
        const SpriteDef* d = textures(world).sprite(n);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->w, idle->w) << n;
        EXPECT_EQ(d->h, idle->h) << n;
        EXPECT_EQ(d->pivot, idle->pivot) << n;
    }
}

TEST_F(GameArt, BackgroundsRepeatWithoutASeamAndAreTheSameEveryLoad) {
    Textures& t = textures(world);
    World other;
    other.log().set_echo(false);
    load_art(other, test::source_dir() + "/data");
    for (const char* n : {"background/far", "background/mid", "background/near"}) {
        const SpriteDef* d = t.sprite(n);
        const SpriteDef* e = textures(other).sprite(n);
        ASSERT_TRUE(d && e) << n;
        // Where the layer turns from clear to drawn, first and last column agree to a pixel or two.
        auto top = [&](int x) {
            for (int y = 0; y < d->h; ++y)
                if (t.get_pixel(d->texture, d->x + x, d->y + y).a > 0) return y;
            return d->h;
        };
        EXPECT_LE(std::abs(top(0) - top(d->w - 1)), 3) << n;
        for (int y = 0; y < d->h; y += 7)
            for (int x = 0; x < d->w; x += 13)
                ASSERT_EQ(t.get_pixel(d->texture, d->x + x, d->y + y),
                          textures(other).get_pixel(e->texture, e->x + x, e->y + y))
                    << n << " at " << x << "," << y;
    }
}

}  // namespace
}  // namespace ek
