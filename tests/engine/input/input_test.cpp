// Input state (axis, buttons, pointer), the recording format, and record/replay runs of
// the built game.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/data/data_hash.h"
#include "engine/data/json_read.h"
#include "engine/input/input_system.h"
#include "engine/render/draw_list.h"
#include "engine/ui/debug_overlay.h"
#include "platform/input.h"
#include "support/program.h"
#include "support/run_round_trip.h"
#include "support/world_fixture.h"

namespace ek::test {
namespace {

using E = InputEvent;

// Adds event-driven frames to the WorldTest fixture. Key and pointer state lives in the world
// between calls, so each frame_with in a test builds on what the earlier ones left pressed.
class InputTest : public WorldTest {
protected:
    Input& in() { return input(world); }
    // Queues the events in list order, then steps the world once so that they all land in the same
    // frame. An empty list still runs a frame, which is how the tests let time pass with keys
    // held.
    void frame_with(std::vector<E> events, float dt = 0.1f) {
        for (auto& e : events) in().inject(e);
        world.step_frame(dt);
    }
};

// The steps are cumulative: each expected value starts from the one before, so inserting or
// reordering a step shifts all that follow. The fourth frame would reach 1.2 and is held at 1.0.
// With Right and A both down the target is 0, giving 0.7 and 0.4. Once Right is up, A alone pulls
// through 0.1 to -0.2. After A is released the axis stops at 0 instead of overshooting to 0.1.
TEST_F(InputTest, HorizontalAxisEasesTowardTheHeldKeys) {
    struct Step {
        std::vector<E> events;
        float axis;
    };
    // 0.1 s frames at 3 units per second: 0.3 a frame.
    const Step steps[] = {
        {{E::key_press("Right")}, 0.3f}, {{}, 0.6f},  {{}, 0.9f},  {{}, 1.0f},
        {{E::key_press("A")}, 0.7f},     {{}, 0.4f},  // Right and A: back toward 0
        {{E::key_release("Right")}, 0.1f}, {{}, -0.2f}, {{E::key_release("A")}, 0.0f},
        {{E::key_press("Left"), E::key_press("D")}, 0.0f}, {{E::key_release("D")}, -0.3f},
    };
    int i = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(i++);
        frame_with(s.events);
        // A tolerance is needed because repeated float steps of 0.3 do not add up exactly.
        EXPECT_NEAR(in().axis("Horizontal"), s.axis, 1e-5);
    }
    EXPECT_EQ(in().axis("Vertical"), 0);
}

TEST_F(InputTest, ButtonsAndPointerWentDownOnlyInTheirFrame) {
    frame_with({E::key_press("Space")});
    EXPECT_TRUE(in().button("Jump"));
    EXPECT_TRUE(in().button_down("Jump"));
    frame_with({});
    EXPECT_TRUE(in().button("Jump"));
    EXPECT_FALSE(in().button_down("Jump"));
    // The order matters: the last event leaves the key up, so button() is false, while the press
    // in the middle still sets button_down().
    frame_with({E::key_release("Space"), E::key_press("Space"), E::key_release("Space")});
    EXPECT_FALSE(in().button("Jump"));
    EXPECT_TRUE(in().button_down("Jump"));  // a tap inside one frame still counts

    // The first pointer down is the primary one; a second finger does not take over.
    frame_with({E::down(1, 10, 10)});
    EXPECT_TRUE(in().pointer_held());
    EXPECT_TRUE(in().pointer_down());
    frame_with({E::down(2, 20, 20)});
    EXPECT_FALSE(in().pointer_down());
    // Finger 2 is still on the screen here, yet lifting the primary finger ends the hold; the
    // remaining finger is not promoted.
    frame_with({E::up(1, 10, 10)});
    EXPECT_FALSE(in().pointer_held());
    // Finger 2 lifts first, so pointer 0 goes down with no other pointer left and counts as a new
    // primary press within the same frame.
    frame_with({E::up(2, 20, 20), E::down(0, 5, 5)});
    EXPECT_TRUE(in().pointer_down());
}

TEST_F(InputTest, KeyNamesMatchInAnyCase) {
    frame_with({E::key_press("PageUp"), E::key_press("a")});
    for (const char* name : {"PageUp", "pageup", "PAGEUP", "A", "a"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(in().key(name));
        EXPECT_TRUE(in().key_down(name));
    }
    // Names match as a whole: neither a prefix of a held key nor a longer name that starts with
    // one is found.
    EXPECT_FALSE(in().key("Page"));
    EXPECT_FALSE(in().key("PageUpX"));
    // A release spelled in another case must end the press made as "PageUp", or the key would stay
    // held. The other key is untouched.
    frame_with({E::key_release("PAGEUP")});
    EXPECT_FALSE(in().key("PageUp"));
    EXPECT_TRUE(in().key("A"));
}

TEST(InputRecording, LinesRoundTripAndBadLinesAreNamed) {
    // Covers each event type once. 12.5 and 1079.25 are exact in binary but 0.1f is not, so the
    // text has to carry enough digits for the float to come back equal.
    const std::vector<E> events = {E::down(0, 12.5f, 1079.25f), E::move(3, 0.1f, 2), E::up(3, 1, 2),
                                   E::key_press("Left"), E::key_release("J"), E::focus_lost()};
    std::uint64_t frame = 0;
    std::vector<E> back;
    std::string err;
    ASSERT_TRUE(decode_input_line(encode_input_line(42, events), frame, back, err)) << err;
    EXPECT_EQ(frame, 42u);
    EXPECT_EQ(back, events);

    // Pairs a bad line with a piece of the message it must give. Some values sit at number limits:
    // 1e300 fits a double but not a float, 1e400 overflows even a double, and 4294967296 is 2^32,
    // which would wrap to id 0 if cut to 32 bits. The byte ff cannot occur in UTF-8, whereas c3 a9
    // is valid and must come through into the message intact. The 100000 open brackets check that
    // depth is refused at a limit.
    const std::pair<std::string, const char*> bad[] = {
        {"not json", "not valid JSON"},
        {"[1]", "not a JSON object"},
        {R"({"frame": -1, "events": []})", "expected {\"frame\""},
        {R"({"frame": 1, "events": [{"type": "jump"}]})", "unknown event type 'jump'"},
        {R"({"frame": 1, "events": [{"type": "down", "id": 0, "x": 1}]})", "needs \"id\", \"x\" and \"y\""},
        {R"({"frame": 1, "events": [{"type": "key_up"}]})", "without a \"key\""},
        {R"({"frame": 1, "events": [{"type": "focus_lost", "id": 0}]})", "a focus_lost event with an unknown key 'id'"},
        {R"({"frame": 1, "events": [{"type": 5}]})", "without a \"type\" string"},
        {R"({"frame": 1, "events": [7]})", "not a JSON object: 7"},
        {R"({"frame": 1, "events": [{"type": "down", "id": 0, "x": null, "y": 2}]})", "x: expected a finite number, got null"},
        {R"({"frame": 1, "events": [{"type": "up", "id": 0, "x": 1, "y": 1e300}]})", "y: expected a finite number"},
        {R"({"frame": 1, "events": [{"type": "up", "id": -1, "x": 1, "y": 1}]})", "id: expected a whole number from 0 to 1023"},
        {R"({"frame": 1, "events": [{"type": "up", "id": 4294967296, "x": 1, "y": 1}]})", "id: expected"},
        {R"({"frame": 1, "events": [{"type": "up", "id": 1.5, "x": 1, "y": 1}]})", "id: expected"},
        {R"({"frame": 1e400, "events": []})", "number overflow"},
        {"{\"frame\": 1, \"events\": [\"\xff\"]}", "not valid JSON"},
        {"{\"frame\": 1, \"events\": [{\"type\": \"k\xc3\xa9y\"}]}", "unknown event type 'k\xc3\xa9y'"},
        {R"({"frame": 1, "events": )" + std::string(100000, '['), "nested deeper than 64"},
    };
    for (auto [line, message] : bad) {
        SCOPED_TRACE(line);
        // Cleared for each case so that a message left by the previous line cannot satisfy the
        // search below.
        back.clear();
        err.clear();
        EXPECT_FALSE(decode_input_line(line, frame, back, err));
        EXPECT_NE(err.find(message), std::string::npos) << err;
        // The message may quote the input, so it must already be in printable form and stay short,
        // even for the line of 100000 brackets.
        EXPECT_EQ(printable(err), err);
        EXPECT_LT(err.size(), 300u);
    }
}

TEST_F(InputTest, PointerPositionsThatAreNotFiniteGoOffTheCanvasAndAreRecordedSo) {
    const std::string dir = test::temp_dir("ek_record");
    ASSERT_FALSE(dir.empty());
    std::string path = dir + "/nonfinite.jsonl";
    auto& sys = impl_of(world).system<InputSystem>();
    RunHead head;
    head.seed = 1;
    head.dt = 1.0f / 60;
    ASSERT_TRUE(sys.start_recording(path, head, false));
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Each event has one finite and one non-finite coordinate. Both coordinates must end up as
    // off_canvas, so the finite 5 and 3 are dropped too.
    frame_with({E::down(0, nan, 5), E::up(0, 3, -inf)});
    // Finish before the file is opened for reading below, so that the frame just played is in it.
    ASSERT_TRUE(sys.finish_recording());
    for (const E& e : in().frame_events()) {
        EXPECT_EQ(e.x, E::off_canvas);
        EXPECT_EQ(e.y, E::off_canvas);
    }
    std::ifstream rec(path);
    std::string line;
    ASSERT_TRUE(std::getline(rec, line));  // how the run was made
    // The dt is the float nearest 1/60 written out as a double, hence 0.01666666753590107. The
    // comparison is on the exact text, so a new field in the head or a different key order fails
    // here.
    EXPECT_EQ(line, R"({"data":")" + folder_hash(world.data_dir()) + R"(","dt":0.01666666753590107,"seed":1})");
    ASSERT_TRUE(std::getline(rec, line));
    std::uint64_t frame = 0;
    std::vector<E> back;
    std::string err;
    ASSERT_TRUE(decode_input_line(line, frame, back, err)) << line << ": " << err;
    EXPECT_EQ(back, in().frame_events());
    expect_run_round_trip(path);
    std::filesystem::remove_all(dir);
}

TEST_F(InputTest, AFloodOfKeysInOneFrameIsAllSeen) {
    std::vector<E> flood;
    // 20000 distinct names, K0 to K19999, all pressed in one frame. The checks below look at both
    // ends of the run, so dropping either the earliest or the latest events would show.
    for (int i = 0; i < 20000; ++i) flood.push_back(E::key_press(std::string("K").append(std::to_string(i))));
    flood.push_back(E::key_release("k77"));  // names match without case
    frame_with(flood);
    EXPECT_TRUE(in().key("k19999"));
    EXPECT_TRUE(in().key_down("K0"));
    EXPECT_FALSE(in().key("K77"));
    EXPECT_TRUE(in().key_down("K77")) << "a tap inside one frame still counts";
    // An empty frame clears the went-down mark but not the held state.
    frame_with({});
    EXPECT_FALSE(in().key_down("K0"));
    EXPECT_TRUE(in().key("K0"));
}

TEST_F(InputTest, OverlayTogglesOnF1AndRendersOnlyChangedLines) {
    auto& overlay = impl_of(world).system<DebugOverlay>();
    auto& dl = drawn();
    world.log().info("hello from the log");
    // Emptied before a frame so that the screen list holds just what is drawn from here on.
    dl.clear();
    frame_with({}, 1.0f / 60);
    EXPECT_TRUE(dl.screen.empty());
    frame_with({E::key_press("F1")}, 1.0f / 60);
    ASSERT_TRUE(overlay.shown());
    EXPECT_EQ(overlay.renders(), 2u);  // the figures and the one log line
    ASSERT_EQ(dl.screen.size(), 3u);   // panel and two lines
    dl.clear();
    // Letting go of F1 does not toggle the overlay, and it leaves the key up for the second press
    // further down.
    frame_with({E::key_release("F1")}, 1.0f / 60);
    frame_with({}, 1.0f / 60);
    // renders() is a running total, not a count per frame: two more frames with unchanged text add
    // nothing to it.
    EXPECT_EQ(overlay.renders(), 2u);
    world.log().error("something broke");
    frame_with({}, 1.0f / 60);
    // The new log line costs one render; the figures and the earlier log line are reused.
    EXPECT_EQ(overlay.renders(), 3u);
    for (int i = 0; i < 40; ++i) frame_with({}, 1.0f / 60);  // same figures: nothing new
    EXPECT_EQ(overlay.renders(), 3u);
    // Twenty slower frames add one render in total, not one each: the figures settle on a new text
    // and are then reused.
    for (int i = 0; i < 20; ++i) frame_with({}, 1.0f / 30);  // slower frames: new figures
    EXPECT_EQ(overlay.renders(), 4u);
    frame_with({E::key_press("F1")}, 1.0f / 60);
    EXPECT_FALSE(overlay.shown());
    dl.clear();
    frame_with({}, 1.0f / 60);
    EXPECT_TRUE(dl.screen.empty());
}

// Runs the built game with a fixed frame count, seed and scene, so that runs differ just by the
// arguments passed in. Returns the program's exit status.
int run_game(const std::string& args) {
    return run_program("--headless --frames 40 --seed 5 --scene UiReplay --data " + test_data_dir() + " " + args);
}

TEST(InputReplay, ARecordedRunReplaysToTheSameDumps) {
    namespace fs = std::filesystem;
    // The process id in the name keeps test processes running at the same time out of each other's
    // files.
    fs::path dir = fs::temp_directory_path() / ("ek_replay_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    {
        // The enclosing block closes the stream, so the script is fully on disk before the game
        // reads it.
        std::ofstream script(dir / "script.jsonl");
        script << R"({"frame": 3, "events": [{"type": "down", "id": 1, "x": 100, "y": 950}]})" << "\n"
               << R"({"frame": 5, "events": [{"type": "key_down", "key": "J"}, {"type": "down", "id": 2, "x": 1800, "y": 950}]})" << "\n"
               << R"({"frame": 9, "events": [{"type": "up", "id": 1, "x": 600, "y": 500}, {"type": "key_up", "key": "J"}]})" << "\n"
               << R"({"frame": 12, "events": [{"type": "up", "id": 2, "x": 1800, "y": 950}]})" << "\n";
    }
    // Plays the given input and writes the settings, recording, events and state under the run's
    // own name. Separate settings files keep one run from affecting the next.
    auto run = [&](const std::string& name, const fs::path& input) {
        std::string p = (dir / name).string();
        return run_game("--settings " + p + ".settings.json --input " + input.string() + " --record " + p +
                        ".rec --dump-events " + p + ".events --dump-state " + p + ".state");
    };
    ASSERT_EQ(run("first", dir / "script.jsonl"), 0);
    // The second run is fed the first run's recording, not the script, so the comparisons below
    // cover writing a recording as well as reading it.
    ASSERT_EQ(run("second", dir / "first.rec"), 0);

    std::string events = slurp(dir / "first.events");
    std::vector<std::string> buttons;
    std::istringstream lines(events);
    for (std::string line; std::getline(lines, line);) {
        auto j = nlohmann::json::parse(line);
        // Keeps just the button events, as "frame name.kind", from a dump with one JSON object to
        // a line.
        if (j["event"] == "button")
            buttons.push_back(std::to_string(j["frame"].get<int>()) + " " + j["name"].get<std::string>() + "." +
                              j["kind"].get<std::string>());
    }
    // Left lets go off the button (no click); Attack is held by key and finger at once.
    EXPECT_EQ(buttons, (std::vector<std::string>{"3 Left.press", "5 Attack.press", "5 Attack.press", "9 Left.release",
                                                 "9 Attack.release", "9 Attack.click", "12 Attack.release",
                                                 "12 Attack.click"}));
    EXPECT_EQ(slurp(dir / "second.events"), events);
    // Recording while replaying must give back the same recording, byte for byte.
    EXPECT_EQ(slurp(dir / "second.rec"), slurp(dir / "first.rec"));
    EXPECT_EQ(slurp(dir / "second.state"), slurp(dir / "first.state"));
    // Two empty dumps would compare equal above, so this makes sure there was something to
    // compare.
    EXPECT_FALSE(slurp(dir / "first.state").empty());
    expect_run_round_trip((dir / "first.rec").string());

    // A bad recording stops the run before it starts.
    { std::ofstream(dir / "bad.jsonl") << R"({"frame": 1, "events": [{"type": "fly"}]})" << "\n"; }
    // Status 2 is the refusal of the input, as against 0 for a run that finished.
    EXPECT_EQ(run("bad", dir / "bad.jsonl"), 2);
    fs::remove_all(dir);
}

// A recording made from a scene of its own, with settings of its own, replays from them
// when the command line names neither; a --scene that differs is said in a line.
TEST(InputReplay, ARecordingReplaysFromTheSceneAndTheSettingsItBeganWith) {
    const std::string dir = temp_dir("ek_replay_head");
    ASSERT_FALSE(dir.empty());
    // Holds no seed, scene or setting: the recording run adds them, and the replay has to take
    // them from the recording.
    const std::string base = "--headless --frames 40 --data " + test_data_dir() + " ";
    ASSERT_EQ(run_program(base + "--seed 5 --scene UiReplay --set Volume=37 --record " + dir + "/r.jsonl --dump-state " +
                          dir + "/recorded.state"),
              0);
    ASSERT_EQ(run_program(base + "--input " + dir + "/r.jsonl --dump-state " + dir + "/replayed.state"), 0);
    const std::string recorded = slurp(dir + "/recorded.state");
    // Shows that the setting reached the dump; without this, two dumps that both lacked it would
    // still match.
    EXPECT_NE(recorded.find("\"Volume\": 37"), std::string::npos) << recorded;
    EXPECT_EQ(slurp(dir + "/replayed.state"), recorded);

    std::string said;
    // A differing scene is reported but is no error: the run still ends with status 0.
    ASSERT_EQ(run_program_said(base + "--input " + dir + "/r.jsonl --scene First", said), 0);
    EXPECT_NE(said.find("emberkeep: --input: recorded from the scene UiReplay, replayed from First as "
                                       "--scene says"),
              std::string::npos);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ek::test
