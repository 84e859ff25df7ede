// The clock Box2D reads while it steps: stopped for the step alone, and only on the
// stepping thread; everywhere else gettimeofday is the real time.
#include <gtest/gtest.h>
#include <sys/time.h>
#include <time.h>

#include <thread>

#include "engine/physics/step_clock.h"

namespace ek::test {
namespace {

double now_by_gettimeofday() {
    timeval tv{};
    EXPECT_EQ(gettimeofday(&tv, nullptr), 0);
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) * 1e-6;
}

double now_by_clock() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

TEST(StepClockTest, StoppedOnlyWhileAStepLivesAndOnlyOnItsThread) {
    EXPECT_NEAR(now_by_gettimeofday(), now_by_clock(), 1.0);
    {
        const StepWithoutClock outer;
        EXPECT_EQ(now_by_gettimeofday(), 0.0);
        double other = 0;
        std::thread([&] { other = now_by_gettimeofday(); }).join();
        EXPECT_NEAR(other, now_by_clock(), 1.0);
        {
            const StepWithoutClock inner;
            EXPECT_EQ(now_by_gettimeofday(), 0.0);
        }
        EXPECT_EQ(now_by_gettimeofday(), 0.0);  // the outer step still runs
    }
    EXPECT_NEAR(now_by_gettimeofday(), now_by_clock(), 1.0);
    struct timezone zone{99, 99};
    timeval tv{};
    ASSERT_EQ(gettimeofday(&tv, &zone), 0);
    EXPECT_EQ(zone.tz_minuteswest, 0);
    EXPECT_EQ(zone.tz_dsttime, 0);
}

}  // namespace
}  // namespace ek::test
