// The debug log: a line that keeps coming unchanged is written a few times, then counted.
#include "platform/log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/program.h"

namespace ek::test {
namespace {

std::vector<std::string> texts(const Log& log) {
    std::vector<std::string> out;
    for (const LogLine& l : log.recent()) out.push_back((l.level == LogLevel::error ? "E " : "I ") + l.text);
    return out;
}

TEST(Log, ALineThatKeepsComingIsWrittenAFewTimesThenCounted) {
    Log log(64);
    log.set_echo(false);
    std::vector<std::string> sunk;
    log.set_sink([&](const LogLine& l) { sunk.push_back((l.level == LogLevel::error ? "E " : "I ") + l.text); });
    for (int i = 0; i < 150; ++i) {
        log.error("no template 'Hud'");
        if (i % 50 == 0) log.info("frame " + std::to_string(i));  // other lines go on as they come
        if (i < 5) log.info("no template 'Hud'");                 // the same text at another level is another line
    }
    log.report_left_out();
    const std::vector<std::string> want = {
        "E no template 'Hud'", "I frame 0", "I no template 'Hud'", "E no template 'Hud'", "I no template 'Hud'",
        "E no template 'Hud'", "I no template 'Hud'",
        "E left out 10 repeats so far of: no template 'Hud'",
        "I frame 50",
        "I frame 100",
        "E left out 100 repeats so far of: no template 'Hud'",
        "E left out 147 repeats in all of: no template 'Hud'",
        "I left out 2 repeats in all of: no template 'Hud'",
    };
    EXPECT_EQ(texts(log), want);
    EXPECT_EQ(sunk, want) << "the sink (the event dump) sees the same lines";

    log.report_left_out();  // nothing new left out: nothing to say
    EXPECT_EQ(texts(log).size(), want.size());
    log.clear();  // forgets the repeats too
    log.error("no template 'Hud'");
    EXPECT_EQ(texts(log), std::vector<std::string>{"E no template 'Hud'"});
}

TEST(Log, ManyDistinctLinesAreAllWritten) {
    Log log(8);
    log.set_echo(false);
    std::size_t sunk = 0;
    log.set_sink([&](const LogLine&) { ++sunk; });
    for (int i = 0; i < 20000; ++i) log.info("spawned #" + std::to_string(i));
    EXPECT_EQ(sunk, 20000u);
    EXPECT_EQ(log.recent().back().text, "spawned #19999");
}

// The wave level without its HUD template: the knight's missing health bar is an error in
// every frame. The run's lines stay a handful, and two runs dump the same events.
TEST(Log, ARunsRepeatedErrorsAreBoundedAndTheDumpIsTheSameEachTime) {
    namespace fs = std::filesystem;
    const std::string dir = temp_dir("ek_log");
    ASSERT_FALSE(dir.empty());
    fs::copy(EK_SOURCE_DIR "/data", dir + "/data", fs::copy_options::recursive);
    fs::remove(dir + "/data/templates/Hud.json");
    const std::string args = "--headless --scene Wave --frames 600 --seed 1 --data " + dir + "/data --settings " + dir +
                             "/s.json --dump-events " + dir;
    ASSERT_EQ(run_program(args + "/a.jsonl"), 0);
    ASSERT_EQ(run_program(args + "/b.jsonl"), 0);
    const std::string events = slurp(dir + "/a.jsonl");
    EXPECT_EQ(slurp(dir + "/b.jsonl"), events);
    std::size_t missing = 0, at = 0;
    const std::string line = "Player on 'Knight', on_frame: missing object";
    while ((at = events.find(line, at)) != std::string::npos) ++missing, ++at;
    EXPECT_EQ(missing, 3u + 3u) << "three lines, then 'left out' at 10, 100 and at the end";
    EXPECT_NE(events.find("left out 597 repeats in all of: " + line), std::string::npos);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace ek::test
