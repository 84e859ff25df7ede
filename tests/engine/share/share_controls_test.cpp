// Sharing from the game and the controls of a watched run: the win menu's button sends the
// run so far; a watched world sends nothing; a watched run's buttons and keys set its
// speed, pause it and ask for a race.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/input/input_system.h"
#include "engine/render/draw_list.h"
#include "engine/share/run_link.h"
#include "engine/share/run_overlay.h"
#include "engine/share/share_system.h"
#include "platform/ui.h"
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
    tap("Race");
    EXPECT_EQ(o.take_ask(), RunOverlay::Ask::race);
    EXPECT_EQ(o.take_ask(), RunOverlay::Ask::none);
    // At the run's end: watch it again, with a key.
    o.set_over(true);
    EXPECT_TRUE(o.take(E::key_press("Return")));
    EXPECT_EQ(o.take_ask(), RunOverlay::Ask::watch_again);
}

// A link that cannot be played says why in a panel that holds every line of it, and its
// buttons their labels, on the desktop's windows and on phones, where the pixel font's
// whole pixels draw text up to a tenth wider than asked.
TEST_F(ShareControls, TheFaultPanelHoldsItsTextOnEveryScreen) {
    DrawList& dl = drawn();
    RunOverlay& o = impl_of(world).system<RunOverlay>();
    o.fault("This run is from another build",
            "This run was played on another build of the game (4c0f874a34b1; this is 5403742124cd), where it "
            "would not play the same.",
            true);
    ASSERT_EQ(o.buttons().size(), 2u);
    for (float lines : {720.0f, 900.0f, 1080.0f, 1170.0f, 1290.0f, 2160.0f}) {
        SCOPED_TRACE(lines);
        dl.viewport.scale = lines / DrawList::canvas_height;
        frames(1);
        const ScreenBox panel{260, 200, 1400, 660};
        auto within = [](const ScreenQuad& q, const ScreenBox& b) {
            return q.x >= b.x && q.y >= b.y && q.x + q.w <= b.x + b.w && q.y + q.h <= b.y + b.h;
        };
        ASSERT_GT(dl.screen.size(), 8u);
        for (std::size_t i = 1; i < dl.screen.size(); ++i) {  // the first is the veil over the game
            const ScreenQuad& q = dl.screen[i];
            EXPECT_TRUE(within(q, panel)) << "quad " << i << " at " << q.x << " wide " << q.w;
            for (const RunOverlay::Button& b : o.buttons()) {
                const bool on_it = b.box.contains(q.x + q.w / 2, q.y + q.h / 2);
                EXPECT_TRUE(!on_it || within(q, b.box)) << b.label << ": " << q.w << " wide";
            }
        }
    }
}

// The ghost's score stands right under the player's, with the HUD: a panel over the HUD
// hides it as it hides the score, rather than have it written across the panel's title, and
// it goes when the player's knight has fallen.
TEST_F(ShareControls, ARacesGhostScoreIsHiddenByThePanelsOverTheHud) {
    struct Case {
        const char* what;
        const char* hide;  // shown over the level, or the knight gone ("": none)
        bool drawn, hidden;
    };
    const Case cases[] = {{"in play", "", true, false},
                          {"under a panel", "Hud/DeathPanel", true, true},
                          {"the knight fallen", "Knight", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(load("Wave"));
        const DrawList& dl = drawn();
        impl_of(world).system<RunOverlay>().race([] { return 7; }, [] { return false; }, [] { return false; });
        if (*c.hide) at(c.hide).set_active(std::string(c.hide) != "Knight");
        // A panel at the top, where the ghost's score stands (the death panel stood there once).
        at("Hud/DeathPanel").get<UiRect>().position = {300, 40};
        frames(2);
        // The ghost's score is the line of text under the player's, at the top right.
        const auto& quads = dl.screen;
        const auto label = std::find_if(quads.begin(), quads.end(), [](const ScreenQuad& q) {
            return q.texture != 0 && q.y > 104 && q.y + q.h < 160 && q.x > 1220 && q.x + q.w < 1740;
        });
        ASSERT_EQ(label != quads.end(), c.drawn);
        if (!c.drawn) continue;
        const UiRect::Box score = at("Hud/Score").get<UiRect>().compute_box();  // right-aligned
        EXPECT_NEAR(label->x + label->w, score.x + score.w, 1) << "right under the score";
        const float x = label->x + 4, y = label->y + label->h / 2;
        const bool covered = std::any_of(label + 1, quads.end(), [&](const ScreenQuad& q) {
            return q.tint.a > 0.9f && x >= q.x && x < q.x + q.w && y >= q.y && y < q.y + q.h;
        });
        EXPECT_EQ(covered, c.hidden);
    }
}

}  // namespace
}  // namespace ek::test
