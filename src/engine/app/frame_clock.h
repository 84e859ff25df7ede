#pragma once
// The time a window's frame takes: the real time since the last one, in whole periods of
// the screen's refresh as measured, the rest carried to the next. A steady screen gives
// every frame the same time (a recording of it keeps that once), a late frame takes two
// periods, an early one what it is owed (never nothing), and no time is lost. Periods are
// whole 2880ths of a second (1/30, 1/60, 1/90, 1/120, 1/144 and 1/240 s are), so a frame
// time packs as a small number.
#include <array>
#include <cstddef>

namespace ek {

class FrameClock {
public:
    static constexpr double steps = 2880;  // a frame time's grid, per second
    // The frame time for `real` seconds since the last frame.
    float take(double real);
    // The next frame starts afresh (the page was hidden): what was carried is dropped.
    void restart() { carry_ = 0; }
    double period() const { return period_; }

private:
    std::array<double, 15> recent_{};  // the last real frame times, for their median
    std::size_t seen_ = 0;
    double period_ = 0;  // 0: not measured yet
    double carry_ = 0;
};

}  // namespace ek
