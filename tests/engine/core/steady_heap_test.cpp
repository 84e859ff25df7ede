// A steady frame takes nothing from the heap. What the world makes (a load, a copy of a
// template, an object made by code) is counted apart; the rest of a frame allocates
// nothing once what it uses has grown to its size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "autoplay/autoplay.h"
#include "support/game_fixture.h"
#include "support/heap_count.h"

namespace ek::test {
namespace {

class SteadyHeapTest : public GameTest {
protected:
    void SetUp() override {
        if (!heap::counting()) GTEST_SKIP() << "this build keeps its sanitizer's operator new";
        heap::set_apart_while(&impl_of(world).making);
        impl_of(world).reached = nullptr;  // what the suite reached, kept in strings, is the suite's
    }
    void TearDown() override { heap::set_apart_while(nullptr); }
};

// Soldiers come, fight and die, arrows fall, sparks fly, the code player presses the
// buttons: after forty seconds of the wave level, the next eighty take from the heap only
// now and then (a list grown to a size it never had, an event's text: a wave's call on
// the HUD, a line of the log), never for a frame's own work: at most once in a hundred
// frames.
TEST_F(SteadyHeapTest, TheWaveLevelInPlayAllocatesOnlyNowAndThen) {
    ASSERT_TRUE(load("Wave"));
    Autoplay player("expert", 3);
    auto frame = [&] {
        player.step(world);
        world.step_frame(1.0f / 60);
    };
    for (int f = 0; f < 2400; ++f) frame();
    std::string allocating;
    std::uint64_t total = 0;
    const std::uint64_t made_before = heap::set_apart();
    constexpr int kCounted = 4800;
    for (int f = 0; f < kCounted; ++f) {
        const std::uint64_t before = heap::allocations();
        frame();
        if (const std::uint64_t n = heap::allocations() - before) {
            total += n;
            allocating += " " + std::to_string(2400 + f) + ":" + std::to_string(n);
        }
    }
    EXPECT_LE(total, kCounted / 100u) << "frame:allocations" << allocating;
    EXPECT_GT(heap::set_apart(), made_before) << "the stretch made nothing: no soldier, arrow or spark came";
    expect_no_errors();
}

class Again : public Behaviour {
public:
    int ended = 0;
    Routine Once() {
        co_await next_frame();
        ++ended;
    }
    EK_TYPE(Again) {}
};

// A routine started in every frame and ended in the next (a volley past its cap, a death's
// effect) reuses the frame, the slot and the owner's place the last one gave back.
TEST_F(SteadyHeapTest, ARoutineStartedInEveryFrameTakesNothingNew) {
    static bool registered = false;
    if (!std::exchange(registered, true)) Registry::types().add<Again>();
    Again& a = world.create_object("A").add<Again>();
    auto frames_from = [&](int n) {
        const std::uint64_t before = heap::allocations();
        for (int f = 0; f < n; ++f) {
            a.start_routine(a.Once());
            world.step_frame(1.0f / 60);
        }
        return heap::allocations() - before;
    };
    frames_from(10);
    EXPECT_EQ(frames_from(200), 0u);
    EXPECT_EQ(a.ended, 210);  // each ended in the frame after its start
}

}  // namespace
}  // namespace ek::test
