// Recordings read as the frames need them: errors by file and line, a stream of any length
// or chunking read the same, memory that does not grow with the file, a pipe that stays
// open, and a replay that ends where its recording did.
#include "engine/input/replay_reader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "support/program.h"
#include "support/world_fixture.h"

namespace ek::test {
namespace {

using E = InputEvent;

// A stream over `text` that hands out `chunk` bytes a read; with `gaps`, every other read
// has nothing yet (a pipe whose writer is slow).
ReplayReader::Source memory_source(std::string text, std::size_t chunk, bool gaps = false) {
    auto at = std::make_shared<std::size_t>(0);
    auto turn = std::make_shared<int>(0);
    return [text = std::move(text), chunk, gaps, at, turn](char* buf, std::size_t n, bool wait) {
        using Kind = ReplayReader::Chunk::Kind;
        if (gaps && !wait && (*turn)++ % 2 == 0) return ReplayReader::Chunk{Kind::nothing, 0, {}};
        if (*at >= text.size()) return ReplayReader::Chunk{Kind::end, 0, {}};
        const std::size_t k = std::min({chunk, n, text.size() - *at});
        std::copy_n(text.data() + *at, k, buf);
        *at += k;
        return ReplayReader::Chunk{Kind::bytes, k, {}};
    };
}

// Each frame's events as "frame: down 1, key_down J" lines, frames 1 to `frames`.
std::string play(ReplayReader& r, std::uint64_t frames, bool wait = true) {
    std::string out;
    for (std::uint64_t f = 1; f <= frames; ++f) {
        if (r.advance(f, wait) != ReplayReader::Status::ok) return out + "error: " + r.error();
        std::vector<E> due = r.take_due();
        if (due.empty()) continue;
        out += std::to_string(f) + ":";
        for (const E& e : due) out += " " + (e.key.empty() ? std::to_string(e.pointer) : e.key);
        out += "\n";
    }
    return out;
}

TEST(ReplayStream, EachRecordingReadsToItsEventsOrANamedError) {
    struct Case {
        const char* what;
        std::string text;
        std::string played;  // over 6 frames
    };
    const std::string head = R"({"seed": 4, "dt": 0.02})" "\n";
    const std::string j = R"({"type": "key_down", "key": "J"})";
    const Case cases[] = {
        {"frames with events", head + R"({"frame": 2, "events": [)" + j + "]}\n" + R"({"frame": 5, "events": [)" + j + "]}\n",
         "2: J\n5: J\n"},
        {"blank lines, no head, no last line end", "\n" R"({"frame": 3, "events": [)" + j + "]}\n  \n" +
                                                       R"({"frame": 4, "events": [)" + j + "]}",
         "3: J\n4: J\n"},
        {"the last frame", head + R"({"frame": 1, "events": [)" + j + "]}\n" R"({"last_frame": 9})" "\n", "1: J\n"},
        {"frame 0", head + R"({"frame": 0, "events": []})" "\n", "error: rec: line 2: frame 0: frames count from 1"},
        {"a frame twice", head + R"({"frame": 2, "events": []})" "\n" R"({"frame": 2, "events": []})" "\n",
         "error: rec: line 3: frame 2 after frame 2: each frame once, in order"},
        {"frames out of order", R"({"frame": 3, "events": [)" + j + "]}\n" R"({"frame": 2, "events": []})" "\n",
         "3: J\nerror: rec: line 2: frame 2 after frame 3: each frame once, in order"},
        {"an unknown key in a frame's line", R"({"frame": 1, "events": [], "speed": 2})",
         "error: rec: line 1: unknown key 'speed' in a frame's line"},
        {"an unknown key in an event", R"({"frame": 1, "events": [{"type": "key_up", "key": "J", "x": 1}]})",
         "error: rec: line 1: a key event with an unknown key 'x'"},
        {"an unknown key in a pointer event", R"({"frame": 1, "events": [{"type": "up", "id": 1, "x": 1, "y": 2, "z": 0}]})",
         "error: rec: line 1: a pointer event with an unknown key 'z'"},
        {"the run's line later on", R"({"frame": 1, "events": []})" "\n" + head,
         "error: rec: line 2: expected a frame's line or {\"last_frame\": N}, got {\"dt\":0.02,\"seed\":4}"},
        {"a last frame before the frames", R"({"frame": 4, "events": []})" "\n" R"({"last_frame": 3})",
         "error: rec: line 2: expected {\"last_frame\": N}, N from the last frame's line on, got {\"last_frame\":3}"},
        {"a line too long", std::string(ReplayReader::kMaxLineBytes + 1, ' '),
         "error: rec: line 1: longer than 1048576 bytes"},
        {"not JSON", head + "{\"frame\": 1,\n", "error: rec: line 2: not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Read whole, a byte at a time, and as a slow pipe: the same.
        for (std::size_t chunk : {std::size_t{1} << 20, std::size_t{1}, std::size_t{7}}) {
            ReplayReader r("rec", memory_source(c.text, chunk));
            const std::string played = play(r, 6);
            if (c.played.find("error: ") == std::string::npos) EXPECT_EQ(played, c.played) << chunk;
            else EXPECT_EQ(played.substr(0, c.played.size()), c.played) << chunk;  // the parser's words follow
        }
    }
}

TEST(ReplayStream, TheRunsLineAndFrameTimesAreKept) {
    ReplayReader r("rec", memory_source(R"({"seed": 4, "dt": 0.02})" "\n" R"({"frame": 2, "dt": 0.25, "events": []})"
                                        "\n" R"({"last_frame": 3})",
                                        5));
    ASSERT_EQ(r.start(), ReplayReader::Status::ok);
    EXPECT_EQ(r.seed(), 4u);
    EXPECT_FALSE(r.last_frame()) << "not read yet: the frames come first";
    ASSERT_EQ(r.advance(1, true), ReplayReader::Status::ok);
    EXPECT_EQ(r.frame_time(1), 0.02f);
    ASSERT_EQ(r.advance(2, true), ReplayReader::Status::ok);
    EXPECT_EQ(r.frame_time(2), 0.25f);
    ASSERT_EQ(r.advance(3, true), ReplayReader::Status::ok);
    EXPECT_EQ(r.last_frame(), 3u);
}

// A window does not wait for a pipe: a frame takes what has come, and a line that comes
// late plays at the next frame.
TEST(ReplayStream, WithoutWaitingAFrameTakesWhatHasCome) {
    const std::string text = R"({"frame": 1, "events": [{"type": "key_down", "key": "A"}]})" "\n"
                             R"({"frame": 2, "events": [{"type": "key_down", "key": "B"}]})" "\n";
    ReplayReader r("rec", memory_source(text, 16, true));
    EXPECT_EQ(play(r, 12, false), "1: A\n6: B\n") << "frame 2's line had come whole only by frame 6";
}

class ReplayRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = temp_dir("ek_replay_stream");
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string args(const std::string& more) const {
        return "--headless --seed 5 --scene UiReplay --data " + test_data_dir() + " --settings " + dir_ + "/s.json " + more;
    }
    std::string dir_;
};

// A recording far longer than its run is read only as far as the run goes: its length
// costs no memory. And /dev/zero, a stream with no line end, is refused at its first line.
TEST_F(ReplayRun, AStreamsLengthCostsNoMemory) {
    {
        std::ofstream small(dir_ + "/small.jsonl");
        small << R"({"frame": 1, "events": [{"type": "key_down", "key": "J"}]})" "\n";
    }
    {
        std::ofstream big(dir_ + "/big.jsonl");
        std::string events;
        for (int i = 0; i < 100; ++i) events += std::string(i ? "," : "") + R"({"type": "key_down", "key": "Filler)" + std::to_string(i) + "\"}";
        for (int f = 1; f <= 8000; ++f) big << R"({"frame": )" << f << R"(, "events": [)" << events << "]}\n";
    }
    ASSERT_GT(std::filesystem::file_size(dir_ + "/big.jsonl"), 30u << 20);
    ASSERT_EQ(run_program(args("--frames 1 --input " + dir_ + "/small.jsonl")), 0);
    const double base = children_peak_mib();
    ASSERT_EQ(run_program(args("--frames 1 --input " + dir_ + "/big.jsonl")), 0);
    EXPECT_LT(children_peak_mib(), base + 16) << "MiB at the peak, against " << base << " for a one-line recording";

    std::string said;
    const std::string cmd = std::string("SDL_VIDEODRIVER=dummy ") + EK_BINARY + " " + args("--input /dev/zero") + " 2>" +
                            dir_ + "/stderr";
    EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 2);
    EXPECT_EQ(slurp(dir_ + "/stderr"), "emberkeep: --input: /dev/zero: line 1: longer than 1048576 bytes\n");
    EXPECT_LT(children_peak_mib(), base + 16);
}

// A pipe that stays open drives the game: each frame waits for its line, and the run ends
// at the recording's last frame (without --frames) though the pipe is still open.
TEST_F(ReplayRun, AnOpenPipeDrivesTheRunToItsLastFrame) {
    const std::string fifo = dir_ + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Background game(args("--input " + fifo + " --dump-events " + dir_ + "/events --dump-state " + dir_ + "/state"));
    int fd = -1;
    for (int i = 0; i < 6000 && fd < 0; ++i) {  // until the game has opened its end
        fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GE(fd, 0);
    const std::string lines = R"({"seed": 5, "dt": 0.02})" "\n"
                              R"({"frame": 2, "events": [{"type": "key_down", "key": "J"}]})" "\n"
                              R"({"frame": 4, "events": [{"type": "key_up", "key": "J"}]})" "\n"
                              R"({"last_frame": 6})" "\n";
    ASSERT_EQ(::write(fd, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    EXPECT_EQ(game.wait(std::chrono::minutes(2)), 0);
    ::close(fd);
    EXPECT_EQ(nlohmann::json::parse(slurp(dir_ + "/state"))["frame"], 6);
    std::vector<std::string> buttons;
    std::istringstream events(slurp(dir_ + "/events"));
    for (std::string line; std::getline(events, line);) {
        auto e = nlohmann::json::parse(line);
        if (e["event"] == "button") buttons.push_back(std::to_string(e["frame"].get<int>()) + " " + e["kind"].get<std::string>());
    }
    EXPECT_EQ(buttons, (std::vector<std::string>{"2 press", "4 release", "4 click"}));
}

// A recording cut off without its last line, as a killed game leaves it, ends headless
// at its last frame's line instead of running on for ever.
TEST_F(ReplayRun, ARecordingWithoutItsLastLineEndsAtItsLastFrame) {
    std::ofstream(dir_ + "/cut.jsonl") << R"({"seed": 5, "dt": 0.02})" "\n"
                                       << R"({"frame": 2, "events": [{"type": "key_down", "key": "J"}]})" "\n"
                                       << R"({"frame": 7, "events": [{"type": "key_up", "key": "J"}]})" "\n";
    Background game(args("--input " + dir_ + "/cut.jsonl --dump-state " + dir_ + "/state"));
    ASSERT_EQ(game.wait(std::chrono::minutes(2)), 0);
    EXPECT_EQ(nlohmann::json::parse(slurp(dir_ + "/state"))["frame"], 7);
}

// A bad line further on stops the run there, naming file and line, with status 2.
TEST_F(ReplayRun, ABadLineLaterOnStopsTheRunThere) {
    {
        std::ofstream rec(dir_ + "/rec.jsonl");
        rec << R"({"frame": 2, "events": []})" "\n" R"({"frame": 30, "events": [{"type": "fly"}]})" "\n";
    }
    const std::string cmd = std::string("SDL_VIDEODRIVER=dummy ") + EK_BINARY + " " +
                            args("--input " + dir_ + "/rec.jsonl --dump-state " + dir_ + "/state") + " 2>" + dir_ + "/stderr";
    EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 2);
    EXPECT_EQ(slurp(dir_ + "/stderr"), "emberkeep: --input: " + dir_ + "/rec.jsonl: line 2: unknown event type 'fly'\n");
    EXPECT_EQ(nlohmann::json::parse(slurp(dir_ + "/state"))["frame"], 2) << "read as soon as frame 2's line was played";
}

}  // namespace
}  // namespace ek::test
