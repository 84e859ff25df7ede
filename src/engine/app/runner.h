#pragma once
// The program around the world: command line, settings, the loop, the dumps.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ek {

struct RunConfig {
    std::string scene;  // empty: the first of the build order
    bool headless = false;
    std::optional<std::uint64_t> frames;
    float dt = 1.0f / 60.0f;
    std::optional<std::uint64_t> seed;
    std::string settings_path;  // empty: the user data directory
    std::vector<std::string> assignments;
    std::string dump_events;
    std::string dump_state;
    std::string data_dir;
    bool autoplay = false;
};

// False with a one-line message on a bad flag or value.
bool parse_args(int argc, const char* const* argv, RunConfig& cfg, std::string& error);
std::string usage();
// Runs the game; returns the exit code.
int run(const RunConfig& cfg);
// parse_args then run: 2 on a bad command line.
int run_main(int argc, const char* const* argv);

void register_engine_types();

}  // namespace ek
