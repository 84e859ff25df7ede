// Scene, template and layers files as a hostile user would write them: every one loads
// to a named error or a clean result, never a crash.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/core/probe.h"
#include "engine/data/fields.h"
#include "engine/physics/physics_system.h"
#include "support/program.h"
#include "support/world_fixture.h"

namespace ek::test {
namespace {

// Gives each test a data directory of its own on disk, with a good layers file and build order. A
// test then writes its broken files over or beside them and loads them as a world would load real
// data.
class HostileDataTest : public WorldTest {
protected:
    HostileDataTest() {
        register_probe();
        // mkdtemp replaces the six X's in place, so it needs a writable string, and the directory
        // name is new for each test.
        std::string t = ::testing::TempDir() + "ek_hostile_XXXXXX";
        dir_ = mkdtemp(t.data());
        std::filesystem::create_directories(dir_ + "/scenes");
        std::filesystem::create_directories(dir_ + "/templates");
        // Three layers, numbered 0 to 2, which makes 3 the first number that a scene may not use.
        write("layers.json", R"({"layers": ["Default", "Ground", "Enemy"]})");
        write("build_order.json", R"({"scenes": ["S"]})");
        world.set_data_dir(dir_);
    }
    ~HostileDataTest() override { std::filesystem::remove_all(dir_); }
    void write(const std::string& name, const std::string& text) {
        // Binary mode keeps the bytes as given, which the case with invalid UTF-8 needs. The
        // stream is a temporary, so the file is flushed and closed before the next statement loads
        // it. An existing file is replaced.
        std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
    }
    std::string dir_;
};

// Wraps a leaf in `depth` objects, each the only child of the one before: a depth of 2 gives N, N,
// Leaf. The second loop closes one list and one object per level.
std::string nested_children(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += R"({"name": "N", "children": [)";
    s += R"({"name": "Leaf"})";
    for (int i = 0; i < depth; ++i) s += "]}";
    return s;
}

TEST_F(HostileDataTest, EachMalformedSceneIsANamedError) {
    struct Case {
        const char* what;
        std::string scene;
        std::string error;  // after "<dir>/scenes/S.json: "
    };
    // The numbers sit just past some limit. 4294967297 is 2^32 + 1 and would become layer 1 if cut
    // to 32 bits; 18446744073709551615 is 2^64 - 1, too large for an int. 1e39 is a fine double
    // but beyond a float, as is 1e300, while 1e309 is beyond even a double. The other cases have
    // the wrong kind of value, a missing key or an unknown one.
    const Case cases[] = {
        {"a name that is not a string", R"({"objects": [{"name": 5}]})", "objects: item 0: name: expected a name without '/', got 5"},
        {"an entry that is not an object", R"({"objects": [{"name": "A"}, 5]})", "objects: item 1: expected an object entry, got 5"},
        {"a child without a name", R"({"objects": [{"name": "A", "children": [{"name": "B"}, {}]}]})",
         "object 'A': children: item 1: an object without a template needs a name"},
        {"an unnamed copy of a missing template", R"({"templates": [{"template": "Nope"}]})",
         "templates: item 0: template: no template 'Nope'"},
        {"a component without a type", R"({"objects": [{"name": "A", "components": [{"type": "Sprite"}, {"color": 1}]}]})",
         "object 'A': components: item 1: no \"type\""},
        {"a field of the second of two boxes",
         R"({"objects": [{"name": "A", "components": [{"type": "Body"}, {"type": "BoxShape"}, {"type": "BoxShape", "size": 1}]}]})",
         "object 'A': components: item 2: BoxShape.size: expected"},
        {"a name no path can reach", R"({"objects": [{"name": "A/B"}]})", "name: expected a name without '/', got \"A/B\""},
        {"objects given as an object", R"({"objects": {"A": 1}})", "objects: expected a list"},
        {"a layer past the layers file", R"({"objects": [{"name": "A", "layer": 3}]})", "object 'A': layer: no layer 3 in layers.json"},
        {"a layer that would wrap around", R"({"objects": [{"name": "A", "layer": 4294967297}]})", "layer: no layer 4294967297"},
        {"a colour half read", R"({"objects": [{"name": "A", "components": [{"type": "Sprite", "color": "#00+fff"}]}]})",
         "object 'A': Sprite.color: expected [r, g, b(, a)] or \"#rrggbb(aa)\""},
        {"a number too large for a double", R"({"objects": [{"name": "A", "position": [1e309, 0]}]})", "1e309"},
        {"a position Box2D cannot take", R"({"objects": [{"name": "A", "position": [1e39, 1e39]}]})",
         "object 'A': position: expected [x, y] or [x, y, z] within 1e6"},
        {"a box of size 2e19", R"({"objects": [{"name": "A", "components": [{"type": "Body"}, {"type": "BoxShape", "size": [2e19, 1]}]}]})",
         "object 'A': BoxShape.size: expected [x, y] within 1e6"},
        {"a float field beyond a float", R"({"objects": [{"name": "A", "components": [{"type": "Body", "gravityScale": 1e300}]}]})",
         "object 'A': Body.gravityScale: expected a finite number"},
        {"a whole number beyond an int", R"({"objects": [{"name": "A", "components": [{"type": "Probe", "value": 18446744073709551615}]}]})",
         "object 'A': Probe.value: number out of range"},
        {"children nested past the limit", R"({"objects": [)" + nested_children(40) + "]}", "nested deeper than"},
        {"bytes that are not UTF-8", "{\"objects\": [{\"name\": \"\xff\"}]}", "\\xFF"},
        {"a call without its method", R"({"objects": [{"name": "A", "components": [{"type": "UiButton", "onClick": [{"target": "A"}]}]}]})",
         "object 'A': UiButton.onClick: item 0: expected {\"target\": object path, \"method\": name}"},
        {"an unknown top-level key", R"({"objects": [], "object": []})", "unknown key 'object'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("scenes/S.json", c.scene);
        // The world is shared by all cases, so an error left from the case before could otherwise
        // pass for this one's.
        world.log().clear();
        world.load_scene_now("S");
        // Two frames run after the failed load to show that the world can still be stepped.
        frames(2);
        bool named = false;
        // One line has to meet all three conditions: be an error, begin with the path of the scene
        // file, and hold the expected text. Other lines may stand beside it.
        for (const LogLine& l : world.log().recent())
            named |= l.level == LogLevel::error && l.text.find(dir_ + "/scenes/S.json") == 0 &&
                     l.text.find(c.error) != std::string::npos;
        EXPECT_TRUE(named) << (world.log().recent().empty() ? "no log line" : world.log().recent().front().text);
    }
}

TEST_F(HostileDataTest, TemplatesAndTheLayersFileToo) {
    struct Case {
        const char* what;
        const char* file;
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"a template with a number too large", "templates/T.json", R"({"components": [{"type": "Probe", "value": 1e400}]})",
         "templates/T.json: "},
        {"a template whose name is not a string", "templates/T.json", R"({"name": [1]})", "templates/T.json: "},
        {"layers that are not names", "layers.json", R"({"layers": [1, "Ground"]})", "layers.json: layers: item 0: not a name: 1"},
        {"too many layers", "layers.json", "{\"layers\": [" + std::string(33 * 4, ' ') + "]}", "layers.json: expected"},
        {"a layers file that is not JSON", "layers.json", "{\"layers\": [", "layers.json: not valid JSON"},
        {"a layer named twice", "layers.json", R"({"layers": ["Default", "Ground", "Ground"]})",
         "layers.json: layers: item 2: \"Ground\" is named twice"},
        {"a layer without a name", "layers.json", R"({"layers": ["Default", ""]})", "layers.json: layers: item 1: not a name: \"\""},
        {"an ignored pair of a layer there is not", "layers.json",
         R"({"layers": ["Default", "Ground"], "ignore": [["Default", "Ground"], ["Ground", "Sky"]]})",
         "layers.json: ignore: item 1: not a pair of known layers: [\"Ground\",\"Sky\"]"},
        {"a key written twice", "templates/T.json", R"({"name": "T", "name": "U"})",
         "templates/T.json: not valid JSON: the key \"name\" is written twice in the object at /"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(c.file, c.text);
        // The component's "@T" makes the scene ask for the template T, which is what gets
        // templates/T.json read.
        write("scenes/S.json", R"({"objects": [{"name": "U", "components": [{"type": "Probe", "other": "@T"}]}]})");
        // A fresh world for every case, so that no layers or templates read for the case before
        // are still held.
        World w;
        w.log().set_echo(false);
        w.set_data_dir(dir_);
        w.load_scene_now("S");
        // Looks through the whole log, because a broken T.json from an earlier case stays on disk
        // and can add a line of its own.
        EXPECT_TRUE(w.log().contains(dir_ + "/" + c.error)) << (w.log().recent().empty() ? "" : w.log().recent().back().text);
        // Puts the good layers file back, so that a template case that follows a layers case fails
        // for its own reason.
        write("layers.json", R"({"layers": ["Default", "Ground", "Enemy"]})");
    }
}

// Ten copies of ten copies of ten...: a small file asking for a million objects. The load
// stops at its budget with one line that names the file, the copy and the templates.
TEST_F(HostileDataTest, TemplatesCopyingTemplatesStopAtTheLoadsBudget) {
    struct Case {
        const char* what;
        // Puts the case's files in place. It is called inside the loop, as both cases write the
        // same scenes/S.json.
        std::function<void()> write_data;
        std::string error;
    };
    auto stored = [&] {
        write("templates/T0.json", R"({"components": [{"type": "Sprite"}]})");
        // Each template is one object with ten copies of the one before, so T1 has 11 objects, T2
        // 111 and T3 1111 with 1000 sprites. T7 would come to 11111111 objects.
        for (int k = 1; k <= 7; ++k) {
            std::string kids;
            for (int i = 0; i < 10; ++i) kids += std::string(i ? ", " : "") + R"({"template": "T)" + std::to_string(k - 1) + "\"}";
            write("templates/T" + std::to_string(k) + ".json", "{\"children\": [" + kids + "]}");
        }
        // "After" comes behind the copy that breaks the budget, so it belongs to the rest of the
        // load that is left out.
        write("scenes/S.json", R"({"objects": [{"name": "Bomb", "template": "T7"}, {"name": "After"}]})");
    };
    // Templates built on the way count too. In the stored case T0 to T3 take 1 + 11 + 111 + 1111 =
    // 1234 objects, seven copies of T3 take 7777, and the roots of T4 to T7 make it 9015. An
    // eighth copy would give 10126, past 10000. Components are 1111 + 7000 = 8111. The check comes
    // before a copy is made, so a copy is never left half done.
    const Case cases[] = {
        {"inline templates", [&] { std::filesystem::copy_file(test_data_dir() + "/scenes/Amplified.json", dir_ + "/scenes/S.json",
                                                              std::filesystem::copy_options::overwrite_existing); },
         dir_ + "/scenes/S.json: object 'T4/T3': template: the copy of 'T3' (1111 objects, 1000 components) would pass "
                "the 10000 objects and 50000 components one scene load may make (9012 and 8111 made so far, through "
                "templates T4 > T3); the rest of the load is left out"},
        {"stored templates", stored,
         dir_ + "/templates/T4.json: object 'T4/T3': template: the copy of 'T3' (1111 objects, 1000 components) would "
                "pass the 10000 objects and 50000 components one scene load may make (9015 and 8111 made so far, through "
                "templates T7 > T6 > T5 > T4 > T3); the rest of the load is left out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.write_data();
        World w;
        w.log().set_echo(false);
        w.set_data_dir(dir_);
        w.load_scene_now("S");
        std::vector<std::string> errors;
        for (const LogLine& l : w.log().recent())
            if (l.level == LogLevel::error) errors.push_back(l.text);
        // Exactly one error is allowed: the copies left out after the first refusal must not each
        // add a line.
        EXPECT_EQ(errors, std::vector<std::string>{c.error});
        EXPECT_LE(w.object_count(), kMaxLoadObjects);
        // What was loaded before the stop has to be sound enough to run a frame.
        w.step_frame(1.0f / 60);
        // The next load has a budget of its own.
        write("scenes/Small.json", R"({"templates": [{"name": "A", "children": [{"name": "B"}]}],
                                        "objects": [{"name": "One", "template": "A"}]})");
        // The same world loads again, so a count carried over from the refused load would make
        // this small scene fail.
        EXPECT_TRUE(w.load_scene_now("Small"));
        EXPECT_TRUE(w.find_path("One/B"));
    }
}

// The program itself on the fixture: the budget bounds the memory a load can take.
TEST(HostileRuns, AScenesCopiesTakeBoundedMemory) {
    // This one runs the program as a child process, because the memory of the test process itself
    // would blur the measure.
    const std::string dir = temp_dir("ek_amplified");
    ASSERT_FALSE(dir.empty());
    const std::string args = "--headless --frames 1 --data " + test_data_dir() + " --settings " + dir + "/s.json --scene ";
    // The small scene runs first and its peak is read before the large one starts, which gives the
    // base that the larger run is compared with.
    ASSERT_EQ(run_program(args + "First"), 0);
    const double base = children_peak_mib();
    ASSERT_EQ(run_program(args + "Amplified"), 0);
    EXPECT_LT(children_peak_mib(), base + 64) << "MiB at the peak, against " << base << " for a small scene";
    std::filesystem::remove_all(dir);
}

// Bodies by the thousand from a few lines of templates, on a line `spacing` apart (0: all
// at one spot): P3 is a thousand boxes, `copies` of it side by side.
std::string pile_of_bodies(const std::function<void(const std::string&, const std::string&)>& write, float spacing,
                           int copies) {
    // Without gravity the boxes stay where the templates put them, so the number of overlaps
    // follows from the spacing alone.
    write("templates/P0.json", R"({"components": [{"type": "Body", "gravityScale": 0}, {"type": "BoxShape"}]})");
    // Each level spreads its ten children ten times wider than the level below: steps of 1, 10 and
    // 100 times `spacing`. The thousand boxes of P3 thus stand at 0 to 999 times `spacing`, with
    // no place used twice unless the spacing is 0.
    for (int k = 1; k <= 3; ++k) {
        std::string kids;
        for (int i = 0; i < 10; ++i)
            kids += std::string(i ? ", " : "") + R"({"template": "P)" + std::to_string(k - 1) + R"(", "position": [)" +
                    std::to_string(static_cast<double>(spacing) * i * std::pow(10, k - 1)) + ", 0]}";
        write("templates/P" + std::to_string(k) + ".json", "{\"children\": [" + kids + "]}");
    }
    std::string objects;
    // Piles start 1500 spacings apart and each is 999 long, so neighbouring piles do not meet when
    // the spacing is above 0.
    for (int i = 0; i < copies; ++i)
        objects += std::string(i ? ", " : "") + R"({"name": "Pile)" + std::to_string(i) + R"(", "template": "P3", "position": [)" +
                   std::to_string(i * 1500.0 * static_cast<double>(spacing)) + ", 0]}";
    return R"({"objects": [)" + objects + "]}";
}

// What a scene asks of the physics is bounded, with a named error at the load: a pile at
// one spot (whose every pair is a contact), more bodies than the physics keeps, more
// contacts at once than a step takes. Each case stays within its bounds for good.
TEST_F(HostileDataTest, APileOfBodiesIsBoundedWithANamedError) {
    // Wraps the fixture's member function so that the free function above can write into this
    // test's directory.
    auto writer = [&](const std::string& file, const std::string& text) { write(file, text); };
    struct Case {
        const char* what;
        float spacing;
        int copies;
        std::vector<std::string> errors;
    };
    // Each refusal is named once and the rest are summed up. At one spot 1 + 935 of 1000 colliders
    // are left out, so 64 remain; of 3000 bodies 1 + 951 are refused, so 2048 remain. In the last
    // case, 1000 boxes touching about 24 others each make some 12000 pairs, far past 4096.
    const Case cases[] = {
        {"a thousand bodies at one spot", 0, 1,
         {"physics: BoxShape on 'Pile0/P2/P1/P0' would overlap 64 colliders or more at one spot (0, 0); it is left out",
          "physics: 935 more colliders were left out (64 or more others at one spot)"}},
        {"three thousand bodies apart", 3, 3,
         {"physics: object 'Pile2/P2/P1/P0' would pass the 2048 bodies the physics keeps at once; it gets no body",
          "physics: 951 more objects got no body (more than 2048 bodies at once)"}},
        {"a thousand bodies, each touching two dozen", 0.1f, 1,
         {"physics: more than 4096 contacts at once; new ones wait until others end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("scenes/S.json", pile_of_bodies(writer, c.spacing, c.copies));
        World w;
        w.log().set_echo(false);
        w.set_data_dir(dir_);
        // Refusals by the physics are logged but do not make the load fail.
        ASSERT_TRUE(w.load_scene_now("S"));
        // Half a second of frames, so that an error repeated from frame to frame would show in the
        // exact comparison below, and the limits are checked after contacts have had time to form.
        for (int i = 0; i < 30; ++i) w.step_frame(1.0f / 60);
        std::vector<std::string> errors;
        for (const LogLine& l : w.log().recent())
            if (l.level == LogLevel::error) errors.push_back(l.text);
        EXPECT_EQ(errors, c.errors);
        PhysicsSystem& physics = impl_of(w).system<PhysicsSystem>();
        EXPECT_LE(physics.body_count(), PhysicsSystem::kMaxBodies);
        EXPECT_LE(physics.box2d().GetContactCount(), PhysicsSystem::kMaxContacts);
        // With a spacing of 0 all colliders share one spot, so the tighter limit for a pile
        // applies to the whole world.
        EXPECT_LE(physics.collider_count(), c.spacing == 0 ? PhysicsSystem::kMaxPile : PhysicsSystem::kMaxColliders);
    }
}

TEST_F(HostileDataTest, ABadPixelFontIsNamedAndTheTextStillDrawn) {
    std::filesystem::create_directories(dir_ + "/fonts");
    // The text breaks off where the glyphs should begin, so the file exists but cannot be parsed.
    write("fonts/pixel.json", "{\"cell\": [5, 7], \"glyphs\": ");
    drawn();  // a text is set in its font as it is drawn
    write("scenes/S.json", R"({"objects": [{"name": "L", "components": [{"type": "UiRect"}, {"type": "UiText", "text": "Hi"}]}]})");
    ASSERT_TRUE(world.load_scene_now("S"));
    frames(2);
    // Two things are asked of the log: the broken file by its path, and the font used in its
    // place.
    EXPECT_TRUE(world.log().contains(dir_ + "/fonts/pixel.json: not valid JSON"));
    EXPECT_TRUE(world.log().contains("text is drawn in DejaVu Sans instead"));
}

TEST_F(HostileDataTest, AHugeLabelIsRefusedNotDrawn) {
    write("scenes/S.json", R"({"objects": [{"name": "L", "components": [{"type": "UiRect"},
        {"type": "UiText", "fontSize": 100000, "text": "\u00e9)" + std::string(400, 'W') + R"("}]}]})");
    drawn();
    ASSERT_TRUE(world.load_scene_now("S"));
    frames(2);
    // Only the start of the message is compared; the measured width that follows is left open.
    EXPECT_TRUE(world.log().contains("UiText on 'L': a line of "));
}

TEST_F(HostileDataTest, HugeScalesKeepTheirCollidersOutOfThePhysics) {
    // 900000 is under the 1e6 that the loader accepts, so the load succeeds and it falls to the
    // physics to refuse the collider once it meets the scaled size.
    write("scenes/S.json",
          R"({"objects": [{"name": "Giant", "scale": [900000, 900000], "components": [{"type": "Body"}, {"type": "BoxShape"}]}]})");
    ASSERT_TRUE(world.load_scene_now("S"));
    frames(3);
    EXPECT_TRUE(world.log().contains("physics: BoxShape on 'Giant' reaches beyond"));
}

}  // namespace
}  // namespace ek::test
