// Every scene the game ships loads and runs a while without a single error line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/audio/audio_system.h"
#include "engine/data/fields.h"
#include "engine/render/draw_list.h"
#include "engine/ui/debug_overlay.h"
#include "engine/ui/pixel_font.h"
#include "platform/input.h"
#include "platform/ui.h"
#include "support/game_fixture.h"

namespace ek::test {
namespace {

class ShippedData : public GameTest {};

TEST_F(ShippedData, EveryScenePlaysWithoutErrors) {
    std::vector<std::string> scenes;
    for (const auto& e : std::filesystem::directory_iterator(source_dir() + "/data/scenes"))
        if (e.path().extension() == ".json") scenes.push_back(e.path().stem().string());
    std::sort(scenes.begin(), scenes.end());
    ASSERT_FALSE(scenes.empty());
    for (const std::string& name : scenes) {
        SCOPED_TRACE(name);
        world.log().clear();
        ASSERT_TRUE(load(name));
        frames(120);
        for (const LogLine& l : world.log().recent()) EXPECT_NE(l.level, LogLevel::error) << l.text;
    }
}

// Every label of every shipped scene, its panels shown, fits the rect it stands in as the
// screen draws it at 720 and at 1080 lines (the pixel font takes whole pixels, so its
// width does not scale evenly).
TEST_F(ShippedData, EveryLabelFitsItsRectAt720And1080Lines) {
    DrawList& dl = drawn();
    for (const char* name : {"Mainmenu", "Wave", "Boss", "Practice", "Training"}) {
        ASSERT_TRUE(load(name));
        frames(2);
        for (Object& o : world.objects())  // the death panel, the pause panel, the win menu...
            if (o.find<UiRect>()) o.set_active(true);
        for (float lines : {720.0f, 1080.0f}) {
            dl.viewport.scale = lines / DrawList::canvas_height;
            for (Object& o : world.objects()) {
                auto t = o.find<UiText>();
                if (!t || !o.active() || t->text.empty()) continue;
                SCOPED_TRACE(std::string(name) + ": " + o.path() + " at " + std::to_string(static_cast<int>(lines)));
                t->refresh();
                const UiRect::Box b = o.get<UiRect>().compute_box();
                EXPECT_LE(static_cast<float>(t->rendered().w), b.w * dl.viewport.scale) << t->text;
                EXPECT_LE(static_cast<float>(t->rendered().h), b.h * dl.viewport.scale) << t->text;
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
