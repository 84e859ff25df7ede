// The layer check on a small tree of its own: what it charges to which file, whatever
// the spelling that reached it. The check of the real build is a test of its own
// (LayerCheck.EachLayerReachesOnlyWhatItMay, CMakeLists.txt).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "layers.h"
#include "support/program.h"

namespace ek::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// The search goes on behind the text just put in, so a `to` that contains `from` is not replaced
// again. `from` must not be empty: it would be found at each step and the loop would not end.
std::string replace_all(std::string s, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
        s.replace(at, from.size(), to);
    return s;
}

// A source tree with the API, an engine with its host, two game folders, an SDL folder and
// the game's folder of links to the API, as the build makes it; rules like the build's.
class LayerCheckTest : public ::testing::Test {
protected:
    // temp_dir gives "" when it fails. That is refused before anything is written, since an empty
    // root would turn the paths below into ones relative to the working folder.
    LayerCheckTest() : root_(fs::path(temp_dir("ek_layers"))) {
        if (root_.empty()) throw std::runtime_error("no temporary folder for the tree");
        for (const char* f : {"src/platform/world.h", "src/engine/core/world_impl.h", "src/engine/core/world.cpp",
                              "src/engine/host/host.h", "src/enemies/enemy.cpp", "src/enemies/enemy.h",
                              "src/player/player.cpp", "src/player/player.h", "sdl/SDL.h", "sdl/SDL_video.h",
                              "usr/c++/vector", "build/CMakeFiles/ek_game.dir/Unity/unity_0_cxx.cxx"}) {
            // An ofstream makes no folders, so the parents come first. One newline is enough
            // content: most tests here only need the files to exist, and the one that needs code
            // in them writes its own.
            fs::create_directories((root_ / f).parent_path());
            std::ofstream(root_ / f) << "\n";
        }
        fs::create_directories(root_ / "build/include/api");
        // Through this link the disk and the text disagree about "..":
        // build/include/api/platform/../engine is src/engine when the link is followed, but
        // build/include/api/engine when the path is only shortened as text. Cases below use both
        // spellings.
        fs::create_directory_symlink(root_ / "src/platform", root_ / "build/include/api/platform");
    }
    // remove_all takes away the link itself and does not follow it.
    ~LayerCheckTest() override { fs::remove_all(root_); }

    // `text` with R standing for the tree and fields separated by '|'.
    std::string in_tree(const std::string& text) const {
        // Turns "room|host|R/src/engine/host" into three fields with tabs between them, the last
        // one an absolute path. Each "R/" in a text is replaced, wherever it stands, so no name in
        // these tests may end a folder with a capital R.
        return replace_all(replace_all(text, "R/", root_.string() + "/"), "|", "\t");
    }
    std::string rules_text(const std::string& more = "") const {
        return in_tree(
            "# rules\n"
            "ninja|/usr/bin/ninja\nbuild|R/build\nsource|R/.\nlinks|R/build/include\n"
            "room|engine|R/src/engine\nroom|host|R/src/engine/host\nroom|API|R/src/platform\nroom|SDL|R/sdl\n"
            "room|game|R/src/player\nroom|game|R/src/enemies\n"
            "layer|game|engine|host|SDL\n"
            "why|game|Game code sees the engine through the API only.\n"
            "layer|engine|game\n" +
            more);
    }
    // For rules that must be readable. An ASSERT cannot be used in a function that returns a
    // value, so a failure is noted with its error and the test goes on.
    layers::Rules rules(const std::string& more = "") const {
        std::istringstream in(rules_text(more));
        layers::Rules r;
        std::string error;
        EXPECT_TRUE(layers::read_rules(in, "layers.rules", r, error)) << error;
        return r;
    }
    // The game's and the engine's objects are those of the record, as the build lists them.
    layers::Report check(const std::string& deps, std::string more_rules = "") const {
        // The entries are parsed before the rules are made because the object lines come from
        // them: the output CMakeFiles/ek_game.dir/src/enemies/enemy.cpp.o becomes
        // "object|game|R/build/CMakeFiles/ek_game.dir/src/enemies/enemy.cpp.o". An output under
        // ek_tests.dir gets no such line and so belongs to no layer. R and '|' may be used in
        // `more_rules` because rules() passes the text through in_tree().
        std::istringstream in(in_tree(deps));
        const std::vector<layers::Entry> entries = layers::parse_deps(in);
        for (const layers::Entry& e : entries)
            for (const char* layer : {"game", "engine"})
                if (e.output.find(std::string("ek_") + layer + ".dir/") != std::string::npos)
                    more_rules += std::string("object|") + layer + "|R/build/" + e.output + "\n";
        return layers::check(rules(more_rules), entries);
    }

    fs::path root_;
};

// Each case compares the whole list of faults, in order, so an empty list means that nothing at
// all was reported.
TEST_F(LayerCheckTest, EachFileIsChargedWithWhatItReachedWhateverTheSpelling) {
    struct Case {
        const char* what;
        std::string deps;  // as `ninja -t deps` prints it
        Lines faults;
    };
    // The start of a record that the cases add paths to. The count in its head does not follow:
    // the SDL case has four paths under "#deps 3" and still expects both headers to be seen.
    const std::string enemy =
        "CMakeFiles/ek_game.dir/src/enemies/enemy.cpp.o: #deps 3, deps mtime 1 (VALID)\n"
        "    R/src/enemies/enemy.cpp\n"
        "    R/usr/c++/vector\n";
    const std::string world =
        "CMakeFiles/ek_engine.dir/src/engine/core/world.cpp.o: #deps 2, deps mtime 1 (VALID)\n"
        "    R/src/engine/core/world.cpp\n";
    // Four cases share this text: whichever way the header was spelled or the file compiled, the
    // fault must name the same two files, relative to the source folder.
    const std::string engine_header = "src/enemies/enemy.cpp (game) reaches engine: src/engine/core/world_impl.h";
    // The order of the paths matters in the unit of several files: world_impl.h comes after
    // enemy.cpp, so enemy.cpp is charged and player.cpp, read earlier, is not. For the host, the
    // deeper of two folders that both hold the file decides the room. Two headers of SDL make one
    // fault, "SDL.h and 1 more", not two.
    const Case cases[] = {
        {"the API through its links, the game's own header and the standard library",
         "ninja: Entering directory `R/build'\n" + enemy +
             "    R/build/include/api/platform/world.h\n    R/src/enemies/enemy.h\n",
         {}},
        {"a relative include of an engine header",
         enemy + "    R/src/enemies/../engine/core/world_impl.h\n",
         {engine_header}},
        {"a walk out of the API's folder of links",
         enemy + "    R/build/include/api/platform/../engine/core/world_impl.h\n",
         {engine_header}},
        {"the same walk as Ninja records it, by the text",
         enemy + "    R/build/include/api/engine/core/world_impl.h\n",
         {engine_header}},
        {"a walk out of the links into the game's own folder", enemy + "    R/build/include/api/enemies/enemy.h\n", {}},
        {"a file that is not there",
         enemy + "    R/src/enemies/gone.h\n",
         {"src/enemies/enemy.cpp (game) opened src/enemies/gone.h, which is not there: build again, then check"}},
        {"a library's first header, and how many more",
         enemy + "    R/sdl/SDL.h\n    R/sdl/SDL_video.h\n",
         {"src/enemies/enemy.cpp (game) reaches SDL: sdl/SDL.h and 1 more of its headers"}},
        {"the host is a room of its own inside the engine's folder",
         enemy + "    R/src/engine/host/host.h\n",
         {"src/enemies/enemy.cpp (game) reaches host: src/engine/host/host.h"}},
        {"the engine opening a game header",
         world + "    R/src/engine/core/../../player/player.h\n",
         {"src/engine/core/world.cpp (engine) reaches game: src/player/player.h"}},
        {"the engine reaching its host and the API",
         world + "    R/src/engine/host/host.h\n    R/src/platform/world.h\n",
         {}},
        {"a unit of several files charges the file being read when the header was first opened",
         "CMakeFiles/ek_game.dir/Unity/unity_0_cxx.cxx.o: #deps 6, deps mtime 1 (VALID)\n"
         "    R/build/CMakeFiles/ek_game.dir/Unity/unity_0_cxx.cxx\n"
         "    R/src/player/player.cpp\n    R/src/player/player.h\n"
         "    R/src/enemies/enemy.cpp\n    R/src/enemies/enemy.h\n    R/src/engine/core/world_impl.h\n",
         {engine_header}},
        {"a record older than its object",
         "CMakeFiles/ek_game.dir/src/enemies/enemy.cpp.o: #deps 1, deps mtime 1 (STALE)\n    R/src/enemies/enemy.cpp\n",
         {"build/CMakeFiles/ek_game.dir/src/enemies/enemy.cpp.o: Ninja's record of what it opened is out of date: "
          "build again, then check"}},
        {"what no layer compiles (a test) may reach anything",
         "CMakeFiles/ek_tests.dir/tests/x.cpp.o: #deps 2, deps mtime 1 (VALID)\n    R/tests/x.cpp\n"
         "    R/src/engine/core/world_impl.h\n",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(check(c.deps).faults, c.faults);
    }
}

// The notes explain the faults. The first is the text of the layer's `why` rule, and a unit of
// several files brings one note more than a file compiled alone.
TEST_F(LayerCheckTest, AFaultSaysWhyAndAUnitOfSeveralFilesSaysWhomItNames) {
    const layers::Report one = check(
        "CMakeFiles/ek_game.dir/src/enemies/enemy.cpp.o: #deps 2, deps mtime 1 (VALID)\n"
        "    R/src/enemies/enemy.cpp\n    R/src/engine/core/world_impl.h\n");
    // ASSERT and not EXPECT, since the lines after it index into the notes.
    ASSERT_EQ(one.notes.size(), 2u);
    EXPECT_EQ(one.notes[0], "Game code sees the engine through the API only.");
    // The header is listed once for the whole unit, so the record cannot tell whether player.cpp
    // or a later file includes it too. The third note has to say that the file named is just the
    // first.
    const layers::Report unit = check(
        "CMakeFiles/ek_game.dir/Unity/unity_0_cxx.cxx.o: #deps 4, deps mtime 1 (VALID)\n"
        "    R/build/CMakeFiles/ek_game.dir/Unity/unity_0_cxx.cxx\n"
        "    R/src/player/player.cpp\n    R/src/enemies/enemy.cpp\n    R/src/engine/core/world_impl.h\n");
    ASSERT_EQ(unit.notes.size(), 3u);
    EXPECT_NE(unit.notes[2].find("the first file of its unit that opened it"), std::string::npos) << unit.notes[2];
}

TEST_F(LayerCheckTest, AnObjectOfALayerMissingFromTheRecordIsAFault) {
    // Written out by hand because check() makes object lines only for outputs that are in the
    // record, and here the record is empty.
    const std::string object = "object|game|R/build/CMakeFiles/ek_game.dir/src/player/player.cpp.o\n";
    const std::string player =
        "CMakeFiles/ek_game.dir/src/player/player.cpp.o: #deps 1, deps mtime 1 (VALID)\n"
        "    R/src/player/player.cpp\n";
    // The same object with its record present is no fault, which shows that the fault below comes
    // from the missing record alone.
    EXPECT_TRUE(check(player).ok());
    EXPECT_EQ(
        check("", object).faults,
        Lines{"build/CMakeFiles/ek_game.dir/src/player/player.cpp.o (game): not in Ninja's record of build: build "
              "it, then check"});
}

// refused_at() works on the text of the code alone, so no tree is needed. It gives the lines of
// the matches, counted from 1.
TEST(LayerRefusals, AreFoundInTheCodeNotInCommentsOrLiterals) {
    struct Case {
        const char* what;
        layers::Refusal refusal;
        std::string code;
        std::vector<int> lines;
    };
    // The fields stand in the order of a `refuse` rule: room, kind, word, reason. The reason is
    // left empty as only lines are compared here.
    const layers::Refusal door{"game", "word", "EnginePart", ""}, ns{"game", "namespace", "ek", ""},
        define{"game", "define", "private", ""};
    const Case cases[] = {
        {"the door, named", door, "template <>\nstruct ek::EnginePart<ek::World> {};\n", {2}},
        {"in comments, strings, characters and a raw string", door,
         "// EnginePart\n/* EnginePart\n */ auto s = \"EnginePart\\\" EnginePart\";\n"
         "auto r = R\"x(EnginePart)\" EnginePart)x\"; char c = '\\''; int n = 1'000; EnginePart<int>* p;\n",
         {4}},
        {"a longer name", door, "struct EnginePartner; int notEnginePart;", {}},
        {"a namespace opened, nested or spread over lines", ns, "namespace ek {\n}\nnamespace ek::detail {}\nnamespace\n ek\n{}\n",
         {1, 3, 4}},
        {"used, aliased or another", ns, "using namespace ek;\nnamespace e = ek;\nnamespace ekx {}\nnamespace game {}\n", {}},
        {"a macro over an access word", define, "#define private public\n  #  define private\n", {1, 2}},
        {"other macros, and the word in code", define, "#define privately 1\nclass A { private: int x; };\n#undef private\n",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(layers::refused_at(c.code, c.refusal), c.lines);
    }
}

// A refusal belongs to a room, so it also holds for headers that the room's units opened. Both
// files written here open namespace ek, but world.cpp lies in the engine's room and must not be
// reported.
TEST_F(LayerCheckTest, ARoomsRefusalsAreReadInEveryFileItsUnitsOpened) {
    std::ofstream(root_ / "src/enemies/enemy.h") << "#pragma once\nnamespace ek {\nvoid engine_function();\n}\n";
    std::ofstream(root_ / "src/engine/core/world.cpp") << "namespace ek {\n}\n";
    const std::string refuse = "refuse|game|namespace|ek|Namespace ek is the engine's.\n";
    const layers::Report r = check(
        "CMakeFiles/ek_game.dir/src/enemies/enemy.cpp.o: #deps 2, deps mtime 1 (VALID)\n"
        "    R/src/enemies/enemy.cpp\n    R/src/enemies/enemy.h\n"
        "CMakeFiles/ek_engine.dir/src/engine/core/world.cpp.o: #deps 1, deps mtime 1 (VALID)\n"
        "    R/src/engine/core/world.cpp\n",
        refuse);
    EXPECT_EQ(r.faults, Lines{"src/enemies/enemy.h:2 (game) opens namespace ek"});
    EXPECT_EQ(r.notes, Lines{"Namespace ek is the engine's."});
}

TEST_F(LayerCheckTest, BadRulesNameTheFileAndLine) {
    struct Case {
        const char* what;
        std::string more;
        std::string error;
    };
    const Case cases[] = {
        {"an unknown entry", "rom|game|R/src\n", "layers.rules:15: unknown entry 'rom'"},
        {"a layer that names no room", "layer|host|API|network\n",
         "layers.rules:15: layer 'host' names no room 'network' (rooms come first)"},
        {"an object of no layer", "object|tools|R/build/x.o\n",
         "layers.rules:15: no layer 'tools' (layers come first)"},
        {"a missing field", "room|SDL\n", "layers.rules:15: 'room' takes a name and a folder"},
        {"a refusal of no room", "refuse|props|word|x|why\n", "layers.rules:15: 'refuse' names no room 'props' (rooms come first)"},
        {"a refusal of no kind", "refuse|game|type|x|why\n",
         "layers.rules:15: 'refuse' refuses a word, a namespace or a define, not 'type'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reads rules_text() directly, as rules() would count the expected failure as an error of
        // the test.
        std::istringstream in(rules_text(c.more));
        layers::Rules r;
        std::string error;
        EXPECT_FALSE(layers::read_rules(in, "layers.rules", r, error));
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
}  // namespace ek::test
