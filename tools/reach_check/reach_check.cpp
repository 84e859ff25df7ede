// reach_check TESTS REACHED_DIR SOURCE_DIR: after the suite, whether every data file,
// scene, template, sprite, animator state and sound the game ships was reached by some
// test. TESTS is the test program (it lists every test), REACHED_DIR where each test
// process left what it ran and reached (tests/support/environment.cpp). Names each one
// never reached and exits 1; exits 77 (skipped) when only part of the suite ran, and 2
// when it cannot check.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/anim/anim_def.h"
#include "engine/app/runner.h"
#include "engine/audio/sound_bank.h"
#include "engine/render/art.h"
#include "game/register.h"
#include "platform/graphics.h"
#include "platform/log.h"
#include "platform/world.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSkipped = 77;

// Every test the program has, as "Suite.Test" (parameterised: "Prefix/Suite.Test/0").
bool list_tests(const std::string& program, std::set<std::string>& out) {
    FILE* p = ::popen((program + " --gtest_list_tests").c_str(), "r");
    if (!p) return false;
    std::string text;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
    if (::pclose(p) != 0) return false;
    std::istringstream in(text);
    std::string line, suite;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        const std::string word = line.substr(line.find_first_not_of(' '), line.find("  #") - line.find_first_not_of(' '));
        const std::string name = word.substr(0, word.find(' '));
        if (line[0] != ' ') suite = name;  // "Suite."
        else if (name.find("DISABLED_") == std::string::npos && suite.find("DISABLED_") == std::string::npos)
            out.insert(suite + name);
    }
    return !out.empty();
}

using Names = std::map<std::string, std::set<std::string>>;  // by kind

// The frames of the art that others are drawn from (a button's icon, named by the button's
// generator): each with the sprites drawn from it, which show it when they are reached.
std::map<std::string, std::set<std::string>> ingredients(const fs::path& data) {
    std::map<std::string, std::set<std::string>> used_by;
    for (const auto& e : fs::directory_iterator(data / "art")) {
        const nlohmann::json j = nlohmann::json::parse(std::ifstream(e.path()), nullptr, false);
        if (!j.is_object() || !j.contains("frames") || !j["frames"].is_object()) continue;
        const std::string file = e.path().stem().string();
        const nlohmann::json& frames = j["frames"];
        for (const auto& [frame, v] : frames.items()) {
            if (!v.is_object() || !v.contains("generator") || !v["generator"].is_object()) continue;
            for (const auto& [key, param] : v["generator"].items())
                if (param.is_string() && frames.contains(param.get<std::string>()))
                    used_by[file + "/" + param.get<std::string>()].insert(file + "/" + frame);
        }
    }
    return used_by;
}

// What the game ships, by kind, as the engine names it when a test reaches it.
Names shipped(const fs::path& data) {
    Names all;
    for (const auto& e : fs::recursive_directory_iterator(data))
        if (e.is_regular_file()) all["file"].insert(fs::relative(e.path(), data).generic_string());
    for (const auto& e : fs::directory_iterator(data / "templates"))
        if (e.path().extension() == ".json") all["template"].insert(e.path().stem().string());
    for (const auto& e : fs::directory_iterator(data / "scenes")) {
        if (e.path().extension() != ".json") continue;
        const std::string scene = e.path().stem().string();
        all["scene"].insert(scene);
        const nlohmann::json j = nlohmann::json::parse(std::ifstream(e.path()), nullptr, false);
        if (j.is_object() && j.contains("templates") && j["templates"].is_array())
            for (const auto& t : j["templates"])
                if (t.is_object() && t.contains("name") && t["name"].is_string())
                    all["template"].insert(scene + "/" + t["name"].get<std::string>());
    }
    ek::World w;
    w.log().set_echo(false);
    w.set_data_dir(data.string());
    ek::ensure_art_loaded(w);
    for (const std::string& s : ek::textures(w).sprite_names()) all["sprite"].insert(s);
    for (const auto& e : fs::directory_iterator(data / "animators")) {
        ek::AnimControllerDef def;
        if (e.path().extension() == ".json" && ek::load_anim_controller(data.string(), e.path().stem().string(), def, w.log()))
            for (const ek::AnimStateDef& s : def.states) all["state"].insert(def.name + "/" + s.name);
    }
    ek::SoundBank bank;
    if (ek::load_sound_bank(data.string(), bank, w.log()))
        for (const ek::SoundDef& s : bank.sounds) all["sound"].insert(s.name);
    return all;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: reach_check TESTS REACHED_DIR SOURCE_DIR\n");
        return 2;
    }
    std::set<std::string> tests;
    if (!list_tests(argv[1], tests)) {
        std::fprintf(stderr, "reach check: cannot list the tests of %s\n", argv[1]);
        return 2;
    }
    std::error_code ec;
    const fs::path data = fs::weakly_canonical(fs::path(argv[3]) / "data", ec);
    std::set<std::string> ran;
    Names reached;
    for (const auto& e : fs::directory_iterator(argv[2], ec)) {
        std::ifstream in(e.path());
        for (std::string line; std::getline(in, line);) {
            const std::size_t a = line.find('\t'), b = line.find('\t', a + 1);
            if (a == std::string::npos) continue;
            if (line.compare(0, a, "ran") == 0) {
                ran.insert(line.substr(a + 1));
            } else if (b != std::string::npos) {
                // A test's own data folder (tests/data, a copy) is not what the game ships.
                std::error_code bad;
                if (fs::weakly_canonical(line.substr(0, a), bad) == data)
                    reached[line.substr(a + 1, b - a - 1)].insert(line.substr(b + 1));
            }
        }
    }
    std::size_t missing_tests = 0;
    for (const std::string& t : tests) missing_tests += !ran.count(t);
    if (missing_tests > 0) {
        std::printf("reach check: %zu of the %zu tests ran; what the game ships is checked when the whole suite runs\n",
                    tests.size() - missing_tests, tests.size());
        return kSkipped;
    }
    ek::register_engine_types();
    register_game_types();
    for (const auto& [frame, users] : ingredients(data))
        for (const std::string& u : users)
            if (reached["sprite"].count(u)) reached["sprite"].insert(frame);
    std::size_t never = 0, in_all = 0;
    for (const auto& [kind, names] : shipped(data)) {
        in_all += names.size();
        for (const std::string& n : names)
            if (!reached[kind].count(n)) {
                std::printf("reach check: no test reaches the %s '%s'\n", kind.c_str(), n.c_str());
                ++never;
            }
    }
    if (never == 0) {
        std::printf("reach check: the %zu tests reach all %zu files, scenes, templates, sprites, states and sounds\n",
                    tests.size(), in_all);
        return 0;
    }
    std::printf("reach check: %zu of %zu never reached. Play it in a test (the code player's games and every scene "
                "played whole count), or leave it out of data/\n",
                never, in_all);
    return 1;
}
