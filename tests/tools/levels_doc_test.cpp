// The level makers' reference (docs/levels.md) is what the describe tables and data/ make
// now, and every type and every field data sets has its line for it and for the workbench.
// The tool runs as a program of its own: only the engine's and the game's types are there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/program.h"
#include "support/world_fixture.h"

namespace ek::test {
namespace {

int levels_doc(const std::string& args, std::string& said) {
    const std::string out = temp_dir("ek_levels_doc") + "/out";
    const int status = std::system((std::string(EK_LEVELS_DOC) + " " + args + " --root " + source_dir() + " >" + out + " 2>&1").c_str());
    said = slurp(out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(LevelsDoc, EveryTypeAndEveryFieldDataSetsHasItsLine) {
    std::string said;
    EXPECT_EQ(levels_doc("--missing", said), 0) << said;
}

TEST(LevelsDoc, IsWhatTheDescribeTablesAndTheDataMakeNow) {
    std::string said;
    EXPECT_EQ(levels_doc("--check", said), 0) << said;
}

}  // namespace
}  // namespace ek::test
