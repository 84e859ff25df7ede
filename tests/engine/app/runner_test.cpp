// The program as a whole: flags, headless runs and their dumps.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/app/runner.h"

namespace ek::test {
namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string temp_dir() {
    std::string t = ::testing::TempDir() + "ek_runner_XXXXXX";
    return mkdtemp(t.data()) ? t : std::string();
}

int run(const std::string& args) {
    std::string cmd = std::string("SDL_VIDEODRIVER=dummy ") + EK_BINARY + " " + args + " 2>/dev/null";
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(RunnerTest, BadFlagsAreOneLineErrors) {
    struct Case {
        std::vector<const char*> args;
        const char* message;
    };
    const Case cases[] = {
        {{"--frames", "ten"}, "--frames: not a whole number of frames: 'ten'"},
        {{"--frames", "-1"}, "--frames: not a whole number of frames: '-1'"},
        {{"--dt", "0"}, "--dt: expected seconds per frame in (0, 1], got '0'"},
        {{"--dt"}, "--dt needs a value"},
        {{"--set", "=3"}, "--set: "},
        {{"--bogus"}, "unknown option '--bogus'"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv{"emberkeep"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        RunConfig cfg;
        std::string error;
        EXPECT_FALSE(parse_args(static_cast<int>(argv.size()), argv.data(), cfg, error)) << c.message;
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    }
    EXPECT_EQ(run("--frames ten"), 2);
}

TEST(RunnerTest, SameSeedSameDumpsByteForByte) {
    std::string dir = temp_dir();
    ASSERT_FALSE(dir.empty());
    // The spawner places its copies with random offsets, so the seed shows in the dumps.
    std::string args = "--headless --data " EK_SOURCE_DIR "/tests/data --scene Spawns --frames 40 --dt 0.02 --settings " + dir + "/s.json ";
    ASSERT_EQ(run(args + "--seed 5 --dump-events " + dir + "/e1 --dump-state " + dir + "/s1"), 0);
    ASSERT_EQ(run(args + "--seed 5 --dump-events " + dir + "/e2 --dump-state " + dir + "/s2"), 0);
    ASSERT_EQ(run(args + "--seed 6 --dump-events " + dir + "/e3 --dump-state " + dir + "/s3"), 0);
    std::string events = slurp(dir + "/e1");
    EXPECT_EQ(events, slurp(dir + "/e2"));
    EXPECT_EQ(slurp(dir + "/s1"), slurp(dir + "/s2"));
    EXPECT_NE(events, slurp(dir + "/e3"));  // another seed, other places

    // The scene copies a template three times and destroys each copy later.
    std::istringstream lines(events);
    std::string line;
    int made = 0, gone = 0, logs = 0;
    while (std::getline(lines, line)) {
        auto j = nlohmann::json::parse(line);
        ASSERT_TRUE(j.contains("frame") && j.contains("time") && j.contains("event"));
        if (j["event"] == "instantiate") {
            ++made;
            EXPECT_EQ(j["template"], "Spark");
        }
        if (j["event"] == "destroy") ++gone;
        if (j["event"] == "log" && j["text"].get<std::string>().rfind("spawned Spark", 0) == 0) ++logs;
    }
    EXPECT_EQ(made, 3);
    EXPECT_EQ(gone, 3);
    EXPECT_EQ(logs, 3);
    auto state = nlohmann::json::parse(slurp(dir + "/s1"));
    EXPECT_EQ(state["scene"], "Spawns");
    EXPECT_EQ(state["frame"], 40);
}

TEST(RunnerTest, SetWritesTheStoreBeforeTheFirstScene) {
    std::string dir = temp_dir();
    ASSERT_EQ(run("--headless --data " EK_SOURCE_DIR "/tests/data --scene Spawns --frames 1 --settings " + dir +
                  "/s.json --set PlayerHealth=100000.0 --set HighScore=7 --dump-state " + dir + "/state"),
              0);
    auto state = nlohmann::json::parse(slurp(dir + "/state"));
    EXPECT_EQ(state["settings"]["PlayerHealth"], 100000.0);
    EXPECT_EQ(state["settings"]["HighScore"], 7);
    EXPECT_NE(slurp(dir + "/s.json").find("PlayerHealth"), std::string::npos);
}

TEST(RunnerTest, AnUnknownStartSceneFails) {
    std::string dir = temp_dir();
    EXPECT_EQ(run("--headless --scene ../etc --frames 1 --settings " + dir + "/s.json"), 1);
}

}  // namespace
}  // namespace ek::test
