// The keyboard character of the practice yard and its animation switch.
#include <gtest/gtest.h>

#include "platform/animator.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "player/animation_switch.h"
#include "player/player_controller.h"
#include "support/game_fixture.h"

namespace ek::test {
namespace {

constexpr float kKeyboardDt = 1.0f / 60.0f;
const char* const kSix[] = {"idle", "attack", "death", "jump", "run", "walk"};

class KeyboardTest : public GameTest {
protected:
    KeyboardTest() {
        EXPECT_TRUE(load("Practice"));
        frames(1, kKeyboardDt);
    }
    Object& squire() { return at("Squire"); }
    PlayerController& pc() { return squire().get<PlayerController>(); }
    AnimController& anim() { return squire().get<AnimController>(); }
    std::vector<std::string> set_bools() {
        std::vector<std::string> on;
        for (const char* n : kSix)
            if (anim().get_bool(n)) on.push_back(n);
        return on;
    }
    void key(const char* k, bool down) {
        input(world).inject(down ? InputEvent::key_press(k) : InputEvent::key_release(k));
    }
    void click() {
        input(world).inject(InputEvent::down(0, 900, 500));
        input(world).inject(InputEvent::up(0, 900, 500));
    }
};

using Names = std::vector<std::string>;

TEST_F(KeyboardTest, TheAxisMovesAtFullSpeedRightAndHalfLeft) {
    struct Case {
        const char* key;
        int frames;  // held this long: the axis eases in at 3 a second
        float vx, scale;
        const char* anim;
    };
    const Case cases[] = {{"D", 30, 5, 0.4f, "run"}, {"A", 60, -2.5f, -0.4f, "walk"}, {"D", 10, 2.5f, 0.4f, "run"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.frames));
        key(c.key, true);
        frames(c.frames, kKeyboardDt);
        EXPECT_NEAR(squire().get<Body>().velocity().x, c.vx, 1e-3);
        EXPECT_FLOAT_EQ(squire().local_scale().x, c.scale);
        EXPECT_EQ(set_bools(), Names{c.anim});
        key(c.key, false);
        frames(60, kKeyboardDt);
    }
}

TEST_F(KeyboardTest, PhasesEndWhenTheirTimersExceedTheirDurations) {
    pc().DeathTimer = 14.9f;
    pc().DeathTime = 14.9f + 2 * kKeyboardDt;  // reached exactly after two frames: not yet dead
    frames(2, kKeyboardDt);
    EXPECT_FALSE(pc().isDead);
    frames(1, kKeyboardDt);
    EXPECT_TRUE(pc().isDead);
    // Dead: the axis still moves and turns it; "death" alone is set after every step.
    key("A", true);
    frames(40, kKeyboardDt);
    EXPECT_LT(squire().get<Body>().velocity().x, 0);
    EXPECT_FLOAT_EQ(squire().local_scale().x, -0.4f);
    EXPECT_EQ(set_bools(), Names{"death"});
    click();  // no attack when dead
    frames(1, kKeyboardDt);
    EXPECT_FALSE(pc().isAttacking);
}

TEST_F(KeyboardTest, AJumpBlocksAttacksAndASecondJumpUntilItsPhasesEnd) {
    key("Space", true);
    frames(1, kKeyboardDt);
    key("Space", false);
    EXPECT_TRUE(pc().isJumping);
    EXPECT_TRUE(pc().jumpAnimation);
    EXPECT_GT(squire().get<Body>().velocity().y, 0);  // an impulse in the frame of the press
    click();  // during the animation phase: no attack
    frames(1, kKeyboardDt);
    EXPECT_FALSE(pc().isAttacking);
    key("Space", true);  // during the impulse phase: ignored
    frames(1, kKeyboardDt);
    key("Space", false);
    EXPECT_NEAR(pc().jumpTimer, 3 * kKeyboardDt, 1e-5);  // not started again (it would read one frame)
    frames(static_cast<int>(0.6f / kKeyboardDt), kKeyboardDt);
    EXPECT_FALSE(pc().isJumping);
    EXPECT_TRUE(pc().jumpAnimation);  // 0.7 s lasts longer than 0.5
    frames(static_cast<int>(0.2f / kKeyboardDt), kKeyboardDt);
    EXPECT_FALSE(pc().jumpAnimation);
}

TEST_F(KeyboardTest, IdleComesBackAfterAnAttackEvenWhenRunFollows) {
    AnimationSwitch& sw = squire().get<AnimationSwitch>();
    pc().set_enabled(false);  // the switch alone
    sw.AnimateAttack();
    frames(2, kKeyboardDt);
    sw.AnimateRun();
    EXPECT_EQ(set_bools(), Names{"run"});
    frames(static_cast<int>(0.1f / kKeyboardDt) + 1, kKeyboardDt);
    EXPECT_EQ(set_bools(), (Names{"idle", "run"}));
    // An attack holds its phase while the timer equals the duration.
    pc().set_enabled(true);
    pc().isAttacking = true;
    pc().attackTimer = pc().attackDuration - kKeyboardDt;
    frames(1, kKeyboardDt);
    EXPECT_TRUE(pc().isAttacking);
    frames(1, kKeyboardDt);
    EXPECT_FALSE(pc().isAttacking);
}

}  // namespace
}  // namespace ek::test
