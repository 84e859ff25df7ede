/*
 * Checks how a table of typed settings reaches the disk and comes back, through damaged files,
 * failed writes, kills and several stores on one file. A test sets values on a FileSettings and
 * hands them over with a flush; the file is written on another thread, so the test waits for the
 * writes before it reads the file. A second store opened on the same path then shows what the next
 * start would find. The fixture gives each test a folder and a silent log of its own, and the
 * log's lines are part of what is checked. A gate or a forked child fixes the moment at which a
 * write is held, killed or out of space. The last tests need no file: they parse KEY=VALUE texts
 * and work out the default path from the environment.
 */
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/data/json_read.h"
#include "engine/store/file_settings.h"
#include "engine/store/settings_json.h"
#include "platform/log.h"
#include "platform/settings.h"

namespace ek {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Reads in binary, so the bytes can be compared exactly. A file that is missing gives an empty
// string rather than an error.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream closes as the function returns, so the bytes are handed to the system before the test
// goes on. A failed write is not reported, which the full-disk test relies on when it writes more
// than there is room for.
void write_file(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
}

// Floats are compared by their bits where the sign of zero matters: 0.0f == -0.0f holds, yet their
// bits differ.
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// What a store leaves in its folder once it has written: the file, and the lock that two
// games take turns with.
const std::vector<std::string> kWrittenFiles{"settings.json", "settings.json.lock"};

// The threads this process runs now.
std::size_t threads_now() {
    // Linux keeps one entry per thread in this folder. Errors go to ec instead of being thrown;
    // one of them ends the walk, and the count so far is returned, 0 if the folder cannot be
    // opened.
    std::error_code ec;
    std::size_t n = 0;
    for (fs::directory_iterator it("/proc/self/task", ec), end; !ec && it != end; it.increment(ec)) ++n;
    return n;
}

// Holds the settings' writer at each write until the test opens it, and counts the
// writes that reached it.
class WriteGate {
public:
    // Called on the writer's thread. The arrival is counted before the wait, so a test can see a
    // writer that is still held. Once the gate is open, later writes are counted too but pass
    // straight through.
    void pass() {
        std::unique_lock lock(mutex_);
        ++arrived_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    // Returns at once if a write has already arrived. The count never goes back down, so this
    // tells a test about the first write only.
    void wait_for_writer() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return arrived_ > 0; });
    }
    // Opening is for good: nothing closes the gate again. The lock is dropped before the notice
    // goes out, so a woken writer need not wait for it.
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    int arrived() {
        std::lock_guard lock(mutex_);
        return arrived_;
    }

private:
    // Guards arrived_ and open_, which the test's thread and the writer's both touch. One
    // condition variable serves both directions, hence notify_all and a condition on each wait.
    std::mutex mutex_;
    std::condition_variable changed_;
    int arrived_ = 0;
    bool open_ = false;
};

class SettingsFileTest : public ::testing::Test {
protected:
    // mkdtemp overwrites the six X's in the buffer it is given, so it needs a writable string, and
    // dir_ is taken only afterwards. The settings file itself is not made: a test that wants one
    // writes it first.
    void SetUp() override {
        std::string tmpl = (fs::path(::testing::TempDir()) / "ek-settings-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        path_ = (dir_ / "settings.json").string();
        log_.set_echo(false);
    }
    void TearDown() override {
        // The error goes into ec and is ignored, so a folder that cannot be cleared does not throw
        // out of the teardown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Looks for a piece of the text, at error level only, among the lines since the log was last
    // cleared. Tests that loop over cases clear the log first, or an earlier case's line would
    // count for a later one.
    bool logged_error(const std::string& fragment) const {
        for (const auto& l : log_.recent())
            if (l.level == LogLevel::error && l.text.find(fragment) != std::string::npos) return true;
        return false;
    }
    bool no_errors() const {
        for (const auto& l : log_.recent())
            if (l.level == LogLevel::error) return false;
        return true;
    }

    fs::path dir_;
    std::string path_;
    Log log_;
};

TEST_F(SettingsFileTest, ValuesSurviveReopenBitForBit) {
    struct Case {
        const char* key;
        SettingValue value;
    };
    // The floats are ones a careless text form would lose: 0.1 and -1/3 need enough digits, -0.0
    // needs its sign, 100.0 must not turn into an int, and the smallest denormal must not become
    // zero.
    const std::vector<Case> cases = {
        {"zero", 0},
        {"neg", -42},
        {"int.max", std::numeric_limits<int>::max()},
        {"int.min", std::numeric_limits<int>::min()},
        {"tenth", 0.1f},  // not exact in decimal
        {"third", -1.0f / 3.0f},
        {"neg.zero", -0.0f},
        {"whole", 100.0f},
        {"float.max", std::numeric_limits<float>::max()},
        {"denormal", std::numeric_limits<float>::denorm_min()},
    };
    {
        FileSettings s(path_, log_);
        for (const auto& c : cases) {
            if (const int* i = std::get_if<int>(&c.value))
                s.set_int(c.key, *i);
            else
                s.set_float(c.key, std::get<float>(c.value));
        }
        // Ten values were set and flushed once, so they must reach the disk in a single write.
        s.flush_and_wait();
        EXPECT_EQ(s.writes(), 1u);
    }
    FileSettings back(path_, log_);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // The default of 7 is none of the stored values, so a key that was lost cannot pass for
        // one that came back.
        if (const int* i = std::get_if<int>(&c.value)) {
            EXPECT_EQ(back.get_int(c.key, 7), *i);
        } else {
            EXPECT_EQ(bits(back.get_float(c.key, 7.0f)), bits(std::get<float>(c.value)));
        }
    }
    EXPECT_TRUE(no_errors());
    EXPECT_EQ(names_in(dir_), kWrittenFiles) << "no temporary file is left";
}

TEST_F(SettingsFileTest, FileHasTheDocumentedShape) {
    {
        FileSettings s(path_, log_);
        s.set_int("Key", 5);
        s.set_float("Other", 100.0f);
    }  // the destructor flushes
    const json doc = json::parse(read_file(path_));
    EXPECT_EQ(doc, json::parse(R"({"version": 1, "values": {"Key": {"int": 5}, "Other": {"float": 100.0}}})"));
    // Needed beside the comparison above, because the JSON library holds 100 and 100.0 to be
    // equal. Only the number's kind shows that a whole float was written as a float.
    EXPECT_TRUE(doc["values"]["Other"]["float"].is_number_float());
}

// Behaviour every store shares, checked on both.
TEST_F(SettingsFileTest, KeysHoldOneTypedValue) {
    MemorySettings memory;
    FileSettings file(path_, log_);
    // The list's type is spelled out because the two pointers have different types, and the
    // compiler would not settle on the base class by itself.
    for (Settings* s : std::initializer_list<Settings*>{&memory, &file}) {
        // A key has one value of one type. Setting the other type replaces both, and asking for
        // the type it does not hold gives the caller's default, with no conversion between them.
        s->set_int("k", 5);
        EXPECT_EQ(s->get_float("k", -1.0f), -1.0f) << "an int key gives the float default";
        s->set_float("k", 2.5f);
        EXPECT_EQ(s->get_int("k", -1), -1) << "a float replaced the int";
        EXPECT_EQ(s->get_float("k", -1.0f), 2.5f);
        s->set_int("k", 3);
        EXPECT_EQ(s->get_int("k", -1), 3);
        EXPECT_EQ(s->get_float("k", -1.0f), -1.0f);

        EXPECT_FALSE(s->has("missing"));
        EXPECT_EQ(s->get_int("missing", 9), 9);
        s->remove("k");
        EXPECT_FALSE(s->has("k"));
        EXPECT_EQ(s->get_int("k", 9), 9);

        s->set_float("nan", 1.0f);
        // The refused NaN leaves the earlier 1.0 in place instead of removing the key. The dump
        // below shows it again.
        s->set_float("nan", std::nanf(""));
        EXPECT_EQ(s->get_float("nan", 0.0f), 1.0f) << "a NaN is not stored";
        s->set_float("inf", std::numeric_limits<float>::infinity());
        EXPECT_FALSE(s->has("inf"));

        // "b" is set before "a" so that the sorted dump cannot be mistaken for the order of
        // setting.
        s->set_float("b", 0.5f);
        s->set_int("a", 1);
        const json dump = settings_json(s->values());
        EXPECT_EQ(dump.dump(), R"({"a":1,"b":0.5,"nan":1.0})") << "sorted, ints as ints, floats as floats";
        EXPECT_TRUE(dump["a"].is_number_integer());
        EXPECT_TRUE(dump["b"].is_number_float());
    }
}

TEST_F(SettingsFileTest, RemoveIsPersisted) {
    {
        FileSettings s(path_, log_);
        s.set_int("gone", 1);
        s.set_int("kept", 2);
        // The key has to be on the disk before it is removed. With a single flush at the end it
        // would never have been written, and the test would prove nothing about removal.
        s.flush_and_wait();
        s.remove("gone");
        s.flush_and_wait();
        EXPECT_EQ(s.writes(), 2u);
    }
    FileSettings back(path_, log_);
    EXPECT_FALSE(back.has("gone"));
    EXPECT_EQ(back.get_int("kept", 0), 2);
}

TEST_F(SettingsFileTest, FlushWithoutChangeTouchesNothing) {
    FileSettings s(path_, log_);
    // A store with no changes has nothing to write, so a flush here must not even create the file.
    s.flush_and_wait();
    EXPECT_EQ(s.writes(), 0u);
    EXPECT_FALSE(fs::exists(path_)) << "nothing to keep yet";

    s.set_int("volume", 7);
    s.set_float("gamma", 0.1f);
    s.set_float("zero", 0.0f);
    s.flush_and_wait();
    ASSERT_EQ(s.writes(), 1u);
    // The file's identity and time are kept to show that it was not touched. A file replaced by a
    // new one has another inode, and one written in place has another modification time, so both
    // are compared.
    struct stat before {};
    ASSERT_EQ(::stat(path_.c_str(), &before), 0);

    s.flush_and_wait();
    s.set_int("volume", 7);      // same value
    s.set_float("gamma", 0.1f);  // same bits
    s.remove("never.set");       // absent key
    s.flush_and_wait();
    s.flush_and_wait();

    struct stat after {};
    ASSERT_EQ(::stat(path_.c_str(), &after), 0);
    EXPECT_EQ(s.writes(), 1u);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

    // A change is judged by bits, not by ==. Going from 0.0 to -0.0 therefore counts and brings
    // the writes to 2, while setting 0.1 again above did not.
    s.set_float("zero", -0.0f);  // a different float, though it compares equal
    s.flush_and_wait();
    EXPECT_EQ(s.writes(), 2u);
}

TEST_F(SettingsFileTest, MissingFileAndDirectoriesAreCreatedQuietly) {
    const std::string nested = (dir_ / "a" / "b" / "settings.json").string();
    FileSettings s(nested, log_);
    EXPECT_TRUE(s.values().empty());
    s.set_int("x", 1);
    s.flush_and_wait();
    EXPECT_EQ(s.writes(), 1u);
    EXPECT_TRUE(fs::is_regular_file(nested));
    // A first start is no fault, so the log must be empty at every level, not just free of errors.
    EXPECT_TRUE(log_.recent().empty());
}

TEST_F(SettingsFileTest, CorruptFileIsSetAsideAndLogged) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;  // fragment of the logged error
    };
    // Each entry breaks one rule of the file's shape. The numbers sit just outside their range:
    // 2147483648 is one past the largest int, -2147483649 one below the smallest, 1e39 is past the
    // largest float (about 3.4e38), and 1e309 is past the largest double, so there the JSON parser
    // itself gives up.
    const std::vector<Case> cases = {
        {"empty", "", "not valid JSON"},
        {"truncated", R"({"version": 1, "values": {"a": {"int": 5)", "not valid JSON"},
        {"not an object", "[1, 2]", "not a JSON object"},
        {"no version", R"({"values": {}})", "version"},
        {"future version", R"({"version": 2, "values": {}})", "version"},
        {"values not an object", R"({"version": 1, "values": [1]})", "\"values\""},
        {"stray member", R"({"version": 1, "values": {}, "x": 0})", "other than"},
        {"bare number", R"({"version": 1, "values": {"a": 5}})", "\"a\""},
        {"two kinds", R"({"version": 1, "values": {"a": {"int": 1, "float": 2.0}}})", "\"a\""},
        {"unknown kind", R"({"version": 1, "values": {"a": {"bool": true}}})", "unknown kind"},
        {"int holds float", R"({"version": 1, "values": {"a": {"int": 1.5}}})", "tagged int"},
        {"int holds string", R"({"version": 1, "values": {"a": {"int": "5"}}})", "tagged int"},
        {"float holds null", R"({"version": 1, "values": {"a": {"float": null}}})", "tagged float"},
        {"int too big", R"({"version": 1, "values": {"a": {"int": 2147483648}}})", "out of range"},
        {"int too small", R"({"version": 1, "values": {"a": {"int": -2147483649}}})", "out of range"},
        {"float too big", R"({"version": 1, "values": {"a": {"float": 1e39}}})", "out of range"},
        {"good then bad", R"({"version": 1, "values": {"a": {"int": 1}, "b": {"int": "x"}}})", "\"b\""},
        {"float past a double", R"({"version": 1, "values": {"A": {"float": 1e309}}})", "number overflow"},
        {"int past a double", R"({"version": 1, "values": {"A": {"int": -1e400}}})", "number overflow"},
        {"nested 100000 deep", R"({"version": 1, "values": {"a": )" + std::string(100000, '['), "nested deeper"},
        {"bytes not UTF-8", "{\"version\": 1, \"values\": {\"\xff\xfe\": {\"int\": 1}}}", "\\xFF"},
        {"a key twice", R"({"version": 1, "values": {"Health": {"int": 40}, "Health": {"int": 100}}})",
         "the key \"Health\" is written twice in the object at /values"},
        {"past the size limit", std::string(kSettingsMaxBytes + 1, ' '), "settings.json is larger than the 1048576 bytes settings may take;"},
        {"more keys than settings hold", [] {
             std::string t = R"({"version": 1, "values": {)";
             // The loop runs up to and including the limit, which makes 1025 keys, one more than
             // may be held. Only the first goes without a comma.
             for (std::size_t i = 0; i <= kMaxSettingKeys; ++i) t += (i ? ",\"k" : "\"k") + std::to_string(i) + R"(": {"int": 1})";
             return t + "}}";
         }(), "holds more than the 1024 keys settings may hold"},
        {"a key too long", R"({"version": 1, "values": {")" + std::string(kMaxSettingKey + 1, 'k') + R"(": {"int": 1}}})",
         "holds a key longer than 256 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log_.clear();
        // A name still taken by the case before would send this file to the next free name, and
        // the checks below would read the wrong one.
        fs::remove(path_ + ".corrupt");
        write_file(path_, c.bytes);
        FileSettings s(path_, log_);
        EXPECT_TRUE(s.values().empty());
        EXPECT_FALSE(fs::exists(path_));
        // Setting a file aside must keep its bytes exactly, since they are the player's only copy.
        EXPECT_EQ(read_file(path_ + ".corrupt"), c.bytes);
        EXPECT_TRUE(logged_error(path_)) << "the error names the file";
        EXPECT_TRUE(logged_error(c.reason)) << log_.recent().back().text;
        EXPECT_TRUE(logged_error(path_ + ".corrupt"));
        // printable gives back the same text only if it finds nothing to escape. The case with
        // bytes that are not UTF-8 is the one that could bring raw bytes into a message.
        for (const auto& l : log_.recent()) EXPECT_EQ(printable(l.text), l.text) << "no raw bytes in the log";
    }
}

TEST_F(SettingsFileTest, EarlierSetAsideFilesAreNeverOverwritten) {
    const std::vector<std::string> bad = {"first {", "second {", "third {"};
    for (const auto& bytes : bad) {
        // Each store moves the bad file away as it opens and has no change of its own to write, so
        // the path is free for the next round. The first file gets the plain name, and later ones
        // get .1 and .2.
        write_file(path_, bytes);
        FileSettings s(path_, log_);
    }
    EXPECT_EQ(read_file(path_ + ".corrupt"), bad[0]);
    EXPECT_EQ(read_file(path_ + ".corrupt.1"), bad[1]);
    EXPECT_EQ(read_file(path_ + ".corrupt.2"), bad[2]);
}

TEST_F(SettingsFileTest, PathThatIsNotARegularFileIsRefusedAndLeftAlone) {
    fs::create_directory(path_);
    write_file(fs::path(path_) / "inside", "kept");
    {
        // Counted before the store exists, to be compared once it has been used. A refused path
        // must not start a thread that could write to it.
        const std::size_t threads = threads_now();
        FileSettings s(path_, log_);
        EXPECT_TRUE(logged_error(path_ + " is a directory"));
        s.set_int("x", 1);
        EXPECT_EQ(s.get_int("x", 0), 1) << "the store still works, in memory";
        s.flush();
        EXPECT_EQ(s.writes(), 0u);
        EXPECT_EQ(threads_now(), threads) << "no writer was started";
    }
    EXPECT_EQ(read_file(fs::path(path_) / "inside"), "kept");
    EXPECT_FALSE(fs::exists(path_ + ".corrupt")) << "never moved";
    // Not even a lock file may appear beside a path that was refused.
    EXPECT_EQ(names_in(dir_), std::vector<std::string>{"settings.json"});

    log_.clear();
    FileSettings dev("/dev/null", log_);
    EXPECT_TRUE(logged_error("/dev/null is not a regular file"));
}

// A file that could not be moved aside is the only copy: it is never written over.
TEST_F(SettingsFileTest, ACorruptFileThatCannotBeMovedAsideIsKept) {
    // The name itself fits in the 255 bytes Linux file systems commonly allow, but 250 + 8 for
    // ".corrupt" is 258. Opening works and only the move fails, which is the state this test
    // needs.
    const std::string path = (dir_ / std::string(250, 's')).string();  // ".corrupt" makes a name too long
    write_file(path, "{\"version\": 1, \"values\": {");
    {
        const std::size_t threads = threads_now();
        FileSettings s(path, log_);
        EXPECT_TRUE(logged_error("could not move it to " + path + ".corrupt (" + std::strerror(ENAMETOOLONG) +
                                 "): it is left as it is, and the settings are kept in memory only and not saved"));
        s.set_int("HighScore", 5);
        s.flush();
        EXPECT_EQ(s.get_int("HighScore", 0), 5);
        EXPECT_EQ(s.writes(), 0u);
        EXPECT_EQ(threads_now(), threads) << "no writer was started";
    }
    EXPECT_EQ(read_file(path), "{\"version\": 1, \"values\": {");
}

// Written compactly: a valid file read in and written back is no larger than it was, so
// it is never past the reader's limit; a table that would be past it is not written.
// A file read in is written back no larger, and the next start reads it. A store holds at
// most so many keys, each of so many bytes: a key past them is refused with one line, so
// a store of any file costs little to read and to change.
TEST_F(SettingsFileTest, WhatIsWrittenTheNextStartCanRead) {
    // Builds a file with exactly as many keys as a store may hold, k0 to k1023, with no spaces:
    // odd numbers are ints of -7, even ones floats of 0.1. Anything written less tightly than this
    // would be longer and fail the size check.
    std::string compact = R"({"version":1,"values":{)";
    for (std::size_t i = 0; i < kMaxSettingKeys; ++i)
        compact += (i ? "," : "") + std::string("\"k") + std::to_string(i) + (i % 2 ? "\":{\"int\":-7}" : "\":{\"float\":0.1}");
    compact += "}}";
    write_file(path_, compact);
    {
        FileSettings s(path_, log_);
        // k1 is odd, so it already holds an int, and changing it needs no new key. The new value 8
        // is one character shorter than -7, so the change itself cannot make the file grow.
        s.set_int("k1", 8);  // a change, so that it is written
        s.set_int("one.too.many", 1);
        s.set_int("and.another", 1);
        EXPECT_FALSE(s.has("one.too.many"));
        s.set_int(std::string(kMaxSettingKey + 1, 'k'), 1);  // refused however few keys there are
    }
    const std::string written = read_file(path_);
    // The store's destructor wrote the file at the end of the scope above. A float of 0.1 written
    // with needless digits would show here as a larger file, 512 times over.
    EXPECT_LE(written.size(), compact.size());
    SettingsTable table;
    EXPECT_EQ(parse_settings(written, table), "");
    EXPECT_EQ(table.values().size(), kMaxSettingKeys);
    EXPECT_EQ(table.get_int("k1", 0), 8);
    // Three keys were refused, two for the count and one for its length, yet one line is logged,
    // so a game that tries in each frame does not fill the log.
    EXPECT_EQ(log_.count_containing("settings: a new key was refused: the settings hold at most 1024 keys of at most "
                                    "256 bytes"),
              1u);
    // An empty store has room for any number of new keys, so here only the key's length can be the
    // cause of the refusal.
    FileSettings few(path_ + ".few", log_);
    few.set_int(std::string(kMaxSettingKey + 1, 'k'), 1);
    EXPECT_TRUE(few.values().empty());
}

// A file named on the command line (not the player's own) is moved aside only when it
// holds settings, broken or not; anything else is left alone and refused.
TEST_F(SettingsFileTest, AFileThatIsNotOursIsRefusedNotMoved) {
    struct Case {
        const char* what;
        std::string text;
        bool moved;
    };
    // What decides is whether the text looks like settings, not whether it parses: the build order
    // is valid JSON and stays, while settings cut off in the middle of a tag are moved. An empty
    // file counts as broken settings.
    const Case cases[] = {
        {"a build order", R"({"scenes": ["Mainmenu", "Wave"]})", false},
        {"a picture", "\x89PNG\r\n\x1a\n", false},
        {"settings cut short", R"({"version": 1, "values": {"a": {"int)", true},
        {"settings with a value out of range", R"({"values": {"a": {"int": 1e10}}, "version": 1})", true},
        {"nothing at all", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(path_ + ".corrupt");
        write_file(path_, c.text);
        log_.clear();
        // The last argument says that the file is not the player's own, which is what allows a
        // refusal in place of a move.
        FileSettings s(path_, log_, false);
        EXPECT_EQ(fs::exists(path_ + ".corrupt"), c.moved);
        if (c.moved) {
            EXPECT_EQ(s.refusal(), "");
            continue;
        }
        EXPECT_EQ(s.refusal().rfind(path_ + " is not a settings file (it ", 0), 0u) << s.refusal();
        EXPECT_NE(s.refusal().find(") and not ours to move aside; it is left as it is"), std::string::npos);
        // The reason is handed to the caller through refusal() and is not logged as well, so it is
        // not said twice.
        EXPECT_TRUE(log_.recent().empty());
        const std::size_t threads = threads_now();
        s.set_int("x", 1);
        s.flush();
        EXPECT_EQ(threads_now(), threads) << "no writer was started";
        EXPECT_EQ(read_file(path_), c.text);
    }
}

TEST_F(SettingsFileTest, StaleTemporaryFilesOfOursAreRemovedAtStart) {
    // A temporary name of ours is the file's name, ".tmp-" and exactly six letters or digits.
    const std::vector<std::string> ours = {"settings.json.tmp-a1B2c3", "settings.json.tmp-ZZZZZZ"};
    // Near misses, each wrong in one way: three characters, seven, a dot among the six, another
    // file's name, a set-aside file, and an X where the first dot of ".tmp" belongs. None may be
    // deleted, since they could be somebody else's.
    const std::vector<std::string> not_ours = {"settings.json.tmp-abc",     "settings.json.tmp-abcdefg",
                                               "settings.json.tmp-ab.def",  "other.json.tmp-a1B2c3",
                                               "settings.json.corrupt",     "settings.jsonXtmp-a1B2c3"};
    for (const auto& n : ours) write_file(dir_ / n, "{\"version\": 1, \"val");
    for (const auto& n : not_ours) write_file(dir_ / n, "x");
    // dir123 has the right six characters, so only the check for a regular file keeps this folder.
    fs::create_directory(dir_ / "settings.json.tmp-dir123");  // not a file: left alone
    write_file(path_, R"({"version": 1, "values": {"a": {"int": 3}}})");

    FileSettings s(path_, log_);
    EXPECT_EQ(s.get_int("a", 0), 3);
    EXPECT_TRUE(no_errors());
    for (const auto& n : ours) EXPECT_FALSE(fs::exists(dir_ / n)) << n;
    for (const auto& n : not_ours) EXPECT_TRUE(fs::exists(dir_ / n)) << n;
    EXPECT_TRUE(fs::is_directory(dir_ / "settings.json.tmp-dir123"));
}

TEST_F(SettingsFileTest, FailedWriteIsLoggedOnceAndRetried) {
    // A plain file stands where the path needs a folder, so creating anything below it fails with
    // ENOTDIR. Unlike a permission, this stops root as well.
    const fs::path blocker = dir_ / "blocker";
    write_file(blocker, "a file where the directory should be");
    const std::string path = (blocker / "settings.json").string();
    FileSettings s(path, log_);
    log_.clear();  // opening through a file logs that the store cannot be read
    s.set_int("x", 1);
    for (int frame = 0; frame < 5; ++frame) s.flush_and_wait();
    EXPECT_EQ(s.writes(), 0u);
    EXPECT_EQ(log_.count_containing("cannot write " + path), 1u) << "one line, not one per frame";
    EXPECT_TRUE(logged_error(std::strerror(ENOTDIR)));

    // With the blocker gone the folder is simply missing, which the store can mend by creating it.
    // No value is set again, so a write now proves that the failed change was still waiting.
    fs::remove(blocker);
    s.flush_and_wait();
    EXPECT_EQ(s.writes(), 1u) << "the change was kept and written once the disk allowed it";
    FileSettings back(path, log_);
    EXPECT_EQ(back.get_int("x", 0), 1);
}

// Changes that come while a write is on its way are written together, after it: the
// frame hands over and goes on, and the file ends with the newest values.
TEST_F(SettingsFileTest, ChangesDuringAWriteAreWrittenTogetherAfterIt) {
    WriteGate gate;
    FileSettings s(path_, log_);
    s.hold_writes_with([&] { gate.pass(); });
    s.set_int("n", 1);
    s.flush();
    // Without this wait the changes below could be flushed before the writer took n = 1. They
    // would then all go in one write, and the count of 2 would fail.
    gate.wait_for_writer();  // it has taken n = 1 and is held
    for (int i = 2; i <= 100; ++i) {
        s.set_int("n", i);
        // Four keys are overwritten in turn, so each ends with the last i that has its remainder:
        // 100 leaves 0 and gives pad.0 = 100.5, while 97, 98 and 99 give pad.1, pad.2 and pad.3.
        s.set_float("pad." + std::to_string(i % 4), static_cast<float>(i) + 0.5f);
        s.flush();  // the frame does not wait for the held write
    }
    // The writer has arrived but is held before it puts anything in place, so the path must still
    // be empty.
    EXPECT_FALSE(fs::exists(path_));
    EXPECT_EQ(s.writes(), 0u);
    gate.open();
    s.wait_for_writes();
    EXPECT_EQ(gate.arrived(), 2) << "the held write, then one for the 99 changes behind it";
    EXPECT_EQ(s.writes(), 2u);
    FileSettings back(path_, log_);
    EXPECT_EQ(settings_json(back.values()),
              (json{{"n", 100}, {"pad.0", 100.5}, {"pad.1", 97.5}, {"pad.2", 98.5}, {"pad.3", 99.5}}));
    EXPECT_TRUE(no_errors());
}

TEST_F(SettingsFileTest, AFlushThatWaitsLeavesTheNewestTableInTheFile) {
    FileSettings s(path_, log_);
    for (int i = 1; i <= 50; ++i) {
        s.set_int("n", i);
        s.flush();
    }
    s.set_int("last", 1);
    s.flush_and_wait();
    EXPECT_EQ(read_file(path_), R"({"version":1,"values":{"last":{"int":1},"n":{"int":50}}})");
    // How many writes the 50 flushes became depends on how fast the writer was, so the number is
    // read here and not assumed. Only its staying the same is checked.
    const std::size_t writes = s.writes();
    s.flush_and_wait();
    EXPECT_EQ(s.writes(), writes) << "nothing changed, nothing written";
    EXPECT_EQ(names_in(dir_), kWrittenFiles) << "no temporary file is left";
}

// An unset or empty variable gives the fallback. Text that does not start with a number reads as
// 0.
std::size_t env_count(const char* name, std::size_t fallback) {
    const char* v = std::getenv(name);
    return v && *v ? static_cast<std::size_t>(std::strtoull(v, nullptr, 10)) : fallback;
}

// Wider than the store's own rule on purpose: anything with this mark counts as left behind,
// whatever follows it.
bool is_temp_name(const std::string& name) { return name.find(".tmp-") != std::string::npos; }

// The store is written by a child that gets SIGKILLed after a seeded random delay.
// Whatever it left must be a whole file holding the state of one of its flushes, and
// the next start must clear away any temporary file the kill left behind.
// EK_SETTINGS_KILL_TRIALS sets the number of trials (scripts/settings_kill_trials.sh).
TEST_F(SettingsFileTest, KillDuringWritesLeavesOldOrNewFile) {
    const std::size_t trials = env_count("EK_SETTINGS_KILL_TRIALS", 30);
    // The seed is fixed unless the environment gives one, so the delays repeat from run to run.
    // Where a kill lands inside a write still depends on the machine.
    std::mt19937 rng(static_cast<std::uint32_t>(env_count("EK_SETTINGS_KILL_SEED", 20240611)));
    // From a microsecond to five milliseconds, evenly on a log scale.
    std::uniform_real_distribution<double> log_delay(0.0, std::log(5000.0));
    std::size_t temps_left = 0;
    for (std::size_t trial = 0; trial < trials; ++trial) {
        // The draw is a logarithm, and exp turns it back into microseconds. A draw of half the
        // range, ln(5000) / 2, gives the square root of 5000, about 70 us, so short and long
        // delays are tried equally often.
        const auto delay = std::chrono::microseconds(static_cast<long>(std::exp(log_delay(rng))));
        SCOPED_TRACE("trial " + std::to_string(trial) + ", killed after " + std::to_string(delay.count()) + " us");
        fs::remove(path_);
        // The child sends one byte through this pipe once its first file is in place. The delay is
        // counted from there, so a kill never comes before there is a file to check.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(ready[0]);
            // An exception in the child must not climb into the test runner it was forked from. It
            // is swallowed here and the child leaves through _exit, which runs none of the
            // parent's cleanup.
            try {
                Log quiet;
                quiet.set_echo(false);
                FileSettings s(path_, quiet);
                for (int i = 1;; ++i) {
                    // Flush i holds n = i and, for each k, pad.k = i' + 0.5 for the last i' <= i with i' % 16 == k.
                    s.set_int("n", i);
                    s.set_float("pad." + std::to_string(i % 16), static_cast<float>(i) + 0.5f);
                    if (i > 1) {
                        s.flush();
                    } else {  // the parent waits for a file to be there
                        // Only the first flush waits. The later ones are handed over without
                        // waiting, so that writes follow each other closely and the kill has many
                        // chances to land in one.
                        s.flush_and_wait();
                        if (::write(ready[1], "x", 1) != 1) ::_exit(2);
                    }
                }
            } catch (...) {
            }
            ::_exit(1);
        }
        ::close(ready[1]);
        char byte = 0;
        // If the child dies before it writes, its end of the pipe closes and read returns 0
        // instead of blocking. This works because the parent has closed its own writing end above.
        const bool started = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        std::this_thread::sleep_for(delay);
        ::kill(pid, SIGKILL);
        int status = 0;
        // The child must be gone before the folder is looked at, or it could still be writing.
        // Whether it had started is checked after this, so that a failure leaves no process
        // behind.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(started) << "the child never wrote";
        ASSERT_TRUE(WIFSIGNALED(status));

        // Counted before a store is opened on the path, since opening one removes these files.
        for (const auto& n : names_in(dir_)) temps_left += is_temp_name(n);
        const json doc = json::parse(read_file(path_), nullptr, false);
        ASSERT_FALSE(doc.is_discarded()) << "the file parses";

        log_.clear();
        FileSettings back(path_, log_);
        ASSERT_TRUE(no_errors()) << log_.recent().back().text;
        const int n = back.get_int("n", 0);
        ASSERT_GE(n, 1);
        json expected = {{"n", n}};
        // Only the last 16 flushes can still show, one for each pad key. For n = 20 the loop runs
        // from 5 to 20: pad.5 holds 5.5, pad.15 holds 15.5, and pad.4 has been overwritten with
        // 20.5. For n = 3 it starts at 1 and just three keys exist. A mix of two flushes would not
        // match.
        for (int i = std::max(1, n - 15); i <= n; ++i)
            expected["pad." + std::to_string(i % 16)] = static_cast<float>(i) + 0.5f;
        EXPECT_EQ(settings_json(back.values()), expected) << "the state of exactly one flush";
        for (const auto& name : names_in(dir_)) EXPECT_FALSE(is_temp_name(name)) << name << " left after a start";
    }
    // Not a check: how often a kill landed inside a write.
    std::printf("%zu trials, %zu left a temporary file that the next start removed\n", trials, temps_left);
}

// Two games open on one file: each write takes the file as it is now, keeps the other
// game's values and puts its own changes over them, key by key, and the game takes the
// other's values as it writes.
TEST_F(SettingsFileTest, TwoGamesOnOneFileKeepEachOthersValues) {
    write_file(path_, R"({"version": 1, "values": {"HighScore": {"int": 10}, "SoundVolume": {"float": 0.8}, "Gone": {"int": 1}}})");
    Log other;
    other.set_echo(false);
    // Both stores read the file before either changes it, so from a's first write on, b holds an
    // old picture of it.
    FileSettings a(path_, log_), b(path_, other);
    a.set_int("HighScore", 253);
    a.remove("Gone");
    a.flush_and_wait();
    // b still remembers HighScore 10 and the key Gone. If it wrote its whole table, it would undo
    // a's work; only its own change to SoundVolume may go over the file.
    b.set_float("SoundVolume", 0.6f);
    b.flush_and_wait();
    FileSettings back(path_, log_);
    EXPECT_EQ(settings_json(back.values()), (json{{"HighScore", 253}, {"SoundVolume", 0.6f}}));
    EXPECT_EQ(b.get_int("HighScore", 0), 253) << "the other game's best, taken at the write";
    EXPECT_FALSE(b.has("Gone"));
    EXPECT_EQ(other.count_containing(path_ + " was changed by another game meanwhile"), 1u);
    // Where both changed one key, the later write has it.
    a.set_int("HighScore", 300);
    // Lower than a's 300 on purpose: the later write wins by its order, not by the size of its
    // value. The order of the two flushes below decides the result.
    b.set_int("HighScore", 290);
    a.flush_and_wait();
    b.flush_and_wait();
    EXPECT_EQ(FileSettings(path_, log_).get_int("HighScore", 0), 290);
    EXPECT_TRUE(no_errors());
}

// A file taken away (or spoilt) while the game runs: the next write puts back all the
// game holds, not only what changed, and a spoilt one is set aside first.
TEST_F(SettingsFileTest, AFileGoneOrSpoiltWhileTheGameRunsIsWrittenWhole) {
    FileSettings s(path_, log_);
    s.set_int("HighScore", 9);
    s.set_float("SoundVolume", 0.5f);
    s.flush_and_wait();
    // The empty string stands for a file that was deleted; the other is text that is not settings.
    for (const char* spoilt : {"", "not settings"}) {
        SCOPED_TRACE(spoilt);
        if (*spoilt) write_file(path_, spoilt);
        else fs::remove(path_);
        // Just one key changes, so finding all three in the file shows that the store wrote
        // everything it holds and not the change alone.
        s.set_int("Coins", 3);
        s.flush_and_wait();
        EXPECT_EQ(settings_json(FileSettings(path_, log_).values()), (json{{"Coins", 3}, {"HighScore", 9}, {"SoundVolume", 0.5f}}));
        // Taken out again so that the next round's set is a change. Setting 3 over 3 would leave
        // nothing to write.
        s.remove("Coins");
    }
    EXPECT_EQ(read_file(path_ + ".corrupt"), "not settings");
}

// A write has the file to itself: another game's write waits for it, and a game killed
// in the middle of one leaves nothing held (the kernel lets go of its lock).
TEST_F(SettingsFileTest, AWriteHasTheFileToItselfAndAKilledGameHoldsNothing) {
    WriteGate gate;
    FileSettings a(path_, log_), b(path_, log_);
    // Only a has the gate. If b's write gets no further, that is due to the lock a holds and not
    // to the test's hook.
    a.hold_writes_with([&] { gate.pass(); });
    a.set_int("A", 1);
    a.flush();
    gate.wait_for_writer();  // a is in its write, the file its own
    b.set_int("B", 2);
    b.flush();
    // Gives b's writer time to try and fail to get the file. The second flush then offers it
    // another chance, and still nothing may be written.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    b.flush();
    EXPECT_EQ(b.writes(), 0u) << "b waits for a's write to end";
    gate.open();
    a.wait_for_writes();
    b.wait_for_writes();
    EXPECT_EQ(settings_json(FileSettings(path_, log_).values()), (json{{"A", 1}, {"B", 2}}));

    int held[2];
    ASSERT_EQ(::pipe(held), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {  // a game that is killed while it holds the file
        Log quiet;
        quiet.set_echo(false);
        FileSettings s(path_, quiet);
        // The hook runs inside the write, with the file held. It reports through the pipe and then
        // never returns, so the kill is sure to come while the lock is taken. The loop is there
        // because pause returns after a handled signal.
        s.hold_writes_with([&] {
            if (::write(held[1], "x", 1) != 1) ::_exit(2);
            for (;;) ::pause();
        });
        s.set_int("Killed", 1);
        s.flush_and_wait();
        ::_exit(1);
    }
    char byte = 0;
    // Blocks until the holder is inside its write. Killing it sooner could catch it before it had
    // the lock.
    ASSERT_EQ(::read(held[0], &byte, 1), 1);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    // The write is tried in a process of its own, so that if it hangs on the lock it can be
    // killed, and the test fails instead of hanging too.
    const pid_t next = ::fork();  // the next game writes, as if nothing had happened
    ASSERT_GE(next, 0);
    if (next == 0) {
        Log quiet;
        quiet.set_echo(false);
        FileSettings s(path_, quiet);
        s.set_int("After", 3);
        s.flush_and_wait();
        ::_exit(s.writes() == 1 ? 0 : 1);
    }
    // The value -1 does not read as a normal exit, so if the child never ends the test below sees
    // it. The loop asks 6000 times with 10 ms between, a limit of about a minute.
    int status = -1;
    for (int i = 0; i < 6000 && ::waitpid(next, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!WIFEXITED(status)) {
        ::kill(next, SIGKILL);
        ::waitpid(next, nullptr, 0);
        FAIL() << "the next game's write is stuck behind the killed one's lock";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(FileSettings(path_, log_).get_int("After", 0), 3);
    ::close(held[0]);
    ::close(held[1]);
}

// A full disk (a tmpfs of 64 KiB, filled, in a mount namespace of the test's own): the
// game runs on with the change, says it once, is told once, and tries again now and then,
// not in every frame; once there is room again the change is written.
TEST_F(SettingsFileTest, AFullDiskIsToldOnceAndTriedNowAndThen) {
    // A child does all the work, because a mount namespace belongs to a process and the test
    // runner must keep its own. The child's findings come back as one line of text through this
    // pipe.
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(out[0]);
        // Sends the report and ends the child, so a call never returns. _exit keeps the fixture's
        // teardown from running a second time in the child.
        auto say = [&](const std::string& text) {
            if (::write(out[1], text.data(), text.size()) < 0) ::_exit(3);
            ::_exit(0);
        };
        // Read before the namespace changes: in a new user namespace with no mapping yet, these
        // calls no longer give the real ids.
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        // Root may make a mount namespace directly. Anyone else needs a user namespace with it, in
        // which they hold the rights to mount.
        if (::unshare(uid == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0) say("skip: no mount namespace here");
        if (uid != 0) {
            // The kernel lets an unprivileged process write its group map only after setgroups has
            // been denied, so this has to come first. The two maps then make the user appear as id
            // 0 inside.
            write_file("/proc/self/setgroups", "deny");
            write_file("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
            write_file("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
        }
        const std::string disk = dir_.string() + "/disk";
        fs::create_directory(disk);
        // Made private first, all the way down, so that the small disk mounted next does not show
        // up in the system's other namespaces.
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
            say("skip: no tmpfs may be mounted here");
        const std::string path = disk + "/settings.json";
        Log log;
        log.set_echo(false);
        // Time stands still unless the test moves it. The waits between attempts are measured on
        // this clock, so the result does not depend on the machine's speed.
        double now = 0;
        int attempts = 0;
        std::string seen;
        {
            FileSettings s(path, log);
            s.set_clock([&] { return now; });
            s.hold_writes_with([&] { ++attempts; });
            s.set_float("SoundVolume", 0.8f);
            s.flush_and_wait();
            // As large as the whole disk, which already holds the settings, so it cannot fit. It
            // takes what is left and the rest of the write fails unseen.
            write_file(disk + "/filler", std::string(64 << 10, 'x'));  // the disk is full
            s.set_float("SoundVolume", 0.6f);
            // 120 flushes over two seconds of the test's clock. The report expects 3 attempts in
            // all, and one of them was the first save of 0.8, so the full disk was tried just
            // twice.
            for (int frame = 0; frame < 120; ++frame, now += 1.0 / 60) {  // two seconds
                s.flush();
                s.wait_for_writes();
            }
            // Taken while the disk is still full: the file must hold the old 0.8 intact while the
            // game goes on with 0.6, with one change unsaved and one error logged.
            seen += "attempts " + std::to_string(attempts) + "; file " +
                    std::to_string(FileSettings(path, log).get_float("SoundVolume", 0)) + "; game " +
                    std::to_string(s.get_float("SoundVolume", 0)) + "; unsaved '" + s.unsaved() + "' " +
                    std::to_string(s.unsaved_count()) + "; errors " +
                    std::to_string(log.count_containing("settings: cannot write " + path)) + "; ";
            fs::remove(disk + "/filler");
            s.flush_and_wait();
            seen += "after " + std::to_string(FileSettings(path, log).get_float("SoundVolume", 0)) + " '" + s.unsaved() + "'";
        }
        // Counted after the store is gone, so that nothing can still be at work on the disk. The
        // failed attempts must have cleaned up after themselves, or their remains would keep it
        // full.
        std::size_t temps = 0;
        for (const auto& n : names_in(disk)) temps += is_temp_name(n);
        say(seen + "; temps " + std::to_string(temps));
    }
    ::close(out[1]);
    std::string report;
    char buf[512];
    // Reads until every writing end is closed, which is why the parent closed its own first.
    // Otherwise the loop would wait for ever after the child had ended.
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) report.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    ::waitpid(child, nullptr, 0);
    if (report.rfind("skip: ", 0) == 0) GTEST_SKIP() << report;
    EXPECT_EQ(report,
              "attempts 3; file 0.800000; game 0.600000; unsaved 'the disk is full' 1; errors 1; after 0.600000 ''; temps 0");
}

TEST(ApplyAssignment, GoodInputsSetTypedValues) {
    struct Case {
        const char* text;
        const char* key;
        SettingValue value;
    };
    // The spelling picks the type: a point or an exponent makes a float, and anything else is read
    // as an int. So 1.0 is a float and 5 an int, though both are whole.
    const std::vector<Case> cases = {
        {"volume=5", "volume", 5},
        {"x=-3", "x", -3},
        {"big=2147483647", "big", std::numeric_limits<int>::max()},
        {"small=-2147483648", "small", std::numeric_limits<int>::min()},
        {"music.volume=0.5", "music.volume", 0.5f},
        {"a_b-C.9=1e3", "a_b-C.9", 1000.0f},
        {"k=2E-2", "k", 0.02f},
        {"k=7.", "k", 7.0f},
        {"k=-0.0", "k", -0.0f},
        {"k=1.0", "k", 1.0f},  // a float even though it is whole
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        MemorySettings s;
        // Starts with old text in it to show that a success clears the error and does not merely
        // leave it alone.
        std::string error = "stale";
        ASSERT_TRUE(apply_assignment(s, c.text, error)) << error;
        EXPECT_TRUE(error.empty());
        if (const int* i = std::get_if<int>(&c.value)) {
            EXPECT_EQ(s.get_int(c.key, 0), *i);
            EXPECT_EQ(s.get_float(c.key, -1.0f), -1.0f);
        } else {
            EXPECT_EQ(bits(s.get_float(c.key, 99.0f)), bits(std::get<float>(c.value)));
            EXPECT_EQ(s.get_int(c.key, -1), -1);
        }
    }
}

TEST(ApplyAssignment, BadInputsSetNothing) {
    struct Case {
        std::string text;
        const char* reason;
    };
    // The text is split at the first equals sign, so "k=1=2" has the value "1=2", which is no int.
    // Spaces are not trimmed. 1e-50 is below the smallest float (about 1.4e-45) and is refused
    // instead of being stored as zero.
    const std::vector<Case> cases = {
        {"", "KEY=VALUE"},
        {"volume", "KEY=VALUE"},
        {"=5", "empty key"},
        {"bad key=1", "may only use"},
        {"k!=1", "may only use"},
        {"k=", "not an int"},
        {"k=abc", "not an int"},
        {"k=5x", "not an int"},
        {"k= 5", "not an int"},
        {"k=0x10", "not an int"},
        {"k=1=2", "not an int"},
        {"k=1.5.2", "not a float"},
        {"k=1e", "not a float"},
        {"k=nan.", "not a float"},
        {"k=2147483648", "out of range"},
        {"k=-2147483649", "out of range"},
        {"k=1e39", "out of range"},
        {"k=1e-50", "out of range"},
        {std::string("k\n=1"), "may only use"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        MemorySettings s;
        std::string error;
        EXPECT_FALSE(apply_assignment(s, c.text, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // The case with a line break in its key is the one at stake: the message may quote the
        // key, but not with the raw break.
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
        EXPECT_TRUE(s.values().empty());
    }
}

// Sets or clears an environment variable for one scope.
class EnvVar {
public:
    // The old value is copied into a string first, since the pointer from getenv may not outlast
    // the change. A null value means the variable is to be unset, which is not the same as empty.
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvVar() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive this object, as a string literal does.
    const char* name_;
    // Holds nothing if the variable was not set before, so that the destructor unsets it again and
    // does not leave it empty.
    std::optional<std::string> old_;
};

TEST(FileSettingsDefaultPath, FollowsXdgThenHome) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // An empty or relative XDG path counts as none, and HOME is tried next. With neither to go by,
    // the file lands in the working folder under a longer name, since no folder there says whose
    // it is.
    const std::vector<Case> cases = {
        {"/data", "/home/p", "/data/emberkeep/settings.json"},
        {nullptr, "/home/p", "/home/p/.local/share/emberkeep/settings.json"},
        {"", "/home/p", "/home/p/.local/share/emberkeep/settings.json"},
        {"relative", "/home/p", "/home/p/.local/share/emberkeep/settings.json"},  // XDG paths must be absolute
        {nullptr, nullptr, "./emberkeep-settings.json"},
        {nullptr, "", "./emberkeep-settings.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)"));
        // Both guards are named variables and so last until the end of the round. An unnamed one
        // would restore the old value at once, before default_path looked at it.
        EnvVar xdg("XDG_DATA_HOME", c.xdg);
        EnvVar home("HOME", c.home);
        EXPECT_EQ(FileSettings::default_path(), c.expected);
    }
}

}  // namespace
}  // namespace ek
