// The keyboard character of the practice yard and its animation switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/render/draw_list.h"
#include "platform/animator.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "player/animation_switch.h"
#include "player/player_controller.h"
#include "support/display_rates.h"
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
    // Frames of 1/64 s and durations of whole 64ths: each timer reaches its duration
    // exactly, in binary, after two frames.
    constexpr float dt = 1.0f / 64;
    struct Case {
        const char* what;
        std::function<void(PlayerController&)> set;
        std::function<bool(PlayerController&)> on;
        bool on_when_equal;
    };
    const Case cases[] = {
        {"the attack",
         [](PlayerController& p) { p.isAttacking = true, p.attackDuration = 0.75f, p.attackTimer = 0.75f - 2 * dt; },
         [](PlayerController& p) { return p.isAttacking; }, true},
        {"the jump's animation",
         [](PlayerController& p) {
             p.jumpAnimation = true, p.jumpAnimationDuration = 0.75f, p.jumpAnimTimer = 0.75f - 2 * dt;
         },
         [](PlayerController& p) { return p.jumpAnimation; }, true},
        {"the jump's impulses end at equality",
         [](PlayerController& p) { p.isJumping = true, p.jumpDuration = 0.75f, p.jumpTimer = 0.75f - 2 * dt; },
         [](PlayerController& p) { return p.isJumping; }, false},
        {"the death clock", [](PlayerController& p) { p.DeathTime = 14.5f, p.DeathTimer = 14.5f - 2 * dt; },
         [](PlayerController& p) { return !p.isDead; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.set(pc());
        frames(1, dt);
        EXPECT_TRUE(c.on(pc()));
        frames(1, dt);
        EXPECT_EQ(c.on(pc()), c.on_when_equal);
        frames(1, dt);
        EXPECT_FALSE(c.on(pc()));
    }
    // Dead: the axis still moves and turns it; "death" alone is set after every step.
    key("A", true);
    frames(40, kKeyboardDt);
    EXPECT_LT(squire().get<Body>().velocity().x, 0);
    EXPECT_FLOAT_EQ(squire().local_scale().x, -0.4f);
    EXPECT_EQ(set_bools(), Names{"death"});
    click();  // no attack when dead
    key("Space", true);  // nor a jump
    frames(1, kKeyboardDt);
    EXPECT_FALSE(pc().isAttacking);
    EXPECT_FALSE(pc().isJumping);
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
    frames(30, kKeyboardDt);  // 0.55 s into the jump: its impulses are over, its animation is not
    EXPECT_FALSE(pc().isJumping);
    EXPECT_TRUE(pc().jumpAnimation);  // 0.7 s lasts longer than 0.5
    // A second jump starts now, in the air, with both phases afresh.
    key("Space", true);
    frames(1, kKeyboardDt);
    key("Space", false);
    EXPECT_TRUE(pc().isJumping);
    EXPECT_NEAR(pc().jumpTimer, kKeyboardDt, 1e-6);
    EXPECT_NEAR(pc().jumpAnimTimer, kKeyboardDt, 1e-6);
    EXPECT_EQ(set_bools(), Names{"jump"});
    frames(static_cast<int>(0.69f / kKeyboardDt), kKeyboardDt);
    EXPECT_TRUE(pc().jumpAnimation);
    frames(2, kKeyboardDt);
    EXPECT_FALSE(pc().jumpAnimation);
}

// Running through a jump: the run plays only once the jump's animation is over; "idle"
// comes 0.1 s after the jump's start beside "jump", as after an attack.
TEST_F(KeyboardTest, AJumpHoldsItsAnimationOverTheRunAndIdleComesBesideIt) {
    key("D", true);
    frames(30, kKeyboardDt);
    EXPECT_EQ(set_bools(), Names{"run"});
    key("Space", true);
    frames(1, kKeyboardDt);
    key("Space", false);
    EXPECT_EQ(set_bools(), Names{"jump"});
    frames(static_cast<int>(0.1f / kKeyboardDt) + 1, kKeyboardDt);
    EXPECT_EQ(set_bools(), (Names{"idle", "jump"}));
    frames(static_cast<int>(0.7f / kKeyboardDt), kKeyboardDt);
    EXPECT_EQ(set_bools(), Names{"run"});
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

// At every display rate. The press meets the physics steps (0.02 s) at many phases, and
// each gives a jump of its own height, a tenth of a body either side of two (at 60 Hz
// five frames make six steps).
TEST_F(KeyboardTest, TheYardsJumpPeaksNearTwoBodyHeightsAndLandsInAboutASecond) {
    const float body = squire().get<BoxShape>().size.y * squire().local_scale().y;
    for (const DisplayRate& rate : kDisplayRates) {
        ASSERT_TRUE(load("Practice"));  // the squire tires after fifteen seconds
        for (int phase = 0; phase < 6; ++phase) {
            SCOPED_TRACE(rate.name() + ", phase " + std::to_string(phase));
            frames(phase + 30, rate.dt);  // settled on the ground
            const float ground = squire().position().y;
            key("Space", true);
            float peak = ground, landed = 0;
            for (int frame = 0; frame < static_cast<int>(3 / rate.dt); ++frame) {
                frames(1, rate.dt);
                if (frame == 0) key("Space", false);
                peak = std::max(peak, squire().position().y);
                if (peak > ground + 0.5f && squire().position().y <= ground + 0.01f) {
                    landed = static_cast<float>(frame + 1) * rate.dt;
                    break;
                }
            }
            EXPECT_NEAR((peak - ground) / body, 2, 0.21f);
            EXPECT_NEAR(landed, 1, 0.1f) << "lands";
            frames(static_cast<int>(0.5f / rate.dt), rate.dt);
            EXPECT_NEAR(squire().position().y, ground, 0.01f) << "and stays";
        }
    }
}

TEST_F(KeyboardTest, TheYardsTouchButtonsPlayItWithSeveralFingers) {
    auto centre = [&](const char* name) {
        UiRect::Box b = at("Yard/Touch/" + std::string(name)).get<UiRect>().compute_box();
        return Vec2{b.x + b.w / 2, b.y + b.h / 2};
    };
    const Vec2 right = centre("Right"), jump = centre("Jump"), strike = centre("Strike");
    const float x0 = squire().position().x;
    input(world).inject(InputEvent::down(1, right.x, right.y));
    frames(30, kKeyboardDt);
    EXPECT_GT(squire().position().x, x0 + 1) << "walks right";
    EXPECT_FALSE(pc().isAttacking) << "a finger on a button is no swing";
    input(world).inject(InputEvent::down(2, jump.x, jump.y));
    frames(1, kKeyboardDt);
    EXPECT_TRUE(pc().isJumping);
    EXPECT_FALSE(pc().isAttacking);
    input(world).inject(InputEvent::up(2, jump.x, jump.y));
    frames(60, kKeyboardDt);  // past the jump's animation phase, which blocks a swing
    input(world).inject(InputEvent::down(3, strike.x, strike.y));
    frames(1, kKeyboardDt);
    EXPECT_TRUE(pc().isAttacking);
    EXPECT_GT(squire().get<Body>().velocity().x, 0) << "still walking";
    input(world).inject(InputEvent::up(3, strike.x, strike.y));
    input(world).inject(InputEvent::up(1, right.x, right.y));
    frames(30, kKeyboardDt);
    EXPECT_EQ(input(world).axis("Horizontal"), 0);
}

// Pixel text grows by whole screen pixels a font pixel: at 720 lines a label takes more of
// its rect than at 1080, and must still fit.
TEST_F(KeyboardTest, TheYardsLabelsFitTheirRectsAt720And1080Lines) {
    DrawList& dl = drawn();
    for (float lines : {720.0f, 1080.0f}) {
        dl.viewport.scale = lines / DrawList::canvas_height;
        int labels = 0;
        for (Object& o : world.objects()) {
            auto t = o.find<UiText>();
            if (!t || !o.active()) continue;
            SCOPED_TRACE(o.path() + " at " + std::to_string(static_cast<int>(lines)) + " lines");
            ++labels;
            t->refresh();
            const UiRect::Box b = o.get<UiRect>().compute_box();
            EXPECT_LE(static_cast<float>(t->rendered().w), b.w * dl.viewport.scale);
            EXPECT_LE(static_cast<float>(t->rendered().h), b.h * dl.viewport.scale);
        }
        EXPECT_GE(labels, 4);
    }
}

}  // namespace
}  // namespace ek::test
