// The shared JSON reader: every fault is an error line naming the source, never a throw.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/data/json_read.h"

namespace ek {
namespace {

// Gives valid JSON whose deepest array lies at level `depth`: nested(2) is [[]]. The brackets
// stand side by side from column 1, so the bracket of level n is at column n and a case can state
// the column of a fault outright.
std::string nested(int depth) { return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']'); }

// An object of n keys k0, k1... and, unless `again` is empty, that key once more.
std::string many_keys(int n, const std::string& again) {
    // Each key adds its own comma, so the text always needs one more member after the loop; "end"
    // is that member, and the object stays valid even with n at 0.
    std::string t = "{";
    for (int i = 0; i < n; ++i) t += "\"k" + std::to_string(i) + "\": {\"a\": " + std::to_string(i) + "}, ";
    // The repeat comes after all n keys: with n = 40 and "k7", 32 other keys stand between the
    // two, so comparing only neighbours would miss it. Its value differs as well, so the key alone
    // must count.
    if (!again.empty()) t += "\"" + again + "\": 0, ";
    return t + "\"end\": 1}";
}

// Each row is read by parse_json under the same source name. A row either parses or must yield a
// null document, a reason holding the given fragment, and an error made of the source name and
// that reason.
TEST(JsonRead, ParsesOrNamesTheFault) {
    struct Case {
        const char* name;
        // A std::string and not a C string, because two rows hold a NUL byte. They pass their
        // length as well (13 and 7), since a literal alone would be cut at the NUL.
        std::string text;
        const char* fault;  // fragment of the reason; null: parses
    };
    const std::vector<Case> cases = {
        {"plain", R"({"a": [1, 2.5, "x"]})", nullptr},
        {"at the depth limit", nested(kJsonMaxDepth), nullptr},
        {"one past the limit", nested(kJsonMaxDepth + 1), "nested deeper than 64 levels at line 1, column 65"},
        {"deep and unclosed", std::string(100000, '{'), "nested deeper"},
        {"brackets in strings do not count", "[\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"]",
         nullptr},
        {"line and column", "{\"a\":\n  " + nested(80) + "}", "at line 2, column 66"},
        {"number past a double", R"({"x": 1e309})", "number overflow"},
        {"negative one too", "[-1e400]", "number overflow"},
        {"syntax", "{\"a\": }", "not valid JSON"},
        {"empty", "", "not valid JSON"},
        {"bytes not UTF-8", "[\"\xff\"]", "not valid JSON"},
        {"too large", std::string(kJsonMaxBytes + 1, ' '), "larger than"},
        {"a NUL after a whole document", std::string("{\"a\": 1}\0junk", 13), "a NUL byte at line 1, column 9"},
        {"a NUL inside a string", std::string("[\"a\0b\"]", 7), "a NUL byte at line 1, column 4"},
        {"trailing bytes", R"({"a": 1} x)", "not valid JSON"},
        {"a key twice", R"({"Health": 40, "Health": 100})", "the key \"Health\" is written twice in the object at /"},
        {"a key twice deeper down", R"({"objects": [{"name": "A"}, {"name": "B", "components": [{"type": "T", "x": 1, "x": 2}]}]})",
         "the key \"x\" is written twice in the object at /objects/1/components/0"},
        {"the same key in two objects", R"([{"a": 1}, {"a": 2, "b": {"a": 3}}])", nullptr},
        {"a key twice among many", many_keys(40, "k7"), "the key \"k7\" is written twice in the object at /"},
        {"many keys, each once", many_keys(40, ""), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JsonRead r = parse_json(c.text, "scenes/X.json");
        if (!c.fault) {
            EXPECT_TRUE(r.ok()) << r.error;
            continue;
        }
        // The checks below read the fault, so they make sense only when there is one; a row that
        // parses against expectation ends the test here.
        ASSERT_FALSE(r.ok());
        EXPECT_TRUE(r.doc.is_null());
        EXPECT_NE(r.reason.find(c.fault), std::string::npos) << r.reason;
        EXPECT_EQ(r.error, "scenes/X.json: " + r.reason);
        // printable() must find nothing left to escape, which also rules out line breaks: the
        // error stays one line even for the row with a byte that is not UTF-8.
        EXPECT_EQ(printable(r.error), r.error) << "no raw bytes";
    }
}

// A missing comma is seen by the parser only at the next value, often on the next line:
// the error names the place after the value where it belongs.
TEST(JsonRead, ASyntaxErrorNamesTheLineWhereTheMistakeLikelyIs) {
    struct Case {
        const char* what;
        const char* text;
        const char* reason;
    };
    const Case cases[] = {
        {"a comma missing between members", "{\n  \"a\": 1\n  \"b\": 2\n}",
         "not valid JSON: line 2, column 9, after 1: syntax error while parsing object - unexpected string literal; "
         "expected '}' (the parser stopped at line 3, column 3)"},
        {"after a string", "{\"a\": \"x y\"\n \"b\": 2}",
         "not valid JSON: line 1, column 12, after \"x y\": syntax error while parsing object - unexpected string "
         "literal; expected '}' (the parser stopped at line 2, column 2)"},
        {"after an object", "[{\"a\": 1}\n\n {\"b\": 2}]",
         "not valid JSON: line 1, column 10, after }: syntax error while parsing array - unexpected '{'; expected ']' "
         "(the parser stopped at line 3, column 2)"},
        {"one comma too many", "{\"a\": 1,\n}",
         "not valid JSON: line 1, column 9, after ,: syntax error while parsing object key - unexpected '}'; expected "
         "string literal (the parser stopped at line 2, column 1)"},
        {"on one line the place is where it stopped", "{\"a\": 1 \"b\": 2}",
         "not valid JSON: line 1, column 9: syntax error while parsing object - unexpected string literal; expected '}'"},
    };
    // The whole reason is compared and not a fragment, so any change in its wording or in the
    // parser's own message shows here.
    for (const Case& c : cases) EXPECT_EQ(parse_json(c.text, "x.json").reason, c.reason) << c.what;
}

TEST(JsonRead, FilesMustBeRegular) {
    namespace fs = std::filesystem;
    // mkdtemp writes the folder's final name over the six X's in this very string, so it must be a
    // writable buffer, and `dir` is the real path from then on.
    std::string dir = ::testing::TempDir() + "ek_json_read_XXXXXX";
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    // The stream is a temporary, destroyed at the end of the statement; that flushes and closes
    // the file before the next line reads it.
    std::ofstream(dir + "/good.json") << R"({"k": true})";
    JsonRead good = read_json_file(dir + "/good.json");
    ASSERT_TRUE(good.ok()) << good.error;
    EXPECT_EQ(good.doc["k"], true);

    EXPECT_EQ(read_json_file(dir + "/missing.json").error, dir + "/missing.json: cannot open");
    EXPECT_EQ(read_json_file(dir).error, dir + ": is not a regular file");
    // /dev/zero opens without trouble and never comes to an end, so the kind of file has to be
    // settled before its contents are read.
    EXPECT_EQ(read_json_file("/dev/zero").error, "/dev/zero: is not a regular file");
    fs::remove_all(dir);
}

TEST(JsonRead, PrintableKeepsUtf8AndEscapesTheRest) {
    struct Case {
        std::string in, out;
    };
    // Whole characters of two, three and four bytes pass unchanged. A bad sequence is escaped byte
    // by byte with two capital hex digits, so the three bytes of the surrogate give three escapes.
    // Line breaks and tabs are valid UTF-8 but are escaped too, which keeps a printed text on one
    // line.
    const std::vector<Case> cases = {
        {"plain", "plain"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x94\xa5", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x94\xa5"},
        {"\xff", "\\xFF"},
        {"a\xc3", "a\\xC3"},                     // cut short
        {"\xc0\xaf", "\\xC0\\xAF"},              // overlong
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},     // a surrogate
        {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // past U+10FFFF
        {"two\nlines\t", "two\\x0Alines\\x09"},
    };
    for (const Case& c : cases) EXPECT_EQ(printable(c.in), c.out);
}

TEST(JsonRead, ExcerptsAreShortAndWholeCharacters) {
    EXPECT_EQ(json_excerpt(nlohmann::json::parse(R"({"a": [1, 2]})")), R"({"a":[1,2]})");
    const std::string euros(40, 'x');
    // The opening quote and 30 letters take 31 bytes, so a limit of 32 falls after the first of
    // the euro sign's three bytes. The cut moves back to 31, and the three dots are added on top
    // of the limit.
    std::string text = json_excerpt(nlohmann::json(std::string(30, 'a') + "\xe2\x82\xac\xe2\x82\xac" + euros), 32);
    EXPECT_EQ(text, std::string(1, '"').append(30, 'a').append("...")) << "the euro sign is not cut in half";
    // By default the library's dump() throws on a string that is not UTF-8; here the bad byte must
    // come out as U+FFFD, the bytes EF BF BD.
    EXPECT_EQ(json_excerpt(nlohmann::json(std::string("\xff"))), "\"\xef\xbf\xbd\"") << "replaced, not thrown";
}

}  // namespace
}  // namespace ek
