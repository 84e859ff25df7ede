#pragma once
// Box2D times each step, and each island in it, for a profile this game never reads: on
// Linux that is some twenty calls of gettimeofday a step, a tenth of a whole headless
// game. While a StepWithoutClock lives, this thread's gettimeofday answers at once with
// the epoch; at every other time, and on every other thread, it is the real clock.
namespace ek {

extern thread_local bool stepping_without_clock;

class StepWithoutClock {
public:
    StepWithoutClock() : was_(stepping_without_clock) { stepping_without_clock = true; }
    ~StepWithoutClock() { stepping_without_clock = was_; }
    StepWithoutClock(const StepWithoutClock&) = delete;
    StepWithoutClock& operator=(const StepWithoutClock&) = delete;

private:
    bool was_;
};

}  // namespace ek
