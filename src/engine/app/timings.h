#pragma once
// --timings: how long the start-up took, phase by phase, and when the first frame was done
// (headless) or shown (in a window), from the program's start.
#include <chrono>
#include <string>
#include <vector>

namespace ek {

class StartTimings {
public:
    using Clock = std::chrono::steady_clock;
    // The program's start: as early as this program's own code runs (static set-up).
    static Clock::time_point program_start();

    // Ends the phase under way, if any, and begins `phase`.
    void begin(const char* phase);
    void end();
    void first_frame();
    bool first_frame_done() const { return first_ != Clock::time_point{}; }
    // One line: "first frame 23.4 ms after the start (headless); the longest phases:
    // art 12.1 ms, scene 4.2 ms, ...; first_frame_ns=N; peak_memory_kib=M" (N: the steady
    // clock then; M: the most memory the program has held, when the line is made).
    std::string line(bool windowed) const;

private:
    struct Phase {
        const char* name;
        double ms;
    };
    std::vector<Phase> phases_;
    const char* current_ = nullptr;
    Clock::time_point since_{};
    Clock::time_point first_{};
};

}  // namespace ek
