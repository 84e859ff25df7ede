// Every test process runs on SDL's dummy drivers, whoever starts it (ctest or a person at
// a shell): no window, no sound card, whatever the shell had set. A test that wants another
// device names it for the program it runs.
//
// Under ctest ($EK_REACHED_DIR set) each process leaves a file there at its end: the tests
// it ran and what their worlds reached of the data (tests/support/reach.h).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/reach.h"

namespace {

const bool dummy_drivers = [] {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    return true;
}();

class ReachWriter : public ::testing::Environment {
public:
    void TearDown() override {
        const char* dir = std::getenv("EK_REACHED_DIR");
        if (!dir || !*dir) return;
        std::vector<std::string> ran;
        const ::testing::UnitTest& all = *::testing::UnitTest::GetInstance();
        for (int i = 0; i < all.total_test_suite_count(); ++i) {
            const ::testing::TestSuite& suite = *all.GetTestSuite(i);
            for (int j = 0; j < suite.total_test_count(); ++j)
                if (suite.GetTestInfo(j)->should_run())
                    ran.push_back(std::string(suite.name()) + "." + suite.GetTestInfo(j)->name());
        }
        std::string file = ran.size() == 1 ? ran.front() : "process-" + std::to_string(::getpid());
        for (char& c : file)
            if (c == '/') c = '_';
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        std::ofstream out(std::string(dir) + "/" + file + ".reached");
        for (const std::string& t : ran) out << "ran\t" << t << '\n';
        ek::test::suite_reach().write(out);
    }
};

[[maybe_unused]] ::testing::Environment* const reach_writer = ::testing::AddGlobalTestEnvironment(new ReachWriter);

}  // namespace
