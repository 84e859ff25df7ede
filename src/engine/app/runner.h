#pragma once
// The program around the world: command line, settings, the loop, the dumps.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/frame_clock.h"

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
    std::string input_file;   // replays recorded input
    std::string record_file;  // records each frame's input
    std::string data_dir;
    std::string screenshot;                         // PNG written after a frame
    std::optional<std::uint64_t> screenshot_frame;  // none: the last frame
    bool autoplay = false;                          // the code player plays
    std::string autoplay_skill;                     // with these hands ("": its default)
    bool mute = false;                              // no audio device: nothing is heard
    std::string sound_out;                          // a WAV file of the run's sound, instead of a device
    bool timings = false;                           // say at exit how long the start took
    std::string ads = "ok";                         // what the simulated ad service does
    double ads_latency = 0.3;                       // seconds before each of its answers
    // Data files saved while the game runs take effect in it. Unset: on in a window that
    // reads the source tree's data, off otherwise.
    std::optional<bool> watch;
    // Settings start empty and live in memory only, whatever settings_path says (a page
    // opened from a link); a headless run without settings_path does so as well.
    bool settings_in_memory = false;
    bool share = false;      // print the link of the run at its end
    std::string shared_run;  // a shared run to watch (a link, or a file holding one or a recording)
    bool race = false;       // race the shared run instead of watching it
};

class World;
class Renderer;
class InputSystem;
class FrameGate;

// Something that plays the game: called before every frame, it may queue input for it;
// false once it is done (a headless run then ends).
using FrameDriver = std::function<bool(World&)>;
// The game gives the engine its code player and the names of its skills (the first is
// the default); --autoplay asks for a fresh one with a skill and the run's seed.
using AutoplayMaker = std::function<FrameDriver(const std::string& skill, std::uint64_t seed)>;
void set_autoplay(std::vector<std::string> skills, AutoplayMaker make);

// The main loop one frame at a time, so that a host loop (the browser's) can drive it.
// Windowed, a frame takes the real time since the last one; otherwise cfg.dt.
class FrameLoop {
public:
    FrameLoop(World& world, const RunConfig& cfg, Renderer* renderer, FrameDriver driver = {});
    // Runs one frame; false once the run is over (frame limit, quit, window closed).
    bool step();
    // After the last frame: writes the screenshot if it is still due. False on failure.
    bool finish();
    std::uint64_t frames_run() const { return frames_; }
    // The unscaled time of the last frame run, in seconds.
    float last_dt() const { return last_dt_; }
    // The next frame takes the run's frame time, not the real time since the last one: the
    // page was hidden, and no frame ran while it was.
    void restart_clock() {
        last_ = -1;
        clock_.restart();
    }
    // 0, or 2 when a line of the replayed recording stopped the run.
    int exit_code() const { return exit_code_; }
    // Runs one frame that is not shown: a watched run at a speed steps several in one
    // frame of the screen, and shows the last with show_again().
    bool step_unshown();
    // Draws the last frame again, at no time passing, and shows it.
    void show_again();
    // The frame time the next frame will take (a replay's own, when it keeps one).
    float next_frame_time();
    // Off: the code player does not play (a race's world while the run brings it to its level).
    void set_driving(bool on) { driving_ = on; }
    // Called before each frame of the world with its frame time (a race steps its ghost).
    void set_before_step(std::function<void(float dt)> f) { before_step_ = std::move(f); }
    // The workbench's pause: a frame the gate holds runs `held` (the window's events read,
    // the picture drawn again) instead of the game's frame, and is not counted.
    void set_gate(FrameGate* gate, std::function<void()> held) {
        gate_ = gate;
        held_ = std::move(held);
    }

private:
    bool step(bool shown);
    bool shoot();
    void pace(bool windowed) const;
    World& world_;
    const RunConfig& cfg_;
    Renderer* renderer_;
    FrameDriver driver_;
    InputSystem* input_ = nullptr;
    std::uint64_t frames_ = 0;
    double last_ = -1;  // seconds, steady clock
    FrameClock clock_;  // a window's frame times
    float last_dt_ = 0;
    bool shot_ = false;
    bool shot_failed_ = false;
    int exit_code_ = 0;
    FrameGate* gate_ = nullptr;
    std::function<void()> held_;
    std::function<void(float)> before_step_;
    bool driving_ = true;
};

// A data file saved while the game runs (the folder watch saw it) goes into use between two
// frames, and into the recording, if one is made, for a replay to load it at that frame.
void reload_saved_file(World& world, const std::string& file);

// False with a one-line message on a bad flag or value.
bool parse_args(int argc, const char* const* argv, RunConfig& cfg, std::string& error);
std::string usage();
// Runs the game; returns the exit code.
int run(const RunConfig& cfg);
// parse_args then run: 2 on a bad command line.
int run_main(int argc, const char* const* argv);
// The command line of a page's address (?arg=...), which any link can write: only the
// flags (and their values) that change nothing the game stores are kept; what is left out
// is said in `left_out` ("" when nothing). Unknown words are kept, for parse_args to refuse.
std::vector<std::string> address_arguments(const std::vector<std::string>& args, std::string& left_out);
// Whether a page opened with this address (its `arg`s, before address_arguments) keeps its
// settings in memory: any argument at all (a scene to jump to, a game to play, replay or
// watch) makes the run a link's, not the player's own, and only a plain visit reads and
// writes the player's stored settings. A page a test opened is the test's to say.
bool address_keeps_settings_in_memory(const std::vector<std::string>& args);

void register_engine_types();

}  // namespace ek
