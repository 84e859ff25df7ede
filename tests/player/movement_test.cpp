// Walking on the touch buttons.
#include <gtest/gtest.h>

#include "platform/animator.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "player/movement.h"
#include "flow/pause_menu.h"
#include "support/game_fixture.h"

namespace ek::test {
namespace {

// Drives the knight's walking in the "Training" scene and checks what comes out on its body,
// sprite, animator and attack point. Presses reach Movement by direct handler calls, by injected
// keys or by a finger on the screen. Velocity is read only after further frames have run, since
// handlers record a press and later steps apply it, while the attack point moves within the
// handler call itself. The accessors look the knight up by path on each call, so they stay valid
// after a test loads the scene again.
class MovementTest : public GameTest {
protected:
    MovementTest() {
        EXPECT_TRUE(load("Training"));
        frames(1);
    }
    Movement& move() { return at("Knight").get<Movement>(); }
    float vx() { return at("Knight").get<Body>().velocity().x; }
    bool faces_left() { return at("Knight").get<Sprite>().flip_x; }
    bool running() { return at("Knight").get<AnimController>().get_bool("Run"); }
    Object& point() { return at("Knight/AttackPoint"); }
};

TEST_F(MovementTest, ButtonsChooseTheVelocityAndTheFacing) {
    using Step = void (Movement::*)();
    struct Case {
        const char* what;
        std::vector<Step> presses;
        float vx;
        bool faces_left, running;
    };
    // Velocity follows the buttons still held, while facing and "Run" follow the events. With
    // right held and left tapped, vx returns to 5, yet the sprite still faces left and "Run" is
    // false, because the release of left cleared it.
    const Case cases[] = {
        {"nothing held", {}, 0, false, false},
        {"right", {&Movement::PointerDownRight}, 5, false, true},
        {"both: left wins, facing the last press", {&Movement::PointerDownLeft, &Movement::PointerDownRight}, -5,
         false, true},
        {"right held, left pressed and released",
         {&Movement::PointerDownRight, &Movement::PointerDownLeft, &Movement::PointerUpLeft}, 5, true, false},
        {"left released while right is held",
         {&Movement::PointerDownLeft, &Movement::PointerDownRight, &Movement::PointerUpLeft}, 5, false, false},
        {"left then released", {&Movement::PointerDownLeft, &Movement::PointerUpLeft}, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh scene for each case, as held buttons and facing would otherwise carry over from
        // the one before.
        ASSERT_TRUE(load("Training"));
        frames(1);
        for (Step s : c.presses) (move().*s)();
        frames(3);  // a per-frame step chooses, the next fixed steps apply
        EXPECT_FLOAT_EQ(vx(), c.vx);
        EXPECT_EQ(faces_left(), c.faces_left);
        EXPECT_EQ(running(), c.running);
    }
}

// Nothing in a level sets the ground flag (the 2-D physics raises no 3-D collision), so
// every fixed step writes "Fall" false.
TEST_F(MovementTest, EveryFixedStepSetsFallFalse) {
    AnimController& anim = at("Knight").get<AnimController>();
    // Set to true first, so that a false afterwards can only come from the step.
    anim.set_bool("Fall", true);
    frames(1, World::fixed_delta);
    EXPECT_FALSE(anim.get_bool("Fall"));
}

TEST_F(MovementTest, TheVerticalVelocityIsLeftToThePhysics) {
    // High enough to be still falling after ten frames; a walk that wrote y as well would cancel
    // the fall.
    at("Knight").set_position({0, 6});
    move().PointerDownRight();
    frames(10);
    EXPECT_FLOAT_EQ(vx(), 5);
    EXPECT_LT(at("Knight").get<Body>().velocity().y, -1);  // falling
    move().PointerUpRight();
    frames(3);  // a per-frame step chooses, the next fixed step applies
    EXPECT_FLOAT_EQ(vx(), 0);
}

TEST_F(MovementTest, TheAttackPointIsMirroredToTheFacedSide) {
    point().set_local_position({0.6f, 1.0f, 0.25f});
    move().PointerDownLeft();
    EXPECT_EQ(point().local_position(), Vec3(-0.6f, 1.0f, 0.25f));
    move().PointerDownRight();
    EXPECT_EQ(point().local_position(), Vec3(0.6f, 1.0f, 0.25f));
    // The point starts on the left while the knight already faces right, so the press must set the
    // sign of x from the side and not merely flip it on a turn.
    point().set_local_position({-0.6f, -1.0f, 0});
    move().PointerDownRight();
    EXPECT_EQ(point().local_position(), Vec3(0.6f, 1.0f, 0));  // y made non-negative: nothing flips y
}

TEST_F(MovementTest, TheTouchButtonsDriveIt) {
    input(world).inject(InputEvent::key_press("Left"));
    frames(3);
    EXPECT_FLOAT_EQ(vx(), -5);
    input(world).inject(InputEvent::key_release("Left"));
    frames(3);
    EXPECT_FLOAT_EQ(vx(), 0);
    EXPECT_TRUE(faces_left());
}

TEST_F(MovementTest, AFingerLiftedWhileTheButtonsAreHiddenStillStopsTheKnight) {
    input(world).inject(InputEvent::down(1, 424, 920));  // on the right button
    frames(3);
    EXPECT_FLOAT_EQ(vx(), 5);
    at("Hud").get<PauseMenu>().Pause();  // hides the touch controls under the finger
    frames(1);
    // The finger lifts while its button is hidden; if that release were lost, right would count as
    // held and vx would still be 5 after resuming.
    input(world).inject(InputEvent::up(1, 424, 920));
    frames(1);
    at("Hud").get<PauseMenu>().resume();
    frames(3);
    EXPECT_FLOAT_EQ(vx(), 0);
    EXPECT_FALSE(running());
}

}  // namespace
}  // namespace ek::test
