// Timed routines and delayed calls.
#include <gtest/gtest.h>

#include "engine/core/probe.h"
#include "support/world_fixture.h"

namespace ek::test {
namespace {

// Drives coroutine routines and delayed calls through a world advanced frame by frame. Ticker's
// routines append words to steps between their waits, so a test starts one, advances some frames
// and compares the list to learn which step ran when. RoutineTest registers the type and hands out
// a Ticker on an object named 'T', a name the expected log lines rely on. The two counters are
// static so that they can still be read once the Ticker is destroyed, and they keep their values
// between tests unless reset.
class Ticker : public Behaviour {
public:
    std::vector<std::string> steps;
    float wait = 0.5f;
    RoutineId id;

    Routine Waits() {
        steps.push_back("first");
        co_await wait_seconds(wait);
        steps.push_back("after-wait");
        co_await next_frame();
        steps.push_back("next-frame");
    }
    Routine Forever() {
        for (;;) {
            steps.push_back("tick");
            co_await next_frame();
        }
    }
    Routine StopsItself() {
        steps.push_back("before");
        // The body is running at this point, so it goes on to the co_await; only there does the
        // stop show, as the routine is not resumed.
        stop_all_routines();
        co_await next_frame();
        steps.push_back("never");
    }
    Routine Faults() {
        steps.push_back("fault");
        co_await next_frame();
        // Using an empty Ref raises an error that leaves the coroutine. The frame wait before it
        // puts the fault in a resumed step rather than inside start_routine.
        Ref<Object> none;
        none->set_active(false);
        steps.push_back("never");
    }
    // Counts the frames it holds: the count falls back when the frame is destroyed.
    struct Held {
        Held() { ++live_frames; }
        ~Held() { --live_frames; }
    };
    static inline int live_frames = 0;
    static inline int late_calls = 0;
    Routine Holds() {
        // Lives in the coroutine frame, and the loop below has no exit, so its destructor runs
        // only when the suspended frame itself is destroyed.
        Held held;
        for (;;) co_await wait_seconds(10);
    }
    void Later() {
        steps.push_back("later");
        ++late_calls;
    }
    void Breaks() {
        Ref<Object> none;
        none->set_active(false);
    }
    EK_TYPE(Ticker) { d.field(EK_MEMBER(wait)); }
};

class RoutineOther : public Behaviour {
public:
    void Poke() {}
};

class RoutineTest : public WorldTest {
protected:
    RoutineTest() {
        // The fixture is built anew for each test while the registry is shared, and adding a type
        // twice throws, so the static keeps this to one call per process.
        static bool once = (Registry::types().add<Ticker>(), true);
        (void)once;
    }
    Ticker& ticker() { return world.create_object("T").add<Ticker>(); }
};

using Steps = std::vector<std::string>;

TEST_F(RoutineTest, FirstStepRunsInsideTheStartCall) {
    Ticker& t = ticker();
    t.start_routine(t.Waits());
    EXPECT_EQ(t.steps, Steps{"first"});
}

TEST_F(RoutineTest, WaitsCountGameTime) {
    Ticker& t = ticker();
    t.start_routine(t.Waits());
    frames(29);  // 0.483 s
    EXPECT_EQ(t.steps, Steps{"first"});
    // The thirtieth frame reaches 30/60 = 0.5 s, the whole wait. The next_frame after it then
    // costs one more frame.
    frames(1);
    EXPECT_EQ(t.steps, (Steps{"first", "after-wait"}));
    frames(1);
    EXPECT_EQ(t.steps, (Steps{"first", "after-wait", "next-frame"}));
}

TEST_F(RoutineTest, TimeScaleZeroHoldsAGameTimeWaitButNotAFrameWait) {
    Ticker& t = ticker();
    t.start_routine(t.Waits());
    Ticker& f = world.create_object("F").add<Ticker>();
    f.start_routine(f.Forever());
    world.set_time_scale(0);
    frames(100);
    EXPECT_EQ(t.steps, Steps{"first"});
    // One tick inside the start call and one for each of the 100 frames.
    EXPECT_EQ(f.steps.size(), 101u);
    world.set_time_scale(1);
    frames(30);
    EXPECT_EQ(t.steps.size(), 2u);
}

TEST_F(RoutineTest, DeactivatedOrDisabledOwnerStopsItsRoutines) {
    Ticker& a = ticker();
    a.start_routine(a.Forever());
    Ticker& b = world.create_object("B").add<Ticker>();
    b.start_routine(b.Forever());
    frames(2);
    a.object().set_active(false);
    b.set_enabled(false);
    frames(3);
    a.object().set_active(true);  // coming back does not bring them back
    b.set_enabled(true);
    frames(1);
    // One tick at the start and two from the first two frames; none from the four after the stop.
    EXPECT_EQ(a.steps.size(), 3u);
    EXPECT_EQ(b.steps.size(), 3u);
    EXPECT_TRUE(impl_of(world).tasks.empty());
}

TEST_F(RoutineTest, StopOneStopAllAndStopFromInside) {
    Ticker& t = ticker();
    RoutineId one = t.start_routine(t.Forever());
    t.start_routine(t.Forever());
    t.stop_routine(one);
    frames(1);
    EXPECT_EQ(t.steps.size(), 3u);  // two first steps, then one tick
    t.stop_all_routines();
    frames(1);
    EXPECT_EQ(t.steps.size(), 3u);
    Ticker& s = world.create_object("S").add<Ticker>();
    s.start_routine(s.StopsItself());
    frames(2);
    EXPECT_EQ(s.steps, Steps{"before"});
}

TEST_F(RoutineTest, AFaultEndsTheRoutineWithOneLogLine) {
    Ticker& t = ticker();
    t.start_routine(t.Faults());
    frames(3);
    EXPECT_EQ(t.steps, Steps{"fault"});
    EXPECT_EQ(world.log().count_containing("Ticker on 'T', routine: missing object"), 1u);
}

TEST_F(RoutineTest, DestroyedOwnerFreesItsRoutines) {
    Ticker::live_frames = 0;
    Ticker::late_calls = 0;
    Ticker& t = ticker();
    t.start_routine(t.Holds());
    t.start_routine(t.Holds());
    t.call_later(&Ticker::Later, 0.05f);
    frames(1);
    ASSERT_EQ(Ticker::live_frames, 2);  // suspended, waiting
    world.destroy(t.object());
    frames(1);
    EXPECT_EQ(Ticker::live_frames, 0);  // both coroutine frames are gone
    // The call was due after three frames (0.05 s at 60 a second). Seven have passed by the end of
    // this, so a surviving one would have run.
    frames(5);
    EXPECT_EQ(Ticker::late_calls, 0);  // and the delayed call with them
}

TEST_F(RoutineTest, DelayedCallsAreTheBehavioursOwnMethods) {
    Ticker& t = ticker();
    t.call_later(&Ticker::Later, 0.05f);
    // Another type's method is a programming error, said at once.
    EXPECT_THROW(t.call_later(&RoutineOther::Poke, 0.05f), std::logic_error);
    // Two frames are 0.033 s, short of the 0.05 s delay; the third reaches it.
    frames(2);
    EXPECT_TRUE(t.steps.empty());
    frames(1);
    EXPECT_EQ(t.steps, Steps{"later"});
    // A fault in one ends it with a line that names the behaviour.
    t.call_later(&Ticker::Breaks, 0);
    frames(1);
    EXPECT_EQ(world.log().count_containing("Ticker on 'T', delayed call: missing object"), 1u);
}

TEST_F(RoutineTest, RoutineCannotStartOnAnInactiveObject) {
    Ticker& t = ticker();
    t.object().set_active(false);
    EXPECT_FALSE(t.start_routine(t.Forever()));
    EXPECT_TRUE(t.steps.empty());
    EXPECT_TRUE(world.log().contains("cannot start"));
}

}  // namespace
}  // namespace ek::test
