// The whole frame, in one journal: every kind of callback in the order the loop promises.
#include <gtest/gtest.h>

#include "engine/core/probe.h"
#include "platform/input.h"
#include "support/world_fixture.h"

namespace ek::test {
namespace {

// Writes every callback it gets into the shared journal as "a.<what>".
class Journal : public Behaviour {
    EK_TYPE(Journal) {
        d.method(EK_MEMBER(Press)).method(EK_MEMBER(Click)).method(EK_MEMBER(Anim)).method(EK_MEMBER(Later));
    }
    void on_create() override { note("create"); }
    void on_enable() override { note("enable"); }
    void on_disable() override { note("disable"); }
    void on_destroy() override { note("destroy"); }
    void on_start() override {
        note("start");
        start_routine(Tick());
        call_later(&Journal::Later, 0);
    }
    void on_fixed_step() override { note("fixed"); }
    void on_trigger(Collider&) override { note("trigger"); }
    void on_frame() override {
        note("frame");
        if (world().frame_count() == 2) {
            world().destroy(object());
            world().load_scene("Second");
            note("frame-end");  // the step runs to its end
        }
    }
    void on_late_step() override { note("late"); }
    void Press() { note("press"); }
    void Click() { note("click"); }
    void Anim() { note("anim"); }
    void Later() { note("later"); }

private:
    Routine Tick() {
        for (;;) {
            note("routine");
            co_await next_frame();
        }
    }
    static void note(const char* what) { journal().push_back(std::string("a.") + what); }
};

using Lines = std::vector<std::string>;

TEST(FrameOrderTest, OneJournalOfEveryCallbackInTheLoopsOrder) {
    register_all_types();
    register_probe();
    static bool once = (Registry::types().add<Journal>(), true);
    (void)once;
    World world;
    world.set_data_dir(test_data_dir());
    world.log().set_echo(false);
    journal().clear();

    ASSERT_TRUE(world.load_scene_now("FrameOrder"));
    EXPECT_EQ(std::exchange(journal(), {}), (Lines{"a.create", "a.enable"}));

    // One fixed step a frame: 0.02 s frames.
    world.step_frame(0.02f);
    EXPECT_EQ(std::exchange(journal(), {}),
              (Lines{"a.start", "a.routine",  // first-frame set-up; a routine's first step runs inside it
                     "a.fixed", "a.trigger",  // fixed steps, then the step's trigger contacts
                     "a.frame",               // per-frame steps
                     "a.anim",                // the animation phase (its event at 0 s)
                     "a.late"}));             // late steps

    input(world).inject(InputEvent::down(0, 50, 50));
    input(world).inject(InputEvent::up(0, 50, 50));
    world.step_frame(0.02f);
    EXPECT_EQ(std::exchange(journal(), {}),
              (Lines{"a.press", "a.click",           // input and the buttons' bound calls
                     "a.fixed",                      // (the trigger began once: no second call)
                     "a.frame", "a.frame-end",       // destruction and loads wait for the frame's end
                     "a.routine", "a.later",         // routines and delayed calls, in start order
                     "a.late",                       //
                     "a.disable", "a.destroy",       // end of frame: destruction, then the load
                     "two.create", "two.enable"}));
    EXPECT_EQ(world.scene_name(), "Second");
    EXPECT_EQ(world.log().count_containing(""), 0u) << world.log().recent().back().text;
}

}  // namespace
}  // namespace ek::test
