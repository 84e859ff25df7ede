// A shared run as the program plays it: a whole game's link watched to the same end, a race
// replayed to the same two worlds, and links that cannot be played said in one line.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/share/run.h"
#include "engine/share/run_link.h"
#include "support/program.h"
#include "support/run_round_trip.h"

namespace ek::test {
namespace {

using nlohmann::json;

// A whole game of the code player, its link and its end, made once for the tests here.
struct Played {
    std::string dir, link;
    json end;
};
const Played& played() {
    static const Played p = [] {
        Played out;
        out.dir = temp_dir("ek_shared");
        // 30 frames a second keeps it short; the player copes with that pace too.
        EXPECT_EQ(run_program("--headless --autoplay --dt 0.033333335 --seed 11 --settings " + out.dir +
                              "/s.json --share --record " + out.dir + "/game.jsonl --dump-state " + out.dir +
                              "/played.json > " + out.dir + "/link.txt"),
                  0);
        std::string text = slurp(out.dir + "/link.txt");
        out.link = text.substr(0, text.find('\n'));
        out.end = json::parse(slurp(out.dir + "/played.json"));
        return out;
    }();
    return p;
}

TEST(SharedRun, AWholeGameWatchedFromItsLinkEndsAsItWasPlayed) {
    const Played& p = played();
    ASSERT_EQ(p.link.rfind("http://127.0.0.1:8080/#run=", 0), 0u) << p.link;
    EXPECT_LT(p.link.size(), 8192u) << "the expert's whole game";
    ASSERT_EQ(p.end["scene"], "Boss");
    expect_run_round_trip(p.dir + "/game.jsonl");
    // The link itself, a file holding it, and the recording: each watched to the same end.
    std::ofstream(p.dir + "/link-file.txt") << p.link << "\n";
    for (const std::string& run : {"'" + p.link + "'", p.dir + "/link-file.txt", p.dir + "/game.jsonl"}) {
        SCOPED_TRACE(run);
        ASSERT_EQ(run_program("--headless --run " + run + " --dump-state " + p.dir + "/watched.json"), 0);
        EXPECT_EQ(json::parse(slurp(p.dir + "/watched.json")), p.end);
    }
}

// A shared run leaves out the pointer's moves (nothing in the game reads them), and still
// plays to the end of the run that had them.
TEST(SharedRun, AFingerRollingOnItsButtonChangesNothingTheLinkLeavesOut) {
    const std::string dir = temp_dir("ek_moves");
    std::ofstream(dir + "/script.jsonl")
        << R"({"frame": 3, "events": [{"type": "down", "id": 1, "x": 396, "y": 924}]})" "\n"
        << R"({"frame": 4, "events": [{"type": "move", "id": 1, "x": 398.5, "y": 921}]})" "\n"
        << R"({"frame": 40, "events": [{"type": "move", "id": 1, "x": 700, "y": 500}, {"type": "key_down", "key": "J"}]})" "\n"
        << R"({"frame": 41, "events": [{"type": "move", "id": 1, "x": 396, "y": 924}, {"type": "key_up", "key": "J"}]})" "\n"
        << R"({"frame": 90, "events": [{"type": "up", "id": 1, "x": 396, "y": 924}]})" "\n"
        << R"({"last_frame": 120})" "\n";
    ASSERT_EQ(run_program("--headless --scene Wave --seed 4 --settings " + dir + "/s.json --input " + dir +
                          "/script.jsonl --share --dump-state " + dir + "/played.json > " + dir + "/link.txt"),
              0);
    const std::string link = slurp(dir + "/link.txt").substr(0, slurp(dir + "/link.txt").find('\n'));
    RunRecord run;
    LinkMode mode;
    std::string error;
    ASSERT_TRUE(read_link(link, run, mode, error)) << error;
    ASSERT_EQ(run.frames.size(), 4u) << "frame 4 had a move only";
    for (const RunFrame& f : run.frames)
        for (const InputEvent& e : f.events) EXPECT_NE(e.type, InputEvent::Type::pointer_move);
    ASSERT_EQ(run_program("--headless --run '" + link + "' --dump-state " + dir + "/watched.json"), 0);
    EXPECT_EQ(json::parse(slurp(dir + "/watched.json")), json::parse(slurp(dir + "/played.json")));
}

TEST(SharedRun, ARaceReplaysToTheSameTwoWorldsAndTheGhostIsTheRunItself) {
    const Played& p = played();
    const std::string race = "--headless --race '" + p.link + "' --frames 1500 ";
    // The player's world is the code player's after the menu; its recording is the race's.
    ASSERT_EQ(run_program(race + "--autoplay-skill novice --record " + p.dir + "/race.jsonl --dump-state " + p.dir +
                          "/raced.json"),
              0);
    ASSERT_EQ(run_program(race + "--input " + p.dir + "/race.jsonl --dump-state " + p.dir + "/replayed.json"), 0);
    const json raced = json::parse(slurp(p.dir + "/raced.json"));
    EXPECT_EQ(json::parse(slurp(p.dir + "/replayed.json")), raced);
    EXPECT_EQ(raced["scene"], "Wave") << "the player plays the level from where the run left the menu";
    expect_run_round_trip(p.dir + "/race.jsonl");
    // Whoever plays beside it, the ghost is the run as it was watched, frame for frame.
    ASSERT_EQ(run_program(race + "--autoplay-skill expert --dump-state " + p.dir + "/other.json"), 0);
    ASSERT_EQ(run_program("--headless --run '" + p.link + "' --frames 1500 --dump-state " + p.dir + "/watched.json"), 0);
    const json watched = json::parse(slurp(p.dir + "/watched.json"));
    EXPECT_EQ(raced["ghost"], watched);
    EXPECT_EQ(json::parse(slurp(p.dir + "/other.json"))["ghost"], watched);
    EXPECT_NE(json::parse(slurp(p.dir + "/other.json"))["objects"], raced["objects"]) << "two players, two games";
}

TEST(SharedRun, ALinkThatCannotBePlayedIsOneLineNamingWhy) {
    const Played& p = played();
    std::string error;
    RunRecord other;
    LinkMode mode;
    ASSERT_TRUE(read_link(p.link, other, mode, error)) << error;
    other.build = "0badc0ffee00";
    const std::string elsewhere = run_link(other, "http://x/", error);
    struct Case {
        std::string arg;
        const char* says;
    };
    const Case cases[] = {
        {"'" + elsewhere + "'", "--run: This run was played on another build of the game (0badc0ffee00; this is "},
        {"'http://x/#run=AAAA'", "--run: the link's data: "},
        {"'http://x/#run=" + base64url("EKR") + "'", "--run: the link's data: its packing is broken"},
        {"'http://x/#run=A*'", "--run: the link's text: character 2 ('*') is not base64url"},
        {p.dir, "neither a link to a run nor a file that holds one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg.substr(0, 60));
        std::string said;
        EXPECT_EQ(run_program_said("--headless --run " + c.arg, said), 2);
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
}

}  // namespace
}  // namespace ek::test
