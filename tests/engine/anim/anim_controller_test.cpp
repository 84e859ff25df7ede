// Animation controllers: when parameters take effect, transitions, lengths, events, pausing
// and bad data. Frames of 0.125 s at 8 frames per second: one sprite frame per update.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "engine/anim/anim_def.h"
#include "platform/animator.h"
#include "platform/graphics.h"
#include "platform/log.h"
#include "support/world_fixture.h"

namespace ek::test {
namespace {

// Plays animation controllers in a test world by fixed steps and checks state names, frame
// numbers, parameters and log lines after them. The AnimTest fixture puts a controller and a
// watcher behaviour on one object; the watcher notes the state it sees in its callbacks and counts
// the calls that animation events make to it by method name. A parameter set between steps is
// acted on in the next running step, so the tests set, step, then look. The AnimData tests need no
// world and call the loader and the frame choice directly. The step is a power of two, so summed
// times land exactly on 0.25 or 0.5 s and rounding cannot move an event to another step.
constexpr float kAnimDt = 0.125f;

// Depth 2 gives "[[]]". The brackets balance, so the text is valid JSON and a refusal has to come
// from a check on the field or on the depth.
std::string nested_list(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
}

// Sets Walking in one frame's on_frame and notes the state seen by on_frame and on_late_step.
class AnimWatcher : public Behaviour {
public:
    // Compared with the world's frame count, which is 1 in the first on_frame of these tests, so
    // the default 0 leaves Walking alone.
    std::uint64_t walk_on_frame = 0;
    std::vector<std::string> seen;
    int strikes = 0;
    int steps = 0;

    void on_frame() override {
        AnimController& a = object().get<AnimController>();
        // Noted before the bool is set, so the entry for the switching frame still shows the old
        // state.
        seen.push_back("frame " + a.current_state_name());
        if (world().frame_count() == walk_on_frame) a.set_bool("Walking", true);
    }
    void on_late_step() override { seen.push_back("late " + object().get<AnimController>().current_state_name()); }
    void Strike() { ++strikes; }
    void Step() { ++steps; }
    // Events find their receiver through the strings registered here, so these must match the
    // method names in the controller files.
    EK_TYPE(AnimWatcher) { d.method("Strike", &AnimWatcher::Strike).method("Step", &AnimWatcher::Step); }
};

class AnimTest : public WorldTest {
protected:
    AnimTest() {
        // gtest builds a new fixture for each test, so a function-local static keeps the type from
        // being registered again; the comma turns the call into a bool that can initialise it.
        static bool once = (Registry::types().add<AnimWatcher>(), true);
        (void)once;
    }
    // An object carrying a controller and a watcher, started like a scene object.
    AnimController& animated(const std::string& controller) {
        Object& o = world.create_object("Knight");
        // Kept inactive while it is put together, so that the controller's name is set and the
        // watcher is present by the time switching it on starts them.
        o.set_active(false);
        auto& a = o.add<AnimController>();
        a.controller = controller;
        watcher = &o.add<AnimWatcher>();
        o.set_active(true);
        return a;
    }
    void step(int n) { frames(n, kAnimDt); }
    // Not owned. Null until animated() runs, and each further call points it at the newest
    // object's watcher.
    AnimWatcher* watcher = nullptr;
};

TEST_F(AnimTest, BoolSetInOnFrameSwitchesAtThatFramesAnimationPhase) {
    AnimController& a = animated("Knight");
    watcher->walk_on_frame = 2;
    step(3);
    EXPECT_EQ(watcher->seen, (std::vector<std::string>{"frame Idle", "late Idle",  //
                                                       "frame Idle", "late Walk",  // set during on_frame
                                                       "frame Walk", "late Walk"}));
    EXPECT_TRUE(a.get_bool("Walking"));
}

TEST_F(AnimTest, StartsInTheInitialStateWithDefaults) {
    AnimController& knight = animated("Knight");
    EXPECT_TRUE(knight.ready());
    EXPECT_EQ(knight.current_state_name(), "Idle");
    EXPECT_FALSE(knight.get_bool("Walking"));
    AnimController& chain = animated("Chain");  // no "initial": the first state
    EXPECT_EQ(chain.current_state_name(), "A");
    // True without any set_bool, so the value comes from the controller's own defaults.
    EXPECT_TRUE(chain.get_bool("Ready"));
}

TEST_F(AnimTest, TriggerFiresOneTransitionAndIsConsumed) {
    AnimController& a = animated("Chain");
    a.set_trigger("Go");
    step(1);
    EXPECT_EQ(a.current_state_name(), "B");
    EXPECT_FALSE(a.get_trigger("Go"));
    step(3);  // B -> C waits on the same trigger: it was used up
    EXPECT_EQ(a.current_state_name(), "B");

    a.set_trigger("Go");
    step(1);
    EXPECT_EQ(a.current_state_name(), "C");
    a.set_trigger("Go");  // nothing in C waits on it: it stays set until reset
    step(3);
    EXPECT_TRUE(a.get_trigger("Go"));
    a.reset_trigger("Go");
    EXPECT_FALSE(a.get_trigger("Go"));
}

TEST_F(AnimTest, TriggerWaitsForTheOtherConditions) {
    AnimController& a = animated("Chain");
    // Ready starts true in this controller; clearing it leaves the A to B transition with only one
    // of its two conditions met.
    a.set_bool("Ready", false);
    a.set_trigger("Go");
    step(2);
    EXPECT_EQ(a.current_state_name(), "A");
    EXPECT_TRUE(a.get_trigger("Go"));  // not consumed by a transition that did not fire
    a.set_bool("Ready", true);
    step(1);
    EXPECT_EQ(a.current_state_name(), "B");
}

TEST_F(AnimTest, ExitTimeHoldsTheStateUntilItsLengthHasPlayed) {
    AnimController& a = animated("Knight");
    a.set_trigger("Attack");
    step(1);
    ASSERT_EQ(a.current_state_name(), "Attack");
    step(3);  // 0.375 of 0.5 s
    EXPECT_EQ(a.current_state_name(), "Attack");
    EXPECT_EQ(a.current_frame(), 1);  // does not loop: holds its last frame
    // The first step entered Attack at time 0, so this fourth one after it brings the time to 4 *
    // 0.125 = 0.5 s, the full length, and the state is left without any parameter being set.
    step(1);
    EXPECT_EQ(a.current_state_name(), "Idle");
}

TEST_F(AnimTest, AnyStateTransitions) {
    AnimController& a = animated("Knight");
    a.set_bool("Walking", true);
    step(1);
    ASSERT_EQ(a.current_state_name(), "Walk");
    a.set_trigger("Attack");  // from Walk, through the any-state transition
    step(1);
    EXPECT_EQ(a.current_state_name(), "Attack");

    // Attack is only one step old here, so this also shows that the way to Dead does not wait for
    // Attack's length to play out.
    a.set_bool("Dead", true);
    step(1);
    EXPECT_EQ(a.current_state_name(), "Dead");
    step(4);  // the any-state transition does not keep restarting the state it leads to
    EXPECT_EQ(a.current_state_name(), "Dead");
    // Entering leaves the time at 0 and the four steps add up to 0.5 s; a restart in any of them
    // would give a smaller number.
    EXPECT_FLOAT_EQ(a.current_state_time(), 4 * kAnimDt);
}

TEST_F(AnimTest, StateLengthIsGivenOrFramesOverFrameRate) {
    AnimController& a = animated("Knight");
    EXPECT_FLOAT_EQ(a.current_state_length(), 2.0f / 8.0f);  // Idle: two frames at 8 per second
    a.set_trigger("Attack");
    step(1);
    EXPECT_FLOAT_EQ(a.current_state_length(), 0.5f);  // Attack: "length" wins over its frames
}

TEST_F(AnimTest, FramesAdvanceAndLoop) {
    AnimController& a = animated("Knight");
    a.set_bool("Walking", true);
    step(1);
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        // Read before stepping, so the samples are at 0, 0.125, 0.25 and 0.375 s; the last equals
        // Walk's length and wraps to frame 0.
        seen.push_back(a.current_frame());
        step(1);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 0}));
}

TEST_F(AnimTest, EventsCallMethodsByNameWhenPlaybackPassesThem) {
    AnimController& a = animated("Knight");
    a.set_trigger("Attack");
    step(1);  // enters Attack at 0
    step(1);  // 0.125
    EXPECT_EQ(watcher->strikes, 0);
    step(1);  // 0.25: the strike
    EXPECT_EQ(watcher->strikes, 1);
    // Two of these steps finish Attack (0.375 and 0.5 s) and the rest play Idle; none may count
    // the strike again.
    step(5);  // back in Idle
    EXPECT_EQ(watcher->strikes, 1);

    // Walk loops every 0.375 s with an event at 0: it fires on entry and on each loop.
    a.set_bool("Walking", true);
    step(1);
    ASSERT_EQ(a.current_state_name(), "Walk");
    step(7);  // 0.875 s of walking: events at 0, 0.375, 0.75
    EXPECT_EQ(watcher->steps, 3);
}

TEST_F(AnimTest, EventsSkipAReceiverSwitchedOffAndAMissingOneIsReportedOnceWhenBound) {
    AnimController& a = animated("Knight");
    // Only the behaviour is off. Its method can still be found, so the events are dropped silently
    // and not reported as having no receiver.
    watcher->set_enabled(false);
    a.set_bool("Walking", true);
    step(8);
    EXPECT_EQ(watcher->steps, 0);
    EXPECT_EQ(world.log().count_containing("for the event"), 0u);

    // Made in code without a receiver: bound when it starts, reported then, not per event.
    Object& bare = world.create_object("Bare");
    bare.set_active(false);
    bare.add<AnimController>().controller = "Knight";
    bare.set_active(true);
    bare.get<AnimController>().set_bool("Walking", true);
    // Walk's event at 0 comes round three times in these steps (on entry, at 0.375 and at 0.75 s),
    // yet one report is expected.
    step(8);
    EXPECT_EQ(world.log().count_containing("AnimController on 'Bare': controller 'Knight', state 'Walk': no behaviour on "
                                           "the object has a method 'Step'"),
              1u);
}

TEST_F(AnimTest, TimeScaleZeroFreezesPlayback) {
    AnimController& a = animated("Knight");
    a.set_bool("Walking", true);
    step(2);
    ASSERT_EQ(a.current_state_name(), "Walk");
    const int frame = a.current_frame();
    const float t = a.current_state_time();
    world.set_time_scale(0);
    // Set while time stands still: it must be neither acted on nor lost, and the first step after
    // time runs again takes it.
    a.set_trigger("Attack");
    step(5);
    EXPECT_EQ(a.current_state_name(), "Walk");
    EXPECT_EQ(a.current_frame(), frame);
    EXPECT_FLOAT_EQ(a.current_state_time(), t);
    // The one call came from entering Walk before the freeze; standing still at a time must not
    // fire its events again.
    EXPECT_EQ(watcher->steps, 1);
    world.set_time_scale(1);
    step(1);
    EXPECT_EQ(a.current_state_name(), "Attack");
}

TEST_F(AnimTest, UnknownParameterIsLoggedOncePerName) {
    AnimController& a = animated("Knight");
    // Stepping between the calls shows that the report is made once per name and not once per
    // frame.
    for (int i = 0; i < 5; ++i) {
        a.set_bool("Running", true);
        a.set_trigger("Walking");  // a bool, not a trigger
        step(1);
    }
    EXPECT_EQ(world.log().count_containing("no bool parameter 'Running'"), 1u);
    EXPECT_EQ(world.log().count_containing("no trigger parameter 'Walking'"), 1u);
    // Setting an unknown name does not create the parameter; it still reads as false.
    EXPECT_FALSE(a.get_bool("Running"));
    EXPECT_EQ(a.current_state_name(), "Idle");
}

TEST_F(AnimTest, ControllerNamedAfterTheComponentStartedIsPickedUp) {
    Object& o = world.create_object("Late");
    auto& a = o.add<AnimController>();
    // The component starts with an empty controller name, which counts as not ready and is not an
    // error.
    step(1);
    EXPECT_FALSE(a.ready());
    a.controller = "Chain";
    // Set before any step has run with the new name; the trigger must still be there when the next
    // step looks at the transitions.
    a.set_trigger("Go");
    step(1);
    EXPECT_EQ(a.current_state_name(), "B");
    EXPECT_FALSE(world.log().contains("AnimController"));
}

TEST_F(AnimTest, ReenablingRestartsFromTheInitialState) {
    AnimController& a = animated("Knight");
    a.set_bool("Walking", true);
    step(2);
    a.object().set_active(false);
    a.object().set_active(true);
    // No step lies between switching on and this check, so the reset of state and parameters
    // belongs to the switching itself.
    EXPECT_EQ(a.current_state_name(), "Idle");
    EXPECT_FALSE(a.get_bool("Walking"));
}

// The name serves both as the controller to load and as the source of the test's label; the other
// field is a part of the expected log line.
struct BadController {
    const char* name;
    const char* logged;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadController; without it a failure would show the parameter as raw bytes.
void PrintTo(const BadController& c, std::ostream* os) { *os << c.name; }

class AnimBadDataTest : public AnimTest, public ::testing::WithParamInterface<BadController> {};

TEST_P(AnimBadDataTest, LeavesTheControllerIdleWithAClearError) {
    AnimController& a = animated(GetParam().name);
    // Parameters and steps must be harmless on a controller whose data did not load: it stays
    // without a state, with an empty name and length 0.
    a.set_bool("Walking", true);
    step(3);
    EXPECT_FALSE(a.ready());
    EXPECT_EQ(a.current_state_name(), "");
    EXPECT_EQ(a.current_state_length(), 0.0f);
    EXPECT_TRUE(world.log().contains(GetParam().logged)) << world.log().recent().back().text;
    // A second controller naming the same file does not read or report it again.
    std::size_t errors = world.log().recent().size();
    animated(GetParam().name);
    EXPECT_EQ(world.log().recent().size(), errors);
}

INSTANTIATE_TEST_SUITE_P(
    Files, AnimBadDataTest,
    ::testing::Values(BadController{"Missing", "animators/Missing.json: cannot open"},
                      BadController{"../scenes/First", "not an animation controller name: '../scenes/First'"},
                      BadController{"NotJson", "animators/NotJson.json: not valid JSON"},
                      BadController{"BadState", "transitions[0] (Idle -> Missing): to: no state 'Missing'"},
                      BadController{"BadField", "state 'Idle': frameRate: expected a number"},
                      BadController{"BadCondition", "condition: no parameter 'Running'"}),
    [](const ::testing::TestParamInfo<BadController>& p) {
        // gtest allows only letters, digits and underscores in these names, so "../scenes/First"
        // becomes "scenesFirst". Names must still differ after the stripping.
        std::string n;
        for (char c : std::string(p.param.name))
            if (std::isalnum(static_cast<unsigned char>(c))) n += c;
        return n;
    });

TEST_F(AnimTest, SetsTheSiblingSpriteOnlyWhenTheFrameChanges) {
    ASSERT_TRUE(load("AnimKnight"));
    Object& knight = at("Knight");
    AnimController& a = knight.get<AnimController>();
    Sprite& sprite = knight.get<Sprite>();
    // Already set by loading the scene, before any frame has run.
    EXPECT_EQ(sprite.sprite, "t/idle_0");
    sprite.sprite = "marker";  // left alone while the frame stays
    frames(1, 0.05f);
    EXPECT_EQ(sprite.sprite, "marker");
    // Three steps make 0.15 s, and 0.15 * 8 = 1.2, which is frame 1. The change of frame is what
    // overwrites the marker.
    frames(2, 0.05f);  // 0.15 s: the second frame
    EXPECT_EQ(sprite.sprite, "t/idle_1");
    EXPECT_EQ(a.current_frame(), 1);
    // The test sprites do not exist: nothing is drawn and each missing name is reported once.
    EXPECT_EQ(sprite.current(), nullptr);
    frames(20, 0.05f);
    EXPECT_EQ(world.log().count_containing("no sprite 't/idle_1'"), 1u);
}

}  // namespace
}  // namespace ek::test

namespace ek::test {
namespace {

TEST(AnimData, ShippedControllersLoadCleanly) {
    int controllers = 0;
    for (const auto& e : std::filesystem::directory_iterator(source_dir() + "/data/animators")) {
        SCOPED_TRACE(e.path().filename().string());
        // A new log for each file, so that the lines reported below belong to the file named in
        // the trace.
        Log log;
        log.set_echo(false);
        AnimControllerDef def;
        EXPECT_TRUE(load_anim_controller(source_dir() + "/data", e.path().stem().string(), def, log));
        // Any logged line fails the test, even if the load itself returned true.
        for (const LogLine& l : log.recent()) ADD_FAILURE() << l.text;
        EXPECT_FALSE(def.states.empty());
        ++controllers;
    }
    // Keeps the test from passing without having checked anything when the directory is empty.
    EXPECT_GT(controllers, 1);
}

}  // namespace
}  // namespace ek::test

namespace ek::test {
namespace {

TEST(AnimData, FrameChoiceStaysInRangeForAnyRateAndTime) {
    struct Case {
        float rate;
        bool loop;
        float length;
        double time;
        int frame;  // -1: any frame of the three
    };
    const float inf = std::numeric_limits<float>::infinity();
    // With three frames at 8 per second, 0.3 s gives 2.4, so frame 2; 0.4 s wraps to 0.025 s, so
    // frame 0; with no length, 0.5 s gives 4, and 4 modulo 3 is 1.
    const Case cases[] = {
        {8, true, 0.375f, 0.3, 2},
        {8, true, 0.375f, 0.4, 0},       // wrapped by the length
        {8, false, 0.375f, 100.0, 2},    // held on the last frame
        {8, true, 0, 0.5, 1},            // no length: wraps by frame count
        {1e30f, true, 2, 0.5, -1},       // the product is far past any integer type
        {1e30f, false, 2, 0.5, 2},
        {inf, true, 2, 0.5, 0},
        {inf, true, 2, 0, 0},            // 0 * inf is NaN
        {3.4e38f, true, 0, 1e300, -1},
        {8, true, 0, std::nan(""), 0},
        {0, true, 1, 5, 0},
    };
    for (const Case& c : cases) {
        AnimStateDef s;
        s.frames = {"a", "b", "c"};
        s.frame_rate = c.rate;
        s.loop = c.loop;
        s.length = c.length;
        int f = anim_frame_index(s, c.time);
        SCOPED_TRACE(std::to_string(c.rate) + " fps at " + std::to_string(c.time));
        // Checked in all cases, because the result is used to index the frames; the exact frame is
        // compared only where the case names one.
        EXPECT_GE(f, 0);
        EXPECT_LT(f, 3);
        if (c.frame >= 0) {
            EXPECT_EQ(f, c.frame);
        }
    }
}

// Controller files with numbers no game would use: refused, naming file, state and field.
TEST(AnimData, OutOfRangeNumbersAreDataErrors) {
    // mkdtemp replaces the six X's in place, so from the next line on this string holds the real
    // directory name.
    std::string dir = ::testing::TempDir() + "ek_anim_XXXXXX";
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    std::filesystem::create_directory(dir + "/animators");
    // Wraps the given fields in a file with one state, Run, whose name and frames are good, so
    // that the added field is what gets refused.
    auto state = [](const std::string& fields) {
        return R"({"states": [{"name": "Run", "frames": ["a", "b", "c"], )" + fields + "}]}";
    };
    auto events = [](int n) {
        std::string list;
        for (int i = 0; i < n; ++i) list += std::string(i ? ", " : "") + R"({"time": 0, "sound": "swing"})";
        return list;
    };
    struct Case {
        std::string text;
        std::string logged;
    };
    // 1e400 is too large even for a double, so the parser itself refuses it and no state can be
    // named. 1e39 fits a double but not a float, so its range has to be checked before it is
    // narrowed.
    const std::vector<Case> cases = {
        {state(R"("frameRate": 1e30, "length": 1)"), "state 'Run': frameRate: expected a number from 0 to 1000, got 1e+30"},
        {state(R"("frameRate": -1)"), "state 'Run': frameRate: expected a number from 0 to 1000, got -1"},
        {state(R"("frameRate": 1e400)"), "not valid JSON: [json.exception.out_of_range.406] number overflow"},
        {state(R"("length": 1e39)"), "state 'Run': length: expected a number from 0 to 3600"},
        {state(R"("length": 1e-9)"), "state 'Run': length: expected 0 or at least 0.001 seconds"},
        {state(R"("events": [{"time": 1e39, "method": "Hit"}])"), "state 'Run', events[0]: time: expected a number"},
        {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A", "exitTime": 1e20}]})",
         "transitions[0] (A -> A): exitTime: expected a number from 0 to 1000"},
        {state(R"("frames": )" + std::string(100000, '[')), "nested deeper than 64 levels"},
        {state(R"("frameRate": )" + nested_list(40)), "state 'Run': frameRate: expected a number from 0 to 1000, got [[[["},
        {state(R"("events": [)" + events(257) + "]"), "state 'Run': events: 257 of them, more than the 256 a state may have"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].logged);
        const std::string name = "Case" + std::to_string(i);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the loader opens it.
        std::ofstream(dir + "/animators/" + name + ".json") << cases[i].text;
        Log log;
        log.set_echo(false);
        AnimControllerDef def;
        EXPECT_FALSE(load_anim_controller(dir, name, def, log));
        // Stops here on an empty log, since front() below needs at least one line.
        ASSERT_FALSE(log.recent().empty());
        const std::string& first = log.recent().front().text;
        // Searching backwards from position 0 can match only at the start, so this tests that the
        // line begins with the file's path.
        EXPECT_EQ(first.rfind(dir + "/animators/" + name + ".json: ", 0), 0u) << first;
        EXPECT_NE(first.find(cases[i].logged), std::string::npos) << first;
        EXPECT_LT(first.size(), 400u) << "a deep value is cut short in the message";
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ek::test
