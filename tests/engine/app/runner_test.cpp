// The program as a whole: flags, headless runs and their dumps.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/app/runner.h"
#include "support/program.h"

namespace ek::test {
namespace {

int run(const std::string& args) { return run_program(args); }

TEST(RunnerTest, BadFlagsAreOneLineErrors) {
    struct Case {
        std::vector<const char*> args;
        const char* message;
    };
    const Case cases[] = {
        {{"--frames", "ten"}, "--frames: not a whole number of frames: 'ten'"},
        {{"--frames", "-1"}, "--frames: not a whole number of frames: '-1'"},
        {{"--frames", " -1"}, "--frames: not a whole number of frames: ' -1'"},
        {{"--seed", " -1"}, "--seed: not a whole number: ' -1'"},
        {{"--seed", "+1"}, "--seed: not a whole number: '+1'"},
        {{"--dt", "0"}, "--dt: expected seconds per frame in (0, 1], got '0'"},
        {{"--dt"}, "--dt needs a value"},
        {{"--set", "=3"}, "--set: "},
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--mute", "now"}, "unknown option 'now'"},
        {{"--ads", "maybe"}, "--ads: expected one of ok, no-init, init-fail, load-fail, show-fail, skip, got 'maybe'"},
        {{"--ads-latency", "-1"}, "--ads-latency: expected seconds from 0 to 3600, got '-1'"},
        {{"--ads-latency", "nan"}, "--ads-latency: expected seconds from 0 to 3600, got 'nan'"},
        {{"--mute", "--sound-out", "x.wav"}, "--sound-out: nothing is heard with --mute"},
        {{"--run", "x", "--input", "y"}, "--run: a watched run plays its own input, not --input's"},
        {{"--run", "x", "--autoplay"}, "--run: a watched run plays its own input, not the code player's"},
        {{"--run", "x", "--race", "y"}, "--race: one shared run at a time"},
        {{"--run", ""}, "--run: empty link or file"},
        // A value is shown on the one line, whatever it holds.
        {{"--dt", "0\n1"}, "--dt: expected seconds per frame in (0, 1], got '0\\x0A1'"},
        {{"--seed", "1\n"}, "--seed: not a whole number: '1\\x0A'"},
        {{"--screenshot", "a@\t"}, "--screenshot: expected FILE or FILE@FRAME with FRAME from 1, got 'a@\\x09'"},
        {{"--bogus\r"}, "unknown option '--bogus\\x0D'"},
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

// What a link's address may give the browser's game: nothing that stores a value.
TEST(RunnerTest, AnAddressKeepsOnlyArgumentsThatStoreNothing) {
    struct Case {
        std::vector<std::string> args, kept;
        std::string left_out;
    };
    const Case cases[] = {
        {{"--scene", "Wave", "--seed", "3", "--autoplay", "--mute", "--ads", "skip"},
         {"--scene", "Wave", "--seed", "3", "--autoplay", "--mute", "--ads", "skip"}, ""},
        {{"--set", "PlayerHealth=-1e38", "--scene", "Wave"}, {"--scene", "Wave"}, "--set PlayerHealth=-1e38"},
        {{"--settings", "other/entry", "--dt", "0.02", "--set"}, {"--dt", "0.02"}, "--settings other/entry --set"},
        {{"--scene", "--set", "X=1"}, {"--scene", "--set"}, "X=1"},  // a value that looks like a flag is a value
        {{"--bogus", "--frames", "9"}, {"--frames", "9"}, "--bogus"},
    };
    for (const Case& c : cases) {
        std::string left_out = "?";
        EXPECT_EQ(address_arguments(c.args, left_out), c.kept);
        EXPECT_EQ(left_out, c.left_out);
    }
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

// Sound is output only. The same play heard through a device (SDL's disk device, which
// writes what it would play to a file), written to a sound file, and muted leaves the same
// dumps byte for byte. The sound file is pulled frame by frame, so what it holds does not
// depend on how fast the machine ran the frames.
TEST(RunnerTest, SoundChangesNothingInTheDumps) {
    std::string dir = temp_dir();
    ASSERT_FALSE(dir.empty());
    struct Case {
        const char* scene;
        int frames;
        const char* cued;  // an event of the run that plays an effect
    };
    const float dt = 0.033333335f;
    for (const Case& c : {Case{"Wave", 1500, R"("event":"destroy","id":)"}, Case{"Boss", 1500, R"("name":"WinMenu")"}}) {
        SCOPED_TRACE(c.scene);
        const std::string args = std::string("--headless --autoplay --dt 0.033333335 --seed 3 --scene ") + c.scene +
                                 " --frames " + std::to_string(c.frames) + " ";
        auto played = [&](const std::string& name, const std::string& more) {
            return run_program(args + more + " --settings " + dir + "/" + name + ".json --dump-events " + dir + "/" + name +
                                   ".jsonl --dump-state " + dir + "/" + name + ".state",
                               "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + dir + "/" + name + ".raw");
        };
        ASSERT_EQ(played("device", ""), 0);
        ASSERT_EQ(played("file", "--sound-out " + dir + "/file.wav"), 0);
        ASSERT_EQ(played("muted", "--mute"), 0);
        const std::string events = slurp(dir + "/muted.jsonl");
        EXPECT_NE(events.find(c.cued), std::string::npos);
        for (const char* heard : {"device", "file"}) {
            EXPECT_EQ(slurp(dir + "/" + heard + ".jsonl"), events) << heard;
            EXPECT_EQ(slurp(dir + "/" + heard + ".state"), slurp(dir + "/muted.state")) << heard;
        }
        // The device was opened; the muted run opened none, nor did the one that wrote a file.
        EXPECT_TRUE(std::filesystem::exists(dir + "/device.raw"));
        EXPECT_FALSE(std::filesystem::exists(dir + "/muted.raw"));
        EXPECT_FALSE(std::filesystem::exists(dir + "/file.raw"));

        // The file holds the run's length of 16-bit samples at 22050 a second, and the tune
        // and the effects are in it.
        const std::string wav = slurp(dir + "/file.wav");
        ASSERT_GT(wav.size(), 44u);
        EXPECT_EQ(wav.substr(0, 4), "RIFF");
        // (the code player ends a run a second after the win menu, before the frame limit)
        const int frames = nlohmann::json::parse(slurp(dir + "/file.state"))["frame"].get<int>();
        const double expected = frames * static_cast<double>(dt) * 22050;
        EXPECT_NEAR(static_cast<double>(wav.size() - 44) / 2, expected, 1.0);
        int loud = 0;
        for (std::size_t i = 44; i + 2 <= wav.size(); i += 2) {
            std::int16_t v;
            std::memcpy(&v, wav.data() + i, sizeof v);
            loud += std::abs(v) > 328;  // above 0.01
        }
        EXPECT_GT(loud, 22050) << "less than a second of sound";
        for (const char* f : {"device.raw", "file.wav"}) std::filesystem::remove(dir + "/" + f);
    }
    std::filesystem::remove_all(dir);
}

// The player's own settings file is their windowed games' alone: a headless run without
// --settings starts with none and keeps them in memory, so that it plays the same every
// time whatever the file holds, and leaves the file as it was.
TEST(RunnerTest, OnlyAWindowReadsAndWritesThePlayersOwnSettings) {
    const std::string dir = temp_dir();
    ASSERT_FALSE(dir.empty());
    std::filesystem::create_directories(dir + "/xdg/emberkeep");
    const std::string file = dir + "/xdg/emberkeep/settings.json";
    const std::string players = R"({"version":1,"values":{"HighScore":{"int":5},"PlayerHealth":{"float":37.0}}})";
    std::ofstream(file) << players;
    const std::string env = "XDG_DATA_HOME=" + dir + "/xdg DISPLAY=";
    for (const char* n : {"1", "2", "3"})
        ASSERT_EQ(run_program("--headless --scene Wave --autoplay --seed 3 --frames 300 --mute --dump-state " + dir +
                                  "/state" + n,
                              env),
                  0);
    EXPECT_EQ(slurp(dir + "/state1"), slurp(dir + "/state2"));
    EXPECT_EQ(slurp(dir + "/state1"), slurp(dir + "/state3"));
    const auto state = nlohmann::json::parse(slurp(dir + "/state1"));
    EXPECT_FALSE(state["settings"].contains("HighScore")) << "the player's file was not read";
    EXPECT_EQ(slurp(file), players) << "nor written";

    // (A window on SDL's dummy driver still opens D-Bus, whose library the leak checker blames.)
    ASSERT_EQ(run_program("--scene Wave --frames 3 --mute --no-watch --dump-state " + dir + "/window",
                          "XDG_DATA_HOME=" + dir + "/xdg DISPLAY=:0 ASAN_OPTIONS=detect_leaks=0"),
              0);
    EXPECT_EQ(nlohmann::json::parse(slurp(dir + "/window"))["settings"]["PlayerHealth"], 37.0) << "a window reads it";
    EXPECT_NE(slurp(file).find("HealthSlider"), std::string::npos) << "and writes it";
    std::filesystem::remove_all(dir);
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

// Runs the game with stderr kept: the exit status and what it said.
int run_said(const std::string& args, std::string& said, const std::string& dir) {
    std::string cmd = std::string("SDL_VIDEODRIVER=dummy ") + EK_BINARY + " " + args + " 2>" + dir + "/stderr";
    int status = std::system(cmd.c_str());
    said = slurp(dir + "/stderr");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(RunnerTest, BadPathsAndFailedWritesAreNamedInOneLine) {
    std::string dir = temp_dir();
    ASSERT_FALSE(dir.empty());
    std::ofstream(dir + "/typeless.jsonl") << R"({"frame": 1, "events": [{"type": 5}]})" << "\n";
    std::ofstream(dir + "/keys.jsonl") << R"({"frame": 1, "events": [{"type": "key_down", "key": "J"}]})" << "\n";
    std::filesystem::copy_file(EK_SOURCE_DIR "/data/build_order.json", dir + "/build_order.json");
    const std::string base = "--headless --data " EK_SOURCE_DIR "/tests/data --scene Spawns --frames 2 ";
    const std::string settings = "--settings " + dir + "/s.json ";
    struct Case {
        std::string args;
        int status;
        std::string said;
    };
    const std::vector<Case> cases = {
        {base + "--scene '' " + settings, 2, "emberkeep: --scene: empty scene name"},
        {base + "--settings ''", 2, "emberkeep: --settings: empty path"},
        {base + "--dump-events '' " + settings, 2, "emberkeep: --dump-events: empty path"},
        {base + "--settings " + dir, 2, "emberkeep: --settings: " + dir + " is not a regular file"},
        {base + "--settings " + dir + "/build_order.json", 2,
         "emberkeep: --settings: " + dir + "/build_order.json is not a settings file (it has no \"version\": 1) and not "
                                           "ours to move aside; it is left as it is\n"},
        {base + settings + "--input " + dir, 2, "emberkeep: --input: " + dir + ": is a directory"},
        {base + settings + "--input " + dir + "/typeless.jsonl", 2,
         "emberkeep: --input: " + dir + "/typeless.jsonl: line 1: an event without a \"type\" string"},
        {base + settings + "--dump-events /dev/full", 1, "emberkeep: --dump-events: cannot write /dev/full"},
        {base + settings + "--input " + dir + "/keys.jsonl --record /dev/full", 1,
         "emberkeep: --record: cannot write /dev/full"},
        {base + settings + "--screenshot /dev/full", 1, "emberkeep: --screenshot: /dev/full: "},
        {base + settings + "--dump-state /dev/full", 1, "emberkeep: --dump-state: cannot write /dev/full"},
        {base + settings + "--set PlayerHealth=50", 0, "emberkeep: --set: PlayerHealth = 50 (integer)"},
        {base + settings + "--set PlayerHealth=50.0", 0, "emberkeep: --set: PlayerHealth = 50.0 (float)"},
        {base + settings + "--set Big=2e9", 0, "emberkeep: --set: Big = 2e+09 (float)"},
        {base + settings + "--autoplay-skill clumsy", 2,
         "emberkeep: --autoplay-skill: expected one of expert, regular, novice, still, got 'clumsy'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::string said;
        EXPECT_EQ(run_said(c.args, said, dir), c.status);
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
    }
    EXPECT_FALSE(std::filesystem::exists(dir + ".corrupt")) << "the directory given as --settings was not moved";
    EXPECT_EQ(slurp(dir + "/build_order.json"), slurp(EK_SOURCE_DIR "/data/build_order.json"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/build_order.json.corrupt"));
    std::filesystem::remove_all(dir);
}

// Errors found while the art and the first scene load (before any frame) are in the dump,
// and names that are not UTF-8 do not stop it.
TEST(RunnerTest, TheEventDumpHasEveryLogLine) {
    namespace fs = std::filesystem;
    std::string dir = temp_dir();
    ASSERT_FALSE(dir.empty());
    for (const char* sub : {"/data/scenes", "/data/art", "/data/animators"}) fs::create_directories(dir + sub);
    fs::copy_file(EK_SOURCE_DIR "/tests/data/layers.json", dir + "/data/layers.json");
    std::ofstream(dir + "/data/build_order.json") << R"({"scenes": ["S"]})";
    std::ofstream(dir + "/data/scenes/S.json")
        << R"({"objects": [{"name": "K", "components": [{"type": "Sprite"}, {"type": "AnimController", "controller": "Huge"}]}]})";
    std::ofstream(dir + "/data/animators/Huge.json") << R"({"states": [{"name": "A", "frameRate": 1e400}]})";
    std::ofstream(dir + "/data/art/broken.json") << "{\"frames\": ";

    const std::string args = "--headless --frames 3 --data " + dir + "/data --settings " + dir + "/s.json --dump-events " + dir;
    ASSERT_EQ(run(args + "/events"), 0);
    std::string events = slurp(dir + "/events");
    EXPECT_NE(events.find("art broken.json: not valid JSON"), std::string::npos) << events;
    EXPECT_NE(events.find(dir + "/data/animators/Huge.json: not valid JSON: [json.exception.out_of_range.406] number overflow"),
              std::string::npos)
        << events;

    EXPECT_EQ(run(args + "/events2 --scene '\xff'"), 1);  // the raw byte, quoted for the shell
    events = slurp(dir + "/events2");
    EXPECT_FALSE(events.empty());
    std::istringstream lines(events);
    for (std::string line; std::getline(lines, line);)
        EXPECT_FALSE(nlohmann::json::parse(line, nullptr, false).is_discarded()) << line;
    fs::remove_all(dir);
}

TEST(RunnerTest, AnEmptyDisplayMeansTheHeadlessDemo) {
    std::string dir = temp_dir();
    ASSERT_FALSE(dir.empty());
    std::string cmd = std::string("DISPLAY= WAYLAND_DISPLAY= SDL_VIDEODRIVER=dummy ") + EK_BINARY + " --data " EK_SOURCE_DIR
                      "/tests/data --scene Spawns --frames 3 --settings " + dir + "/s.json --screenshot " + dir +
                      "/demo.png 2>" + dir + "/stderr";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_NE(slurp(dir + "/stderr").find("no display found"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir + "/demo.png"));
    std::filesystem::remove_all(dir);
}

// --ads and --ads-latency reach the ad service before the first scene starts it.
TEST(RunnerTest, TheAdFlagsSetTheService) {
    std::string dir = temp_dir();
    ASSERT_FALSE(dir.empty());
    const std::string args = "--headless --scene Mainmenu --settings " + dir + "/s.json --dump-events " + dir + "/events ";
    const std::string failed = "Ad service initialisation failed: internal_error";
    ASSERT_EQ(run(args + "--frames 4 --ads init-fail --ads-latency 0.05"), 0);
    EXPECT_NE(slurp(dir + "/events").find(failed), std::string::npos);
    ASSERT_EQ(run(args + "--frames 4 --ads init-fail --ads-latency 0.1"), 0);  // 4 frames: too soon
    EXPECT_EQ(slurp(dir + "/events").find(failed), std::string::npos);
    std::filesystem::remove_all(dir);
}

// SIGINT and SIGTERM end a run as its last frame would: the frame under way finishes, the
// dumps are written and the settings flushed. The signal comes once the settings file
// exists, which the level writes in its first frames, after the handlers are in place.
TEST(RunnerTest, ASignalEndsTheRunCleanly) {
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        const std::string dir = temp_dir();
        ASSERT_FALSE(dir.empty());
        Background game("--headless --scene Wave --frames 100000000 --dt 0.001 --seed 1 --settings " + dir +
                        "/s.json --dump-state " + dir + "/state.json --dump-events " + dir + "/events.jsonl");
        for (int i = 0; i < 6000 && !std::filesystem::exists(dir + "/s.json"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(std::filesystem::exists(dir + "/s.json"));
        game.signal(sig);
        ASSERT_EQ(game.wait(std::chrono::seconds(120)), 0);
        const auto state = nlohmann::json::parse(slurp(dir + "/state.json"));
        EXPECT_EQ(state["scene"], "Wave");
        EXPECT_GT(state["frame"].get<int>(), 0);
        EXPECT_TRUE(nlohmann::json::accept(slurp(dir + "/s.json")));
        EXPECT_FALSE(slurp(dir + "/events.jsonl").empty());
        std::filesystem::remove_all(dir);
    }
}

TEST(RunnerTest, AnUnknownStartSceneFails) {
    std::string dir = temp_dir();
    EXPECT_EQ(run("--headless --scene ../etc --frames 1 --settings " + dir + "/s.json"), 1);
}

}  // namespace
}  // namespace ek::test
