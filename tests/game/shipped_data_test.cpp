// Every scene the game ships loads and runs a while without a single error line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include <nlohmann/json.hpp>

#include "autoplay/autoplay.h"
#include "enemies/active_agent.h"
#include "enemies/fire_ball_spawnner.h"
#include "engine/audio/audio_system.h"
#include "engine/data/fields.h"
#include "engine/render/draw_list.h"
#include "engine/render/renderer.h"
#include "engine/ui/debug_overlay.h"
#include "engine/ui/pixel_font.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "support/game_fixture.h"
#include "visuals/simplex_noise_canvas.h"

namespace ek::test {
namespace {

class ShippedData : public GameTest {};

// Each scene as the code player plays it, until it leaves the scene or five minutes of the
// game have passed: what comes late in a level (a later wave, a new kind of soldier) is
// played too.
TEST_F(ShippedData, EveryScenePlaysWithoutErrors) {
    std::vector<std::string> scenes;
    for (const auto& e : std::filesystem::directory_iterator(source_dir() + "/data/scenes"))
        if (e.path().extension() == ".json") scenes.push_back(e.path().stem().string());
    std::sort(scenes.begin(), scenes.end());
    ASSERT_FALSE(scenes.empty());
    constexpr float dt = 1.0f / 30.0f;
    for (const std::string& name : scenes) {
        SCOPED_TRACE(name);
        std::vector<std::string> errors;
        world.log().capture_errors(&errors);
        ASSERT_TRUE(load(name));
        Autoplay player("expert", 1);
        for (int f = 0; f < static_cast<int>(300 / dt) && world.scene_name() == name && player.step(world); ++f)
            world.step_frame(dt);
        world.log().capture_errors(nullptr);
        for (const std::string& e : errors) ADD_FAILURE() << e;
    }
}

// Every label of every shipped scene, its panels shown, fits the rect it stands in as the
// screen draws it, on the desktop's windows and the phones' screens on their side (the
// pixel font takes whole pixels, so its width does not scale evenly: a phone of 1170 lines
// draws a 34 high label 9 % wider than the canvas asks). The main menu's line beside its
// ad says either of two things.
// The rim of the buttons' art and a little air inside it, in canvas pixels on each side.
constexpr float kButtonRim = 12;

TEST_F(ShippedData, EveryLabelFitsItsRectOnEveryScreen) {
    DrawList& dl = drawn();
    // 1280 x 720 and 1920 x 1080 windows, 1600 x 900; phones of 375, 414, 390 and 430
    // points at 2 or 3 pixels each, and 1440 and 2160 lines.
    const float screens[] = {720, 750, 828, 900, 1080, 1170, 1290, 1440, 2160};
    const std::pair<const char*, int> scenes[] = {{"Mainmenu", 0}, {"Mainmenu", 1}, {"Wave", 0},
                                                  {"Boss", 0},     {"Practice", 0}, {"Training", 0}};
    for (const auto& [name, rises] : scenes) {
        world.settings().set_int("Rises", rises);
        ASSERT_TRUE(load(name));
        frames(2);
        for (Object& o : world.objects())  // the death panel, the pause panel, the win menu...
            if (o.find<UiRect>()) o.set_active(true);
        for (float lines : screens) {
            dl.viewport.scale = lines / DrawList::canvas_height;
            for (Object& o : world.objects()) {
                auto t = o.find<UiText>();
                if (!t || !o.active() || t->text.empty()) continue;
                SCOPED_TRACE(std::string(name) + ": " + o.path() + " at " + std::to_string(static_cast<int>(lines)));
                t->refresh();
                const UiRect::Box b = o.get<UiRect>().compute_box();
                // On a button the label keeps off the rim: the art's edge takes the outer canvas
                // pixels, and a label as wide as its rect is drawn over it.
                const Object* parent = o.parent().get();
                const float rim = parent && parent->find<UiButton>() ? kButtonRim : 0;
                EXPECT_LE(static_cast<float>(t->rendered().w), (b.w - 2 * rim) * dl.viewport.scale) << t->text;
                EXPECT_LE(static_cast<float>(t->rendered().h), b.h * dl.viewport.scale) << t->text;
            }
        }
    }
}

// The sky of every scene that has one fills the camera's view: no band of the bare
// background colour at an edge, where the sky stops short of a camera set higher than it.
// (The boss level's sky is the night itself, its stars over the camera's colour.)
TEST_F(ShippedData, EverySkyFillsTheView) {
    const DrawList& dl = drawn();
    const int back = sorting_layer_index("Background");
    for (const char* name : {"Mainmenu", "Wave", "Practice", "Training"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(load(name));
        frames(1);
        const Object& cam = *main_camera(world);
        const float half_h = cam.get<Camera>().size, half_w = half_h * DrawList::canvas_width / DrawList::canvas_height;
        auto covered = [&](float x, float y) {
            return std::any_of(dl.world.begin(), dl.world.end(), [&](const WorldQuad& q) {
                const float w = std::fabs(q.size.x), h = std::fabs(q.size.y);
                const float x0 = q.position.x - q.pivot.x * w, y0 = q.position.y - q.pivot.y * h;
                return q.layer == back && q.tint.a >= 1 && x >= x0 && x <= x0 + w && y >= y0 && y <= y0 + h;
            });
        };
        for (int i = 0; i <= 8; ++i)
            for (int j = 0; j <= 4; ++j) {
                const float x = cam.position().x - half_w + 2 * half_w * static_cast<float>(i) / 8;
                const float y = cam.position().y - half_h + 2 * half_h * static_cast<float>(j) / 4;
                EXPECT_TRUE(covered(x, y)) << "at " << x << ", " << y;
            }
    }
}

// Walked into either wall of a level, the character stands whole on the screen: his
// sprite's whole frame (which his sword's tip reaches, whichever way he faces) within the
// camera's view.
TEST_F(ShippedData, AtTheWallsTheCharacterStandsWholeOnTheScreen) {
    struct Case {
        const char* scene;
        const char* character;
        const char* left;
        const char* right;
    };
    const Case cases[] = {{"Wave", "Knight", "Left", "Right"},
                          {"Boss", "Knight", "Left", "Right"},
                          {"Practice", "Squire", "A", "D"}};
    for (const Case& c : cases) {
        for (const char* key : {c.left, c.right}) {
            SCOPED_TRACE(std::string(c.scene) + ", " + key);
            ASSERT_TRUE(load(c.scene));
            if (Ref<Object> s = world.find_path("Spawner")) s->set_active(false);
            if (Ref<Object> b = world.find_path("Boss")) b->set_active(false);  // and its rain
            input(world).inject(InputEvent::key_press(key));
            frames(300);
            Object& who = at(c.character);
            const SpriteDef* def = who.get<Sprite>().current();
            ASSERT_NE(def, nullptr);
            const float half = static_cast<float>(def->w) / def->pixels_per_unit * std::fabs(who.lossy_scale().x) / 2;
            Object& cam = *main_camera(world);
            const float view = cam.get<Camera>().size * DrawList::canvas_width / DrawList::canvas_height;
            EXPECT_GE(who.position().x - half, cam.position().x - view);
            EXPECT_LE(who.position().x + half, cam.position().x + view);
            input(world).inject(InputEvent::key_release(key));
        }
    }
}

// Arrows and fireballs fall under the HUD: behind a panel, a bar or a button nothing of
// them shows, at 1280 x 720 and at 1920 x 1080. Each screen is drawn with a fireball and
// an arrow right behind each of its pieces and without, and the middle of every piece is
// the same in both.
TEST(HudDrawing, NoArrowOrFireballShowsThroughIt) {
    register_all_types();
    struct Screen {
        const char* scene;
        const char* shown;  // what is up ("" for the level in play)
        std::vector<const char*> pieces;
    };
    const Screen screens[] = {
        {"Wave", "", {"Hud/HealthBar", "Hud/PauseButton", "Hud/Touch/Attack", "Hud/Touch/Left"}},
        {"Wave", "Hud/PausePanel", {"Hud/PausePanel"}},
        {"Wave", "Hud/DeathPanel", {"Hud/DeathPanel/Score", "Hud/DeathPanel/TryAgain", "Hud/DeathPanel/Rise"}},
        {"Boss", "", {"Hud/BossBar"}},
        {"Boss", "WinMenu", {"WinMenu/Panel"}},
    };
    for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
        World world;  // a renderer of its own size
        world.set_data_dir(source_dir() + "/data");
        impl_of(world).font_file = host_font();
        world.log().set_echo(false);
        RendererOptions o;
        o.width = w;
        o.height = h;
        Renderer& r = attach_renderer(world, o);
        auto picture = [&] {
            world.step_frame(1.0f / 60);
            std::vector<std::uint8_t> px;
            int pw = 0, ph = 0;
            EXPECT_TRUE(r.read_pixels(px, pw, ph));
            return px;
        };
        for (const Screen& screen : screens) {
            SCOPED_TRACE(std::string(screen.scene) + " " + screen.shown + " at " + std::to_string(w));
            ASSERT_TRUE(world.load_scene_now(screen.scene));
            if (Ref<Object> s = world.find_path("Spawner")) s->set_active(false);
            if (Ref<Object> rain = world.find_path("Boss/Rain")) rain->set_active(false);
            if (*screen.shown) world.find_path(screen.shown)->set_active(true);
            for (Object& o2 : world.objects())  // the static of the death panel changes every frame
                if (auto canvas = o2.find<SimplexNoiseCanvas>()) canvas->set_enabled(false);
            picture();
            const std::vector<std::uint8_t> alone = picture();
            // What falls in the level: the wave spawner's arrows, the boss's fireballs.
            std::vector<Ref<Object>> kinds;
            if (Ref<Object> s = world.find_path("Spawner")) kinds.push_back(s->get<ActiveAgent>().arrowPrefab);
            if (Ref<Object> rain = world.find_path("Boss/Rain")) kinds.push_back(rain->get<FireBallSpawnner>().fireball);
            Object& cam = *main_camera(world);
            const float size = cam.get<Camera>().size;
            std::vector<UiRect::Box> boxes;
            for (const char* path : screen.pieces) {
                const UiRect::Box b = world.find_path(path)->get<UiRect>().compute_box();
                boxes.push_back(b);
                // The world point behind the piece's middle.
                const float x = cam.position().x + (b.x + b.w / 2 - DrawList::canvas_width / 2) / DrawList::canvas_height * 2 * size;
                const float y = cam.position().y - (b.y + b.h / 2 - DrawList::canvas_height / 2) / DrawList::canvas_height * 2 * size;
                for (const Ref<Object>& kind : kinds) {
                    Object& falling = world.instantiate(*kind, {x, y});
                    falling.set_local_scale({3, 3});  // over the whole middle
                    falling.get<Body>().set_simulated(false);
                }
            }
            const std::vector<std::uint8_t> behind = picture();
            const float k = static_cast<float>(h) / DrawList::canvas_height;
            for (std::size_t n = 0; n < boxes.size(); ++n) {
                const UiRect::Box& b = boxes[n];
                // The middle half of the piece, in the picture's pixels.
                int differ = 0;
                for (int y = static_cast<int>((b.y + b.h * 0.25f) * k); y < static_cast<int>((b.y + b.h * 0.75f) * k); ++y)
                    for (int x = static_cast<int>((b.x + b.w * 0.25f) * k); x < static_cast<int>((b.x + b.w * 0.75f) * k); ++x) {
                        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
                        differ += alone[i] != behind[i] || alone[i + 1] != behind[i + 1] || alone[i + 2] != behind[i + 2];
                    }
                EXPECT_EQ(differ, 0) << screen.pieces[n];
            }
        }
    }
}

// The browser ships no TTF, so every text the game shows must be in the pixel font: the
// labels' texts in the data, and every string literal of the game's code (which makes the
// rest: scores, waves, the ad reward's line).
TEST_F(ShippedData, EveryTextTheGameShowsIsInThePixelFont) {
    PixelFont font;
    std::string err;
    ASSERT_TRUE(font.load(source_dir() + "/data/fonts/pixel.json", err)) << err;
    std::function<void(const nlohmann::json&, const std::string&)> walk = [&](const nlohmann::json& j,
                                                                             const std::string& file) {
        if (j.is_object()) {
            for (auto& [k, v] : j.items()) {
                if (k == "text" && v.is_string()) {
                    EXPECT_TRUE(font.covers(v.get<std::string>())) << file << ": " << v;
                }
                walk(v, file);
            }
        } else if (j.is_array()) {
            for (const auto& v : j) walk(v, file);
        }
    };
    int files = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(source_dir() + "/data"))
        if (e.path().extension() == ".json") {
            std::ifstream in(e.path());
            walk(nlohmann::json::parse(in, nullptr, false), e.path().string());
            ++files;
        }
    EXPECT_GT(files, 10);
    for (const char* dir : {"player", "enemies", "boss", "flow", "visuals", "ads", "menu", "game", "training", "demo"})
        for (const auto& e : std::filesystem::recursive_directory_iterator(source_dir() + "/src/" + dir)) {
            std::ifstream in(e.path());
            const std::string code((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            for (std::size_t at = code.find('"'); at != std::string::npos; at = code.find('"', at + 1)) {
                const std::size_t end = code.find_first_of("\"\n", at + 1);
                if (end == std::string::npos || code[end] == '\n') continue;  // a quote in a comment
                const std::string literal = code.substr(at + 1, end - at - 1);
                EXPECT_TRUE(font.covers(literal)) << e.path().string() << ": \"" << literal << '"';
                at = end;
            }
        }
}

// Far below what one load may make, each counted as a start counts it (and as any later
// load does: the stored templates a load names count in it).
TEST_F(ShippedData, EverySceneMakesATenthOfTheLoadBudgetAtMost) {
    for (const auto& e : std::filesystem::directory_iterator(source_dir() + "/data/scenes")) {
        if (e.path().extension() != ".json") continue;
        SCOPED_TRACE(e.path().stem().string());
        World w;
        w.log().set_echo(false);
        w.set_data_dir(source_dir() + "/data");
        ASSERT_TRUE(w.load_scene_now(e.path().stem().string()));
        const auto& budget = impl_of(w).load_budget;
        EXPECT_GT(budget.objects, 0u);
        EXPECT_LT(budget.objects * 10, kMaxLoadObjects);
        EXPECT_LT(budget.components * 10, kMaxLoadComponents);
    }
}

// F1's overlay sits where no UI element of a shipped scene is (the HUD, the touch buttons,
// a scene's own buttons); only the full-canvas containers are under it.
TEST_F(ShippedData, TheDebugOverlayHidesNoUiElement) {
    for (const char* name : {"Training", "Demo"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(load(name));
        DrawList& dl = drawn();
        DebugOverlay& overlay = impl_of(world).system<DebugOverlay>();
        frames(2);
        const std::size_t ui_quads = dl.screen.size();
        input(world).inject(InputEvent::key_press("F1"));
        frames(1);
        ASSERT_TRUE(overlay.shown());
        ASSERT_GT(dl.screen.size(), ui_quads);
        const ScreenQuad& panel = dl.screen[ui_quads];
        int checked = 0;
        for (Object& o : world.objects()) {
            auto r = o.find<UiRect>();
            if (!r || !o.active()) continue;
            const UiRect::Box& b = r->box();
            if (b.w >= DrawList::canvas_width && b.h >= DrawList::canvas_height) continue;
            ++checked;
            bool apart = b.x + b.w <= panel.x || panel.x + panel.w <= b.x || b.y + b.h <= panel.y || panel.y + panel.h <= b.y;
            EXPECT_TRUE(apart) << o.path();
        }
        EXPECT_GT(checked, 3);
        input(world).inject(InputEvent::key_release("F1"));
        frames(1);
        overlay.set_shown(false);
    }
}

// Cues go by object names and the music by scene names: a rename in the data would
// silence them without an error, so every name must be one the game has.
TEST_F(ShippedData, SoundCuesNameObjectsAndScenesTheGameHas) {
    std::set<std::string> names;
    std::function<void(const nlohmann::json&)> collect = [&](const nlohmann::json& j) {
        if (j.is_object()) {
            if (auto n = j.find("name"); n != j.end() && n->is_string()) names.insert(n->get<std::string>());
            for (const auto& [k, v] : j.items()) collect(v);
        } else if (j.is_array()) {
            for (const auto& v : j) collect(v);
        }
    };
    for (const char* dir : {"/data/scenes", "/data/templates"})
        for (const auto& e : std::filesystem::directory_iterator(source_dir() + dir))
            collect(nlohmann::json::parse(std::ifstream(e.path())));
    const SoundBank& bank = impl_of(world).system<AudioSystem>().bank();
    int cues = 0;
    for (const auto& table : bank.cues)
        for (const auto& [object, sound] : table) {
            ++cues;
            EXPECT_TRUE(names.count(object)) << object;
        }
    EXPECT_GE(cues, 4);
    ASSERT_FALSE(bank.music.empty());
    for (const auto& [scene, tune] : bank.music)
        EXPECT_TRUE(std::filesystem::exists(source_dir() + "/data/scenes/" + scene + ".json")) << scene;
}

TEST_F(ShippedData, TheBuildOrderNamesSceneFiles) {
    for (const std::string& name : world.build_order())
        EXPECT_TRUE(std::filesystem::exists(source_dir() + "/data/scenes/" + name + ".json")) << name;
    EXPECT_FALSE(world.build_order().empty());
}

}  // namespace
}  // namespace ek::test
