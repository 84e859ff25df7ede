// Data files saved while the game runs: each kind takes effect in place, a file with a
// fault keeps the old version and says why until a save of it loads, and the folder
// watch tells of the saves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "engine/audio/audio_output.h"
#include "engine/audio/audio_system.h"
#include "engine/data/data_faults.h"
#include "engine/data/fields.h"
#include "engine/data/reload.h"
#include "engine/host/folder_watch.h"
#include "engine/render/draw_list.h"
#include "engine/ui/debug_overlay.h"
#include "flow/score_manager.h"
#include "platform/graphics.h"
#include "support/event_dump.h"
#include "support/data_copy.h"
#include "support/game_fixture.h"
#include "support/program.h"

namespace ek::test {
namespace {

namespace fs = std::filesystem;

using ReloadTest = DataCopyTest;

void write_text(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// A described field of a scene object's component, as the scene format writes it.
std::string field_text(World& w, const std::string& path, const std::string& type, const std::string& field) {
    Object* o = impl_of(w).find_path(path);
    if (!o) return "no object " + path;
    for (const auto& c : WorldImpl::components(*o)) {
        if (c->type().name != type) continue;
        for (const FieldInfo& f : c->type().fields)
            if (f.name == field) return dump_value(*f.type, f.access(*c), &f).dump();
    }
    return "no field " + type + "." + field;
}

// How many pixels of the texture hold this colour.
int pixels_of(World& w, TextureId id, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    Textures& tex = textures(w);
    const std::uint8_t* p = tex.pixels(id);
    int n = 0;
    for (int i = 0; i < tex.width(id) * tex.height(id); ++i, p += 4) n += p[0] == r && p[1] == g && p[2] == b && p[3] == 255;
    return n;
}

struct ReloadCase {
    const char* name;
    const char* file;
    const char* from;
    const char* to;       // a save that loads
    const char* broken;   // a save with a fault, in place of `from`
    const char* fault;    // what the fault's line says
    std::function<std::string(World&)> probe;  // what the good save changes
};

const ReloadCase kCases[] = {
    {"art", "art/knight.json", "\"k\": \"#12121e\"", "\"k\": \"#ff0000\"", "\"k\": \"#12121\"", "colour must be",
     [](World& w) {
         Textures& tex = textures(w);
         const SpriteDef* s = tex.sprite("knight/idle_0");
         return "texture " + std::to_string(s->texture) + ", red " + std::to_string(pixels_of(w, s->texture, 255, 0, 0) > 0);
     }},
    {"animator", "animators/knight.json", "\"frames\": [\"knight/idle_0\", \"knight/idle_1\"]",
     "\"frames\": [\"knight/block_0\"]", "\"frames\": 5", "frames",
     [](World& w) {
         w.step_frame(1.0f / 60);  // the controller shows its state's frame
         return field_text(w, "Knight", "Sprite", "sprite");
     }},
    {"sound", "sounds.json", "\"from\": 9000, \"to\": 2500, \"seconds\": 0.16", "\"from\": 9000, \"to\": 2500, \"seconds\": 0.3",
     "\"from\": 9000, \"to\": 2500, \"seconds\": -1", "seconds",
     [](World& w) {
         const SoundBank& bank = impl_of(w).system<AudioSystem>().bank();
         return std::to_string(bank.sounds[static_cast<std::size_t>(bank.sound("swing"))].layers[0].seconds);
     }},
    {"template", "templates/Knight.json", "\"attackRange\": 0.9", "\"attackRange\": 1.4", "\"attackRange\": \"far\"",
     "attackRange", [](World& w) { return field_text(w, "Knight", "Attack", "attackRange"); }},
    {"scene", "scenes/Wave.json", "\"position\": [7.6, 0]", "\"position\": [6.5, 0]", "\"position\": [7.6, 1e9]",
     "ExitDoor", [](World& w) {
         Object* door = impl_of(w).find_path("ExitDoor");
         return door ? std::to_string(door->position().x) : std::string("no door");
     }},
};

TEST_F(ReloadTest, EachKindOfFileTakesEffectAndABrokenOneKeepsTheOldVersion) {
    for (const ReloadCase& c : kCases) {
        SCOPED_TRACE(c.name);
        Statics::all().reset();
        ASSERT_TRUE(load("Wave"));
        impl_of(world).system<AudioSystem>();  // a world that has played sounds
        frames(5);
        const std::string before = c.probe(world);

        edit(c.file, c.from, c.broken);
        ReloadResult bad = reload_data_file(world, c.file);
        EXPECT_FALSE(bad.ok);
        ASSERT_FALSE(bad.errors.empty());
        EXPECT_NE(bad.errors.front().find(c.fault), std::string::npos) << bad.errors.front();
        EXPECT_EQ(c.probe(world), before);
        EXPECT_EQ(impl_of(world).system<DataFaults>().files().count(c.file), 1u);
        frames(3);  // the old version runs on

        edit(c.file, c.broken, c.to);
        ReloadResult good = reload_data_file(world, c.file);
        EXPECT_TRUE(good.ok) << (good.errors.empty() ? "" : good.errors.front());
        const std::string after = c.probe(world);
        EXPECT_NE(after, before);
        EXPECT_EQ(impl_of(world).system<DataFaults>().files().count(c.file), 0u);
        frames(3);

        edit(c.file, c.to, c.from);  // the next case starts from the game's own data
        EXPECT_TRUE(reload_data_file(world, c.file).ok);
        EXPECT_EQ(c.probe(world), before);
    }
}

TEST_F(ReloadTest, ArtIsRepaintedInTheSameTextureAndASpriteLeftOutIsGone) {
    ASSERT_TRUE(load("Wave"));
    frames(2);
    Textures& tex = textures(world);
    const TextureId id = tex.sprite("knight/idle_0")->texture;
    ASSERT_NE(tex.sprite("knight/idle_1"), nullptr);
    edit("art/knight.json", "\"idle_1\"", "\"idle_one\"");
    ASSERT_TRUE(reload_data_file(world, "art/knight.json").ok);
    EXPECT_EQ(tex.sprite("knight/idle_0")->texture, id);
    EXPECT_EQ(tex.sprite("knight/idle_1"), nullptr);
    ASSERT_NE(tex.sprite("knight/idle_one"), nullptr);
    EXPECT_EQ(tex.sprite("knight/idle_one")->texture, id);
    EXPECT_TRUE(tex.has_pixels(id));
}

TEST_F(ReloadTest, ASceneBuiltAgainKeepsStoredValuesTheScoreTheClockAndTheCamera) {
    ASSERT_TRUE(load("Wave"));
    frames(30);
    world.settings().set_float("PlayerHealth", 37);
    ScoreManager::score = 120;
    Object* camera = impl_of(world).find_path("Main Camera");
    ASSERT_NE(camera, nullptr);
    camera->set_local_position({1.5f, 2.0f, -10});
    const float time = world.time();

    edit("scenes/Wave.json", "\"position\": [7.6, 0]", "\"position\": [6.5, 0]");
    ASSERT_TRUE(reload_data_file(world, "scenes/Wave.json").ok);
    EXPECT_EQ(field_text(world, "ExitDoor", "Sprite", "sprite"), "\"props/door_open\"");
    EXPECT_FLOAT_EQ(impl_of(world).find_path("ExitDoor")->position().x, 6.5f);
    EXPECT_EQ(world.time(), time);
    camera = impl_of(world).find_path("Main Camera");
    ASSERT_NE(camera, nullptr);
    EXPECT_FLOAT_EQ(camera->local_position().x, 1.5f);
    EXPECT_FLOAT_EQ(camera->local_position().y, 2.0f);
    frames(1);  // the new knight starts
    EXPECT_EQ(field_text(world, "Knight", "Player", "playerHealth"), nlohmann::json(37.0f).dump());
    EXPECT_EQ(ScoreManager::score, 120);
}

TEST_F(ReloadTest, ATemplateReloadsTheSceneThatUsesItAndNotOneThatDoesNot) {
    ASSERT_TRUE(load("Mainmenu"));
    frames(2);
    const std::size_t menu_objects = world.object_count();
    // The menu names no knight: it is not built again, and the next level copies the new one.
    edit("templates/Knight.json", "\"attackRange\": 0.9", "\"attackRange\": 1.4");
    ASSERT_TRUE(reload_data_file(world, "templates/Knight.json").ok);
    EXPECT_EQ(world.object_count(), menu_objects);
    ASSERT_TRUE(load("Wave"));
    EXPECT_EQ(field_text(world, "Knight", "Attack", "attackRange"), nlohmann::json(1.4f).dump());
}

// A save that a fresh start could not load whole is refused as it is saved: the reload
// counts the load's budget as the start does (a stored template with its copy), and builds
// the bodies the start would. The game runs on with the old version, the fault shown.
TEST_F(ReloadTest, ASaveTheNextStartCannotLoadWholeIsRefused) {
    auto padded_knight = [&](int children) {
        nlohmann::json knight = nlohmann::json::parse(read("templates/Knight.json"));
        for (int i = 0; i < children; ++i) knight["children"].push_back({{"name", "Pad"}});
        write("templates/Knight.json", knight.dump());
    };
    auto piled_wave = [&] {
        write("templates/Brick.json", R"({"components": [{"type": "Body"}, {"type": "BoxShape"}]})");
        std::string bricks;
        for (int i = 0; i < 100; ++i) bricks += std::string(i ? ", " : "") + R"({"template": "Brick"})";
        edit("scenes/Wave.json", "\"objects\": [", R"("objects": [{"name": "Pile", "children": [)" + bricks + "]}, ");
    };
    struct Save {
        const char* what;
        const char* file;
        std::function<void()> save;
        const char* fault;
    };
    const Save cases[] = {
        {"a knight padded with 6,000 children", "templates/Knight.json", [&] { padded_knight(6000); },
         "one scene load may make"},
        {"a knight padded with 9,990 children", "templates/Knight.json", [&] { padded_knight(9990); },
         "one scene load may make"},
        {"a pile of a hundred bodies", "scenes/Wave.json", piled_wave, "colliders or more at one spot"},
    };
    const std::string original = read("templates/Knight.json"), wave = read("scenes/Wave.json");
    for (const Save& c : cases) {
        SCOPED_TRACE(c.what);
        write("templates/Knight.json", original);
        write("scenes/Wave.json", wave);
        ASSERT_TRUE(load("Wave"));
        frames(2);
        const std::size_t objects = world.object_count();
        c.save();

        World fresh;  // the next start
        fresh.log().set_echo(false);
        fresh.set_data_dir(data_);
        fresh.load_scene_now("Wave");
        EXPECT_TRUE(fresh.log().contains(c.fault));

        ReloadResult r = reload_data_file(world, c.file);
        EXPECT_FALSE(r.ok);
        ASSERT_FALSE(r.errors.empty());
        EXPECT_NE(r.errors.front().find(c.fault), std::string::npos) << r.errors.front();
        EXPECT_EQ(impl_of(world).system<DataFaults>().files().count(c.file), 1u);
        EXPECT_EQ(world.object_count(), objects);
        EXPECT_TRUE(world.find_path("Knight") && world.find_path("Hud/Touch/Attack"));
        frames(2);
    }
}

// The line of a copy past the budget names its chain of templates: the scene's own
// templates built before it are no part of it.
TEST_F(ReloadTest, TheBudgetsLineNamesTheCopysOwnChain) {
    nlohmann::json knight = nlohmann::json::parse(read("templates/Knight.json"));
    for (int i = 0; i < 6000; ++i) knight["children"].push_back({{"name", "Pad"}});
    write("templates/Knight.json", knight.dump());
    ASSERT_TRUE(load("Wave"));
    std::string line;
    for (const LogLine& l : world.log().recent())
        if (l.text.find("one scene load may make") != std::string::npos) line = l.text;
    EXPECT_NE(line.find("object 'Knight': template: the copy of 'Knight' (6002 objects"), std::string::npos) << line;
    EXPECT_EQ(line.find("through templates"), std::string::npos) << line;
}

TEST_F(ReloadTest, EveryReloadIsALineOfTheEventDump) {
    ASSERT_TRUE(load("Wave"));
    EventDump dump(world);
    edit("art/knight.json", "\"k\": \"#12121e\"", "\"k\": [1]");
    reload_data_file(world, "art/knight.json");
    edit("art/knight.json", "\"k\": [1]", "\"k\": \"#12121e\"");
    reload_data_file(world, "art/knight.json");
    reload_data_file(world, "layers.json");  // read only at start
    std::vector<std::string> reloads;
    std::istringstream lines(dump.text());
    for (std::string line; std::getline(lines, line);) {
        auto j = nlohmann::json::parse(line);
        if (j["event"] == "reload") reloads.push_back(j["file"].get<std::string>() + " " + j["ok"].dump());
    }
    EXPECT_EQ(reloads, (std::vector<std::string>{"art/knight.json false", "art/knight.json true", "layers.json false"}));
}

TEST_F(ReloadTest, TheOverlayShowsAFileThatDidNotLoadUntilASaveOfItLoads) {
    ASSERT_TRUE(load("Wave"));
    DebugOverlay& overlay = impl_of(world).system<DebugOverlay>();
    DrawList& dl = drawn();
    frames(1);
    const std::size_t quads = dl.screen.size();  // the level's own, no overlay (F1 is not pressed)
    ASSERT_FALSE(overlay.shown());
    // A fault longer than a line of the panel wraps onto the next.
    edit("art/knight.json", "\"k\": \"#12121e\"", "\"k\": \"#12121e\", \"" + std::string(60, 'x') + "\": 1");
    ASSERT_FALSE(reload_data_file(world, "art/knight.json").ok);
    frames(1);
    EXPECT_EQ(dl.screen.size(), quads + 4);  // the panel, its heading and the fault in two lines
    edit("art/knight.json", "\"k\": \"#12121e\", \"" + std::string(60, 'x') + "\": 1", "\"k\": \"#12121e\"");
    ASSERT_TRUE(reload_data_file(world, "art/knight.json").ok);
    frames(1);
    EXPECT_EQ(dl.screen.size(), quads);
}

// The panel tells what is in use: the first scene's faults, then a save that did not load
// above them, paths from the data folder, and the count of what did not fit.
TEST_F(ReloadTest, TheFaultPanelShowsTheDataInUseNewestFirst) {
    const std::string wave = read("scenes/Wave.json");
    const auto knight = wave.find("    {\n      \"name\": \"Knight\",");
    write("scenes/Wave.json", wave.substr(0, knight) + wave.substr(wave.find("    {\n      \"name\": \"Spawner\",")));
    ASSERT_TRUE(load("Wave"));  // a level without its knight
    const DataFaults& faults = impl_of(world).system<DataFaults>();
    std::vector<std::string> text = DebugOverlay::fault_text(faults);
    ASSERT_EQ(text.size(), DebugOverlay::fault_lines);
    EXPECT_EQ(text[0], "scenes/Wave.json has faults:");
    EXPECT_EQ(text[1], "  object 'ArrowSpawns': FollowPlayer.player: no object 'Knight'");
    EXPECT_EQ(text.back(), "and 4 more faults");

    edit("art/knight.json", "\"k\": \"#12121e\"", "\"k\": \"#12121\"");
    ASSERT_FALSE(reload_data_file(world, "art/knight.json").ok);
    text = DebugOverlay::fault_text(faults);
    EXPECT_EQ(text[0], "art/knight.json did not load; the old version runs:");
    EXPECT_EQ(text[1].rfind("  art knight.json: ", 0), 0u) << text[1];
    // Every frame of the knight uses the colour: the level's faults are past the panel's end.
    EXPECT_NE(text.back().find(" more faults in 1 more file"), std::string::npos) << text.back();
    for (const std::string& line : text) EXPECT_EQ(line.find(data_), std::string::npos) << line;

    edit("art/knight.json", "\"k\": \"#12121\"", "\"k\": \"#12121e\"");
    ASSERT_TRUE(reload_data_file(world, "art/knight.json").ok);
    write("scenes/Wave.json", wave);
    ASSERT_TRUE(reload_data_file(world, "scenes/Wave.json").ok);
    EXPECT_TRUE(faults.files().empty());
    EXPECT_TRUE(DebugOverlay::fault_text(faults).empty());
}

// A save that did not load for a fault of another file loads once that file does.
TEST_F(ReloadTest, ASaveThatFailedForAnotherFilesFaultLoadsWhenThatOneIsMended) {
    ASSERT_TRUE(load("Wave"));
    edit("templates/Knight.json", "\"attackRange\": 0.9", "\"attackRange\": \"far\"");
    ASSERT_FALSE(reload_data_file(world, "templates/Knight.json").ok);
    edit("scenes/Wave.json", "\"position\": [7.6, 0]", "\"position\": [6.5, 0]");
    const ReloadResult scene = reload_data_file(world, "scenes/Wave.json");
    ASSERT_FALSE(scene.ok);
    EXPECT_NE(scene.errors.front().find("templates/Knight.json"), std::string::npos) << scene.errors.front();
    EXPECT_FLOAT_EQ(at("ExitDoor").position().x, 7.6f);

    edit("templates/Knight.json", "\"attackRange\": \"far\"", "\"attackRange\": 1.4");
    ASSERT_TRUE(reload_data_file(world, "templates/Knight.json").ok);
    EXPECT_FLOAT_EQ(at("ExitDoor").position().x, 6.5f);
    EXPECT_EQ(field_text(world, "Knight", "Attack", "attackRange"), nlohmann::json(1.4f).dump());
    EXPECT_TRUE(impl_of(world).system<DataFaults>().files().empty());
}

TEST_F(ReloadTest, ANameThatLeavesTheDataFolderIsNotRead) {
    ASSERT_TRUE(load("Wave"));
    for (const char* file : {"scenes/../../secret.json", "art/../x.json", "/etc/passwd", "scenes/", "templates/a b.json"}) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(reload_data_file(world, file).ok);
    }
    EXPECT_TRUE(impl_of(world).system<DataFaults>().files().empty());
}

TEST_F(ReloadTest, SoundsReplacedWhilePlayingAreHeardFromTheNewBank) {
    AudioOutput out(AudioOutput::Kind::pulled);
    ASSERT_TRUE(load("Wave"));
    AudioSystem& audio = impl_of(world).system<AudioSystem>();
    audio.attach(&out);
    frames(2);
    ASSERT_TRUE(out.running());
    audio.play("swing");
    std::vector<float> mix(2048);
    out.pull(mix.data(), mix.size());
    // A silent swing and no tune: what is heard after the reload comes from the new samples.
    edit("sounds.json", "\"Wave\": \"keep\", ", "");
    edit("sounds.json", "\"volume\": 0.2}", "\"volume\": 0}");
    edit("sounds.json", "\"release\": 0.09, \"volume\": 0.1}", "\"release\": 0.09, \"volume\": 0}");
    ASSERT_TRUE(reload_data_file(world, "sounds.json").ok);
    audio.play("swing");
    frames(1);
    out.pull(mix.data(), mix.size());
    float loudest = 0;
    for (float s : mix) loudest = std::max(loudest, std::abs(s));
    EXPECT_LT(loudest, 0.01f);
    audio.attach(nullptr);
}

TEST(FolderWatchTest, TellsOfJsonFilesSavedMovedInOrRemovedOnceEach) {
    const std::string dir = temp_dir("ek_watch");
    ASSERT_FALSE(dir.empty());
    fs::create_directories(dir + "/art");
    write_text(dir + "/art/old.json", "{}");
    host::FolderWatch watch;
    std::string why;
    ASSERT_TRUE(watch.start(dir, why)) << why;
    EXPECT_TRUE(watch.changed().empty());

    write_text(dir + "/art/knight.json", "{}");
    write_text(dir + "/art/knight.json", "{ }");  // twice in one frame: told once
    write_text(dir + "/sounds.json", "{}");
    write_text(dir + "/art/.knight.json.swp", "x");  // an editor's own file
    write_text(dir + "/art/tmp", "{}");
    fs::rename(dir + "/art/tmp", dir + "/art/boss.json");  // a save through a temporary file
    fs::remove(dir + "/art/old.json");
    EXPECT_EQ(watch.changed(),
              (std::vector<std::string>{"art/knight.json", "sounds.json", "art/boss.json", "art/old.json"}));
    EXPECT_TRUE(watch.changed().empty());

    fs::create_directories(dir + "/scenes");  // a folder made later is watched too
    watch.changed();
    write_text(dir + "/scenes/Wave.json", "{}");
    EXPECT_EQ(watch.changed(), (std::vector<std::string>{"scenes/Wave.json"}));

    host::FolderWatch none;
    EXPECT_FALSE(none.start(dir + "/missing", why));
    EXPECT_FALSE(none.watching());
    fs::remove_all(dir);
}

}  // namespace
}  // namespace ek::test
