// Sharing from the game and the controls of a watched run: the win menu's button sends the
// run so far; a watched world sends nothing; a watched run's buttons and keys set its
// speed, pause it and ask for a race.
#include <gtest/gtest.h>

#include "engine/input/input_system.h"
#include "engine/share/run_link.h"
#include "engine/share/run_overlay.h"
#include "engine/share/share_system.h"
#include "support/game_fixture.h"

namespace ek::test {
namespace {

using E = InputEvent;

class ShareControls : public GameTest {
protected:
    void press(const std::string& key) {
        input(world).inject(E::key_press(key));
        frames(1);
        input(world).inject(E::key_release(key));
        frames(1);
    }
};

TEST_F(ShareControls, TheWinMenusButtonSendsTheRunSoFar) {
    RunRecord head;
    head.build = "0123456789ab";
    head.seed = 7;
    head.scene = "Boss";
    ShareSystem& shares = impl_of(world).system<ShareSystem>();
    shares.keep(head);
    ASSERT_TRUE(load("Boss"));
    frames(3);
    at("WinMenu").set_active(true);
    frames(1);
    EXPECT_EQ(share_state(world), ShareState::ready);
    // A run being watched was played by someone else: its button sends nothing.
    impl_of(world).watched = true;
    press("L");
    EXPECT_EQ(share_state(world), ShareState::ready);
    impl_of(world).watched = false;
    testing::internal::CaptureStdout();
    press("L");  // the button's key
    const std::string printed = testing::internal::GetCapturedStdout();
    // Headless there is no clipboard: the link is printed.
    EXPECT_EQ(share_state(world), ShareState::shared);
    EXPECT_EQ(printed, shares.last_link() + "\n");
    RunRecord sent;
    LinkMode mode;
    std::string error;
    ASSERT_TRUE(read_link(shares.last_link(), sent, mode, error)) << error;
    EXPECT_EQ(sent.last_frame, 8u) << "the frame of the click: the key let go";
    ASSERT_EQ(sent.frames.size(), 4u);
    EXPECT_EQ(sent.frames.back().events, std::vector<E>{E::key_release("L")});
    frames(1);
    EXPECT_EQ(at("WinMenu/Panel/Share/Label").get<UiText>().text, "Shared");
}

TEST_F(ShareControls, AWatchedRunsButtonsAndKeysSetItsPace) {
    RunOverlay& o = impl_of(world).system<RunOverlay>();
    o.watch();
    auto tap = [&](const std::string& label) {
        for (const RunOverlay::Button& b : o.buttons())
            if (b.label == label) {
                const float x = b.box.x + b.box.w / 2, y = b.box.y + b.box.h / 2;
                EXPECT_TRUE(o.take(E::down(1, x, y)));
                EXPECT_TRUE(o.take(E::up(1, x, y)));
                return;
            }
        ADD_FAILURE() << "no button " << label;
    };
    EXPECT_EQ(o.speed(), 1);
    tap("4x");
    EXPECT_EQ(o.speed(), 4);
    tap("Pause");
    EXPECT_TRUE(o.paused());
    tap("2x");  // a speed plays again
    EXPECT_FALSE(o.paused());
    EXPECT_EQ(o.speed(), 2);
    EXPECT_TRUE(o.take(E::key_press("Space")));
    EXPECT_TRUE(o.paused());
    // A press that slides off its button does nothing; every event is the overlay's.
    const RunOverlay::Button& race = o.buttons().back();
    EXPECT_TRUE(o.take(E::down(2, race.box.x + 5, race.box.y + 5)));
    EXPECT_TRUE(o.take(E::up(2, race.box.x - 50, race.box.y + 5)));
    EXPECT_EQ(o.take_ask(), RunOverlay::Ask::none);
    tap("Race this run");
    EXPECT_EQ(o.take_ask(), RunOverlay::Ask::race);
    EXPECT_EQ(o.take_ask(), RunOverlay::Ask::none);
    // At the run's end: watch it again, with a key.
    o.set_over(true);
    EXPECT_TRUE(o.take(E::key_press("Return")));
    EXPECT_EQ(o.take_ask(), RunOverlay::Ask::watch_again);
}

}  // namespace
}  // namespace ek::test
