// A recording made across a save of a data file carries the save, and its replay loads the
// file before the same frame: with the same files it ends as the recorded run did, and
// with other data it says so in one line.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/app/runner.h"
#include "engine/app/state_dump.h"
#include "engine/data/data_hash.h"
#include "engine/input/input_system.h"
#include "platform/input.h"
#include "support/data_copy.h"

namespace ek::test {
namespace {

constexpr int kSavedBefore = 41;  // the save comes between frames 40 and 41
constexpr int kRecordedFrames = 150;

class ReloadReplayTest : public DataCopyTest {
protected:
    ReloadReplayTest() {
        original_ = read("scenes/Wave.json");
        // The door nearer and faster soldiers: the rest of the run goes otherwise.
        saved_ = original_;
        saved_.replace(saved_.find("\"position\": [7.6, 0]"), 20, "\"position\": [5.5, 0]");
        saved_.replace(saved_.find("\"speed\": 2.5"), 12, "\"speed\": 4.5");
        recording_ = dir_ + "/run.jsonl";
    }
    // The knight walks right and swings now and then: a run the soldiers' speed changes.
    static FrameDriver hands() {
        return [](World& w) {
            const std::uint64_t f = w.frame_count() + 1;
            if (f == 5) input(w).inject(InputEvent::key_press("Right"));
            if (f == 60) input(w).inject(InputEvent::key_release("Right"));
            if (f % 20 == 0) input(w).inject(InputEvent::key_press("J"));
            if (f % 20 == 1) input(w).inject(InputEvent::key_release("J"));
            return true;
        };
    }
    // A world as the program makes one, on the test's data folder.
    std::unique_ptr<World> fresh_world() {
        Statics::all().reset();
        auto w = std::make_unique<World>();
        w->set_data_dir(data_);
        impl_of(*w).font_file = host_font();
        w->log().set_echo(false);
        w->random().seed(3);
        return w;
    }
    // The recorded run: the save between frames 40 and 41, as the folder watch hands it on.
    nlohmann::json record() {
        std::unique_ptr<World> w = fresh_world();
        InputSystem& input = impl_of(*w).system<InputSystem>();
        RunHead head;
        head.seed = 3;
        head.dt = cfg_.dt;
        EXPECT_TRUE(input.start_recording(recording_, head, false));
        EXPECT_TRUE(w->load_scene_now("Wave"));
        FrameLoop loop(*w, cfg_, nullptr, hands());
        for (int f = 1; f <= kRecordedFrames; ++f) {
            if (f == kSavedBefore) {
                write("scenes/Wave.json", saved_);
                reload_saved_file(*w, "scenes/Wave.json");
            }
            EXPECT_TRUE(loop.step());
        }
        EXPECT_TRUE(input.finish_recording(loop.frames_run()));
        nlohmann::json end = state_dump(*w);
        write("scenes/Wave.json", original_);
        return end;
    }
    // The recording replayed; `at_save` is what the level maker's file holds from the save on.
    nlohmann::json replay(const std::string& at_start, const std::string& at_save, std::string& log) {
        write("scenes/Wave.json", at_start);
        std::unique_ptr<World> w = fresh_world();
        InputSystem& input = impl_of(*w).system<InputSystem>();
        std::string error;
        EXPECT_TRUE(input.load_replay(recording_, error)) << error;
        EXPECT_TRUE(w->load_scene_now("Wave"));
        RunConfig cfg = cfg_;
        cfg.frames.reset();  // to the recording's end
        FrameLoop loop(*w, cfg, nullptr);
        while (true) {
            if (loop.frames_run() + 1 == kSavedBefore) write("scenes/Wave.json", at_save);
            if (!loop.step()) break;
        }
        EXPECT_EQ(loop.frames_run(), static_cast<std::uint64_t>(kRecordedFrames));
        for (const LogLine& l : w->log().recent())
            if (l.level == LogLevel::error) log += l.text + "\n";
        return state_dump(*w);
    }
    RunConfig cfg_ = [] {
        RunConfig c;
        c.headless = true;
        c.frames = kRecordedFrames;
        return c;
    }();
    std::string original_, saved_, recording_;
};

TEST_F(ReloadReplayTest, TheReplayOfTheSameFilesReloadsAtTheSameFrameAndEndsTheSame) {
    const nlohmann::json recorded = record();
    EXPECT_NE(slurp(recording_).find(R"("reloads":[{"file":"scenes/Wave.json","hash":")" + text_hash(saved_) + "\"}]"),
              std::string::npos);
    std::string log;
    const nlohmann::json replayed = replay(original_, saved_, log);
    EXPECT_EQ(log, "");
    EXPECT_EQ(replayed, recorded);
}

TEST_F(ReloadReplayTest, AReplayOfOtherDataSaysSoInOneLine) {
    const nlohmann::json recorded = record();
    struct Other {
        const char* what;
        std::string at_start, at_save;
        const char* said;
        bool ends_otherwise;  // a scene built anew at the save may end as the recorded run did
    };
    const Other others[] = {
        {"the save not made", original_, original_, "scenes/Wave.json before frame 41 is not what the recorded run loaded",
         true},
        {"the save there from the start", saved_, saved_, "is not the one the recorded run began with", false},
    };
    for (const Other& o : others) {
        SCOPED_TRACE(o.what);
        std::string log;
        const nlohmann::json replayed = replay(o.at_start, o.at_save, log);
        EXPECT_NE(log.find(o.said), std::string::npos) << log;
        EXPECT_NE(log.find("the replay may go otherwise than the recorded run"), std::string::npos);
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        if (o.ends_otherwise) {
            EXPECT_NE(replayed, recorded);
        }
    }
}

}  // namespace
}  // namespace ek::test
