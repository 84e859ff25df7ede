// The screen's notch and rounded corners: the HUD's buttons move inside the safe area,
// each by the inset of its own edges, and the rest of the canvas is untouched.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/ui/ui_system.h"
#include "platform/ui.h"
#include "support/game_fixture.h"

namespace ek::test {
namespace {

class SafeAreaTest : public GameTest {
protected:
    UiRect::Box box(const char* path) { return at(path).get<UiRect>().box(); }
    void inset(SafeInsets i) {
        ui_system(world).set_safe_insets(i);
        frames(1);
    }
};

TEST_F(SafeAreaTest, TheHudsButtonsSitInsideTheInsets) {
    ASSERT_TRUE(load("Wave"));
    frames(1);
    const char* buttons[] = {"Hud/Touch/Left", "Hud/Touch/Right", "Hud/Touch/Attack", "Hud/Touch/Guard", "Hud/PauseButton"};
    std::vector<UiRect::Box> before;
    for (const char* b : buttons) before.push_back(box(b));
    // A phone on its side, 844 x 390 page pixels at 3x: its bars are wider than the notch,
    // so only the home bar's 21 page pixels (58 canvas pixels) reach the canvas; and one
    // whose notch reaches 40 canvas pixels in from the left.
    const SafeInsets insets[] = {{0, 0, 0, 58.2f}, {40, 10, 0, 58.2f}};
    for (const SafeInsets& in : insets) {
        SCOPED_TRACE(in.left);
        inset(in);
        for (std::size_t i = 0; i < std::size(buttons); ++i) {
            SCOPED_TRACE(buttons[i]);
            const UiRect::Box b = box(buttons[i]), was = before[i];
            EXPECT_GE(b.x, in.left);
            EXPECT_GE(b.y, in.top);
            EXPECT_LE(b.x + b.w, 1920 - in.right);
            EXPECT_LE(b.y + b.h, 1080 - in.bottom);
            // Anchored to a corner: moved by that corner's insets, at the same size.
            const bool right = was.x > 960, bottom = was.y > 540;
            EXPECT_FLOAT_EQ(b.x, was.x + (right ? -in.right : in.left));
            EXPECT_FLOAT_EQ(b.y, was.y + (bottom ? -in.bottom : in.top));
            EXPECT_FLOAT_EQ(b.w, was.w);
        }
        // What a test computes without a frame sees the same place.
        EXPECT_FLOAT_EQ(at("Hud/Touch/Left").get<UiRect>().compute_box().y, box("Hud/Touch/Left").y);
    }
    inset({});
    for (std::size_t i = 0; i < std::size(buttons); ++i) EXPECT_FLOAT_EQ(box(buttons[i]).y, before[i].y);
}

TEST_F(SafeAreaTest, InsetsThatAreNotNumbersOrTooLargeKeepSomeRoom) {
    ASSERT_TRUE(load("Wave"));
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    inset({nan, -5, inf, 5000});
    const SafeInsets& kept = ui_system(world).safe_insets();
    EXPECT_EQ(kept, (SafeInsets{0, 0, 960, 540}));
    const UiRect::Box hud = box("Hud");
    EXPECT_FLOAT_EQ(hud.x, 0);
    EXPECT_FLOAT_EQ(hud.w, 960);
    EXPECT_FLOAT_EQ(hud.h, 540);
}

}  // namespace
}  // namespace ek::test
