// A window's frame times: whole refreshes of the screen, the same every frame on a steady
// one whatever its jitter, two for a late frame, and never time lost.
#include <gtest/gtest.h>

#include <random>

#include "engine/app/frame_clock.h"

namespace ek::test {
namespace {

TEST(FrameClock, ASteadyScreenGivesEveryFrameTheSameTimeAndLosesNone) {
    struct Screen {
        double rate;
        float period;  // as the clock keeps it
    };
    for (const Screen& s : {Screen{60, 48.0f / 2880}, Screen{120, 24.0f / 2880}, Screen{144, 20.0f / 2880},
                            Screen{30, 96.0f / 2880}}) {
        SCOPED_TRACE(s.rate);
        FrameClock clock;
        std::mt19937 rnd(1);
        std::normal_distribution<double> jitter(0, 0.0005);
        double began = 0, game = 0;
        int other = 0, refreshes = 0;
        for (int f = 0; f < 2000; ++f) {
            // Each frame begins near a refresh of the screen, one a refresh late now and then.
            refreshes += f % 500 == 250 ? 2 : 1;
            const double now = refreshes / s.rate + jitter(rnd);
            const float dt = clock.take(now - began);
            began = now;
            const double real = now;
            game += dt;
            if (f % 500 == 250) {
                EXPECT_EQ(dt, 2 * s.period) << f;
            }
            if (f >= 15 && dt != s.period) ++other;
            EXPECT_LE(std::abs(real - game), s.period / 2 + 1e-4) << f;
        }
        EXPECT_LE(other, 8) << "only the late frames (and what they carry over) take another time";
    }
}

TEST(FrameClock, AScreenThatDoesNotKeepTimeGivesEveryFrameSomeTime) {
    FrameClock clock;
    std::mt19937 rnd(2);
    std::uniform_real_distribution<double> took(0.002, 0.05);  // a page's frames, all over the place
    double real = 0, game = 0;
    for (int f = 0; f < 1000; ++f) {
        const double t = took(rnd);
        const float dt = clock.take(t);
        real += t;
        game += dt;
        EXPECT_GT(dt, 0.0f) << f;
    }
    EXPECT_NEAR(game, real, 0.05);
}

}  // namespace
}  // namespace ek::test
