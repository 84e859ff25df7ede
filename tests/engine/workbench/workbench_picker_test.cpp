// Picking and moving in the game's picture through pointer events as a recording holds
// them (canvas pixels of 1920 x 1080), on the wave level: the camera at (0, 2) shows 96
// canvas pixels a unit, so the knight's feet at (-2, 0) stand at (768, 732).
#include <gtest/gtest.h>

#include <sstream>

#include "engine/input/replay_reader.h"
#include "engine/workbench/picker.h"
#include "engine/workbench/workbench_model.h"
#include "platform/ui.h"
#include "support/game_fixture.h"

namespace ek::test {
namespace {

class WorkbenchPicker : public GameTest {
protected:
    WorkbenchPicker() {
        EXPECT_TRUE(load("Wave"));
        frames(1);
    }
    // Plays the lines of a recording into the picker, a frame of the game for each.
    void play(const std::string& lines) {
        std::istringstream in(lines);
        std::string line;
        std::uint64_t now = 0;
        while (std::getline(in, line)) {
            std::uint64_t frame = 0;
            std::vector<InputEvent> events;
            std::string error;
            ASSERT_TRUE(decode_input_line(line, frame, events, error)) << error;
            for (; now < frame; ++now) frames(1);
            for (const InputEvent& e : events) EXPECT_TRUE(picker.pointer(e));
        }
    }
    static std::string click(int frame, float x, float y) {
        const std::string at = ", \"x\": " + std::to_string(x) + ", \"y\": " + std::to_string(y) + "}]}\n";
        return "{\"frame\": " + std::to_string(frame) + ", \"events\": [{\"type\": \"down\", \"id\": 0" + at +
               "{\"frame\": " + std::to_string(frame + 1) + ", \"events\": [{\"type\": \"up\", \"id\": 0" + at;
    }
    WorkbenchModel model{world};
    Picker picker{impl_of(world), model};
};

TEST_F(WorkbenchPicker, AClickPicksTheTopmostAndAClickAgainTheOneBeneath) {
    const std::vector<std::string> under = picker.under({768, 650});
    ASSERT_GE(under.size(), 3u);
    EXPECT_EQ(under[0], "Knight");
    EXPECT_EQ(under[1], "Trees");  // the nearest of the backdrop's layers
    play(click(1, 768, 650));
    EXPECT_EQ(model.selected(), "Knight");
    play(click(1, 770, 652));  // again, where the last click was
    EXPECT_EQ(model.selected(), "Trees");
    play(click(1, 768, 650) + click(4, 768, 650));
    EXPECT_EQ(model.selected(), under[3]);
    play(click(1, 200, 150));  // somewhere else: the topmost there
    EXPECT_EQ(model.selected(), picker.under({200, 150}).front());
}

TEST_F(WorkbenchPicker, FindsWidgetsFirstThenObjectsThatDrawNothingThenInactiveOnes) {
    const Vec2 attack = [&] {
        const UiRect::Box b = at("Hud/Touch/Attack").get<UiRect>().box();
        return Vec2{b.x + b.w / 2, b.y + b.h / 2};
    }();
    EXPECT_EQ(picker.under(attack).front(), "Hud/Touch/Attack");
    // The knight's attack point draws nothing: it is found at its place, a mark there.
    EXPECT_EQ(picker.under({960 + -1.1f * 96, 540 - (1 - 2) * 96.0f}).front(), "Knight/AttackPoint");
    // The exit door is shut away until the last wave: it is there beneath what is shown.
    const std::vector<std::string> at_door = picker.under({960 + 7.6f * 96, 680});
    ASSERT_FALSE(at_door.empty());
    EXPECT_NE(at_door.front(), "ExitDoor");
    EXPECT_NE(std::find(at_door.begin(), at_door.end(), "ExitDoor"), at_door.end());
}

// The boss level's veil covers the screen, wholly clear until the Warden falls: a click on
// the Warden picks him, and the veil is there beneath everything.
TEST_F(WorkbenchPicker, AClearVeilOverTheScreenIsFoundBeneathWhatIsShown) {
    ASSERT_TRUE(load("Boss"));
    frames(1);
    const Vec2 warden{960 + (18 - 14) * 96.0f, 540 - (1 - 2) * 96.0f};  // the camera at (14, 2)
    std::vector<std::string> under = picker.under(warden);
    ASSERT_FALSE(under.empty());
    EXPECT_EQ(under.front(), "Boss");
    EXPECT_EQ(under.back(), "Fade");
    at("Fade").get<UiImage>().color.a = 0.5f;  // fading: it shows, over all
    EXPECT_EQ(picker.under(warden).front(), "Fade");
}

TEST_F(WorkbenchPicker, ADragMovesWhatIsPickedByWholeArtPixelsAsOneEdit) {
    // Down on the knight, 100 canvas pixels right and 30 up in four moves, then up.
    play(R"({"frame": 1, "events": [{"type": "down", "id": 0, "x": 768, "y": 650}]}
{"frame": 2, "events": [{"type": "move", "id": 0, "x": 790, "y": 643}]}
{"frame": 3, "events": [{"type": "move", "id": 0, "x": 820, "y": 635}]}
{"frame": 4, "events": [{"type": "move", "id": 0, "x": 850, "y": 628}]}
{"frame": 5, "events": [{"type": "move", "id": 0, "x": 868, "y": 620}]}
{"frame": 6, "events": [{"type": "up", "id": 0, "x": 868, "y": 620}]})");
    EXPECT_EQ(model.selected(), "Knight");
    const Vec3 p = at("Knight").local_position();
    EXPECT_EQ(p.x, -15 / 16.0f);  // -2 + 100 / 96 is -15.3 sixteenths of a unit
    EXPECT_EQ(p.y, 5 / 16.0f);    // 30 / 96
    EXPECT_EQ(model.undo(), "");    // the whole drag, at once
    EXPECT_EQ(at("Knight").local_position(), (Vec3{-2, 0, 0}));
    EXPECT_FALSE(model.can_undo());

    // A widget of the screen moves by whole canvas pixels.
    const UiRect& attack = at("Hud/Touch/Attack").get<UiRect>();
    const Vec2 was = attack.position;
    const UiRect::Box b = attack.box();
    const float x = b.x + b.w / 2, y = b.y + b.h / 2;
    play("{\"frame\": 1, \"events\": [{\"type\": \"down\", \"id\": 0, \"x\": " + std::to_string(x) + ", \"y\": " +
         std::to_string(y) + "}]}\n{\"frame\": 2, \"events\": [{\"type\": \"move\", \"id\": 0, \"x\": " +
         std::to_string(x - 40.4f) + ", \"y\": " + std::to_string(y + 0.3f) + "}]}\n{\"frame\": 3, \"events\": [{\"type\": \"up\", \"id\": 0, \"x\": " +
         std::to_string(x - 40.4f) + ", \"y\": " + std::to_string(y + 0.3f) + "}]}");
    EXPECT_EQ(attack.position, (Vec2{was.x - 40, was.y}));
}

TEST_F(WorkbenchPicker, AClickThatWandersAFewPixelsMovesNothing) {
    play(R"({"frame": 1, "events": [{"type": "down", "id": 0, "x": 768, "y": 650}]}
{"frame": 2, "events": [{"type": "move", "id": 0, "x": 772, "y": 653}]}
{"frame": 3, "events": [{"type": "up", "id": 0, "x": 772, "y": 653}]})");
    EXPECT_EQ(model.selected(), "Knight");
    EXPECT_EQ(at("Knight").local_position(), (Vec3{-2, 0, 0}));
    EXPECT_FALSE(model.can_undo());
}

}  // namespace
}  // namespace ek::test
