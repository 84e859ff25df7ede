#pragma once
// For tests that run the game's program itself: its exit status, its files.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace ek::test {

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A fresh folder under the test temp dir ("" if it cannot be made).
inline std::string temp_dir(const std::string& stem = "ek_run") {
    std::string t = ::testing::TempDir() + stem + "_XXXXXX";
    return mkdtemp(t.data()) ? t : std::string();
}

// Runs the program with `args` on SDL's dummy drivers, stderr silenced; its exit status,
// or -1 when it did not exit on its own. `env` ("NAME=VALUE ...") comes after the
// drivers, so it may name others.
inline int run_program(const std::string& args, const std::string& env = "") {
    std::string cmd = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + env + " " + EK_BINARY + " " + args + " 2>/dev/null";
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace ek::test
