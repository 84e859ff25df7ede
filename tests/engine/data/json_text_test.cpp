// A data file's text changed in place: the bytes around an edit stay as they were, and
// what is written anew is laid out as the data files are.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "engine/data/json_text.h"
#include "support/program.h"
#include "support/world_fixture.h"

namespace ek::test {
namespace {

// data_text gets a value and the column it starts from, and the result is compared character by
// character, so spacing, member order and number spelling all count.
TEST(DataText, LaysOutAsTheDataFilesAreWithShortFloats) {
    struct Case {
        OrderedJson value;
        // The column of the line the value belongs to. In the row that opens, an indent of 2 puts
        // the members at column 4, the items of "tags" at column 6 and the closing brace back at
        // column 2; the first line is not indented, since the value follows text already there.
        int indent;
        std::string text;
    };
    // JSON numbers are held as doubles, so 0.2f arrives as 0.200000003 and must be recognised as a
    // float to be written 0.2. The last row shows that an empty list has nothing to open and stays
    // [] however far right it stands.
    const Case cases[] = {
        {OrderedJson::array({0.2f, 2.8f, -9, 1e-3f, 5.625f}), 0, "[0.2, 2.8, -9, 0.001, 5.625]"},
        {OrderedJson(0.1), 0, "0.1"},  // a double that no float holds keeps its own digits
        {OrderedJson::object({{"type", "Enemy"}, {"Health", 40}}), 4, R"({"type": "Enemy", "Health": 40})"},
        // Past the width the value opens, one entry a line, each laid out for its column.
        {OrderedJson::object({{"name", std::string(60, 'a')}, {"position", OrderedJson::array({1.5f, 0})},
                              {"tags", OrderedJson::array({std::string(50, 'b'), std::string(50, 'c')})}}),
         2,
         "{\n    \"name\": \"" + std::string(60, 'a') + "\",\n    \"position\": [1.5, 0],\n    \"tags\": [\n      \"" +
             std::string(50, 'b') + "\",\n      \"" + std::string(50, 'c') + "\"\n    ]\n  }"},
        {OrderedJson::array(), 200, "[]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(data_text(c.value, c.indent), c.text);
    }
}

// 7.60 and 1e-3 are spelled as no writer would spell them again, so an edit that laid out more
// than its own bytes would change them and fail the comparison. The text mixes one-line and opened
// objects and lists because an added entry has to follow the style of the one it joins.
const char* const kScene = R"({
  "objects": [
    {
      "name": "Door",
      "position": [7.60, 0],
      "components": [{"type": "BoxShape", "size": [0.8, 2]}, {"type": "warpdoor"}]
    },
    {"name": "Spot", "position": [1e-3, 0]}
  ]
}
)";

TEST(JsonTextEdit, ChangesOnlyTheBytesOfTheEdit) {
    struct Case {
        const char* what;
        std::function<bool(JsonText&)> edit;
        // `from` is looked up in kScene and its first occurrence is taken, so it must be long
        // enough to hit the intended place. `to` holds the added comma and line breaks too, since
        // they are part of the edit.
        std::string from, to;  // the bytes that change
    };
    // A row gives the edit and the stretch of text it may touch. In an opened object the new
    // member goes on a line of its own at the column of its siblings, here 6; in a one-line object
    // it follows on the same line. A one-line list that grows too wide has its items moved to
    // column 8, but each item keeps its own text.
    const Case cases[] = {
        {"a value replaced in a one-line list", [](JsonText& t) { return t.replace("/objects/0/position/0", 8.25f); },
         "[7.60, 0]", "[8.25, 0]"},
        {"a member's value replaced", [](JsonText& t) { return t.set_member("/objects/1", "position", OrderedJson::array({2.5f, 0})); },
         R"("position": [1e-3, 0])", R"("position": [2.5, 0])"},
        {"a member added to a one-line object",
         [](JsonText& t) { return t.set_member("/objects/0/components/1", "target", "Boss"); }, R"({"type": "warpdoor"})",
         R"({"type": "warpdoor", "target": "Boss"})"},
        {"a member added in a laid-out object, in its column",
         [](JsonText& t) { return t.set_member("/objects/0", "active", false); },
         "{\"type\": \"warpdoor\"}]\n    }", "{\"type\": \"warpdoor\"}],\n      \"active\": false\n    }"},
        {"an item added to a laid-out list", [](JsonText& t) { return t.append("/objects", OrderedJson{{"name", "New"}}); },
         "{\"name\": \"Spot\", \"position\": [1e-3, 0]}\n", "{\"name\": \"Spot\", \"position\": [1e-3, 0]},\n    {\"name\": \"New\"}\n"},
        {"a member added to an empty object", [](JsonText& t) {
             // The second edit addresses a list that exists only once the first has been made, so
             // places must be found in the text as it now stands and not as it was first read.
             // With && a refused first edit fails the row.
             return t.set_member("/objects/1", "components", OrderedJson::array()) && t.append("/objects/1/components", OrderedJson{{"type", "Sprite"}});
         },
         R"("position": [1e-3, 0]})", R"("position": [1e-3, 0], "components": [{"type": "Sprite"}]})"},
        {"a one-line list that grows past the width opens, its items as written",
         [](JsonText& t) { return t.append("/objects/0/components", OrderedJson{{"type", "Sprite"}, {"sprite", "props/door_open"}}); },
         R"("components": [{"type": "BoxShape", "size": [0.8, 2]}, {"type": "warpdoor"}])",
         "\"components\": [\n        {\"type\": \"BoxShape\", \"size\": [0.8, 2]},\n        {\"type\": \"warpdoor\"},\n"
         "        {\"type\": \"Sprite\", \"sprite\": \"props/door_open\"}\n      ]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new JsonText for each row, so no edit builds on the one before and `want` can always
        // start from kScene.
        JsonText t(kScene, "scenes/X.json");
        ASSERT_TRUE(t.ok()) << t.error();
        ASSERT_TRUE(c.edit(t));
        std::string want = kScene;
        const auto at = want.find(c.from);
        // Without this stop a `from` that is not in the scene would pass npos to replace, which
        // throws std::out_of_range instead of naming the row.
        ASSERT_NE(at, std::string::npos);
        want.replace(at, c.from.size(), c.to);
        // The full text is compared, so a stray change anywhere else in the file fails as well.
        EXPECT_EQ(t.text(), want);
    }
}

TEST(JsonTextEdit, RefusesAPlaceThatIsNotThereAndChangesNothing) {
    JsonText t(kScene, "scenes/X.json");
    // The scene has two objects, so index 7 is past the end. The four refused edits share one
    // JsonText, and the text is compared once after them: if any had changed a byte before giving
    // up, it would show there.
    EXPECT_FALSE(t.replace("/objects/7/position", 1));
    EXPECT_FALSE(t.set_member("/objects/0/position", "x", 1));  // a list has no members
    EXPECT_FALSE(t.append("/objects/0", 1));                    // nor an object items
    // A list is addressed by number, so a word in that place finds nothing.
    EXPECT_FALSE(t.replace("/objects/x", 1));
    EXPECT_EQ(t.text(), kScene);
    JsonText broken("{\"a\": 1,}", "scenes/Y.json");
    EXPECT_FALSE(broken.ok());
    // rfind with position 0 can match only at the very start, so this asks whether the error
    // begins with the source's name.
    EXPECT_EQ(broken.error().rfind("scenes/Y.json: ", 0), 0u) << broken.error();
    // The text does hold a member "a", but a text that did not parse takes no edits at all.
    EXPECT_FALSE(broken.replace("/a", 2));
}

// Makes a key usable as one step of a JSON Pointer, where / separates steps and ~ starts an
// escape. Each character is handled once, so the ~ brought in by an escape is not escaped again:
// "a/b~c" becomes "a~1b~0c".
std::string escaped(const std::string& key) {
    std::string out;
    for (char c : key) out += c == '~' ? "~0" : c == '/' ? "~1" : std::string(1, c);
    return out;
}

// Every place of every shipped data file is found where the parser sees its value.
TEST(JsonTextEdit, FindsEveryValueOfEveryShippedFile) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(source_dir() + "/data")) {
        if (e.path().extension() != ".json") continue;
        SCOPED_TRACE(e.path().string());
        const std::string text = slurp(e.path().string());
        const JsonText t(text, e.path().string());
        ASSERT_TRUE(t.ok()) << t.error();
        // A separate parse by the library is the measure: the places JsonText finds in the raw
        // text are compared with the values of this tree.
        const OrderedJson doc = OrderedJson::parse(text);
        int places = 0;
        // Visits a value and then its children, carrying the pointer along. It is a std::function
        // taken by reference because a lambda cannot call itself by name otherwise. An ASSERT
        // inside returns only from the current call, so a mismatch skips what lies below that
        // value while its siblings are still checked.
        std::function<void(const OrderedJson&, const std::string&)> walk = [&](const OrderedJson& v, const std::string& at) {
            ++places;
            ASSERT_EQ(t.value(at), v) << at;
            // The library gives a number or a string the size 1, whereas JsonText::size must give
            // 0 for whatever is not an object or a list.
            ASSERT_EQ(t.size(at), v.is_structured() ? v.size() : 0u) << at;
            if (v.is_object())
                for (const auto& [k, x] : v.items()) walk(x, at + nlohmann::json::json_pointer("/" + escaped(k)).to_string());
            else if (v.is_array())
                for (std::size_t i = 0; i < v.size(); ++i) walk(v[i], at + "/" + std::to_string(i));
        };
        // The empty pointer stands for the whole document.
        walk(doc, "");
        // The root alone counts as one place, so more than one shows that the walk went below it.
        EXPECT_GT(places, 1);
    }
}

}  // namespace
}  // namespace ek::test
