// The workbench in the game's program: attached to every run that draws, it changes
// nothing in the game's frames while it is hidden, nor while it is shown and untouched.
#include <gtest/gtest.h>

#include <fstream>

#include "support/program.h"
#include "support/world_fixture.h"

namespace ek::test {
namespace {

TEST(WorkbenchProgram, LeavesTheGamesDumpsAsTheyAreHiddenOrShownUntouched) {
    const std::string dir = temp_dir("ek_workbench");
    ASSERT_FALSE(dir.empty());
    std::ofstream(dir + "/f2.jsonl") << "{\"seed\": 3, \"dt\": 0.01666666753590107}\n"
                                        "{\"frame\": 2, \"events\": [{\"type\": \"key_down\", \"key\": \"F2\"}]}\n"
                                        "{\"frame\": 3, \"events\": [{\"type\": \"key_up\", \"key\": \"F2\"}]}\n";
    const std::string extra[] = {"", "--screenshot " + dir + "/hidden.png", "--screenshot " + dir + "/shown.png --input " + dir + "/f2.jsonl"};
    std::string state[3], events[3];
    for (int i = 0; i < 3; ++i) {
        const std::string run = dir + "/" + std::to_string(i);
        ASSERT_EQ(run_program("--headless --mute --autoplay --seed 3 --scene Wave --frames 240 --data " + source_dir() +
                              "/data --settings " + run + ".settings --dump-state " + run + ".state --dump-events " + run +
                              ".events " + extra[i]),
                  0);
        state[i] = slurp(run + ".state");
        events[i] = slurp(run + ".events");
    }
    ASSERT_FALSE(state[0].empty());
    for (int i = 1; i < 3; ++i) {
        SCOPED_TRACE(extra[i]);
        EXPECT_EQ(state[i], state[0]);
        EXPECT_EQ(events[i], events[0]);
    }
}

}  // namespace
}  // namespace ek::test
