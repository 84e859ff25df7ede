// The whole game as a program: the code player plays it headless from the main menu to
// the win menu, and its recording replays to the same end without it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "support/program.h"
#include "support/run_round_trip.h"

namespace ek::test {
namespace {

int run(const std::string& args) { return run_program(args); }

TEST(GameRun, TheCodePlayerWinsAndItsRecordingReplaysToTheSameEnd) {
    std::string dir = ::testing::TempDir() + "ek_game_XXXXXX";
    ASSERT_TRUE(mkdtemp(dir.data()));
    // 30 frames a second keeps the run short; the player copes with that pace too.
    ASSERT_EQ(run("--headless --autoplay --frames 40000 --dt 0.033333335 --seed 11 --settings " + dir +
                  "/a.json --record " + dir + "/game.jsonl --dump-state " + dir + "/played.json"),
              0);
    auto played = nlohmann::json::parse(slurp(dir + "/played.json"));
    EXPECT_EQ(played["scene"], "Boss");
    EXPECT_LT(played["frame"].get<int>(), 40000);  // it ended on its own, at the win menu
    EXPECT_GT(played["statics"]["ScoreManager.score"].get<int>(), 100);
    bool won = false;
    for (const auto& o : played["objects"]) won |= o["name"] == "WinMenu" && o["active"] == true;
    EXPECT_TRUE(won);

    // The recording alone, with its own seed and frame time, gives the same end, and ends
    // there by itself: its last line is the run's last frame.
    const std::string recording = slurp(dir + "/game.jsonl");
    const std::string last = "{\"last_frame\":" + std::to_string(played["frame"].get<int>()) + "}\n";
    ASSERT_GT(recording.size(), last.size());
    EXPECT_EQ(recording.substr(recording.size() - last.size()), last);
    Background replay("--headless --settings " + dir + "/b.json --input " + dir + "/game.jsonl --dump-state " + dir +
                      "/replayed.json");
    ASSERT_EQ(replay.wait(std::chrono::minutes(5)), 0) << "-1: it did not end by itself";
    EXPECT_EQ(slurp(dir + "/replayed.json"), slurp(dir + "/played.json"));
    expect_run_round_trip(dir + "/game.jsonl");
}

TEST(GameRun, ARecordingInRealTimeReplaysWithItsOwnFrameTimes) {
    std::string dir = ::testing::TempDir() + "ek_realtime_XXXXXX";
    ASSERT_TRUE(mkdtemp(dir.data()));
    // As a window records it: a first line, then every frame with the time it took.
    std::ofstream rec(dir + "/window.jsonl");
    rec << R"({"dt":0.016666668,"seed":4})" << "\n";
    const float dts[] = {0.016f, 0.034f, 0.25f, 0.008f};
    double sum = 0;
    for (int f = 1; f <= 4; ++f) {
        rec << R"({"frame":)" << f << R"(,"dt":)" << dts[f - 1] << R"(,"events":[]})" << "\n";
        sum += static_cast<double>(dts[f - 1]);
    }
    rec.close();
    ASSERT_EQ(run("--headless --scene Training --frames 4 --settings " + dir + "/s.json --input " + dir +
                  "/window.jsonl --dump-state " + dir + "/state.json"),
              0);
    auto state = nlohmann::json::parse(slurp(dir + "/state.json"));
    EXPECT_NEAR(state["time"].get<double>(), sum, 1e-5);
    expect_run_round_trip(dir + "/window.jsonl");
}

}  // namespace
}  // namespace ek::test
