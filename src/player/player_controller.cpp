/*
 * Runs the whole character from one frame step: the life timer first, then the swing, walking and
 * the jump. The flags isDead, isAttacking and jumpAnimation decide which animation may start,
 * while the axis sets the velocity whatever they hold. A jump has two clocks: jumpTimer bounds the
 * upward pushes, and jumpAnimTimer bounds the time in which swings and walking animations are held
 * off.
 */
#include "player/player_controller.h"

#include "platform/input.h"
#include "platform/world.h"
#include "player/animation_switch.h"

using namespace ek;

void PlayerController::on_frame() {
    const float dt = world().delta_time();
    Input& in = input(world());
    DeathTimer += dt;
    // The timer is not reset, so this branch runs again in every frame past DeathTime.
    if (DeathTimer > DeathTime) {
        isDead = true;
        animSwitch->AnimateDeath();
    }
    const float h = in.axis("Horizontal");
    // A press during a swing is let through and restarts attackTimer, so the swing ends
    // attackDuration after the latest press.
    if (in.pointer_down() && !isDead && !jumpAnimation) {
        isAttacking = true;
        animSwitch->AnimateAttack();
        attackTimer = 0;
    }
    if (isAttacking) {
        attackTimer += dt;
        if (attackTimer > attackDuration) isAttacking = false;
    }
    // Worked out after the swing's timer, so the frame that ends a swing can already run or idle.
    // The jump's animation timer is stepped further down, so its end shows here a frame later.
    const bool free = !jumpAnimation && !isAttacking && !isDead;
    if (h > 0) {
        rb->set_velocity({h * moveSpeed, 0});
        object().set_local_scale({0.4f, 0.4f});
        if (free) animSwitch->AnimateRun();
    } else if (h < 0) {
        // h is negative here: at full tilt and a moveSpeed of 5 this gives -2.5, against 5 to the
        // right.
        rb->set_velocity({h * moveSpeed * 0.5f, 0});
        object().set_local_scale({-0.4f, 0.4f});
        if (free) animSwitch->AnimateWalk();
    } else if (free) {
        animSwitch->AnimateIDLE();
    }
    if (in.button_down("Jump") && !isJumping && !isDead) {
        jumpAnimation = true;
        isJumping = true;
        animSwitch->AnimateJump();
        jumpTimer = 0;
        jumpAnimTimer = 0;
        // The push clock starts over together with jumpTimer, so each jump counts its pushes from
        // its own beginning.
        jumpPushes = {};
    }
    if (jumpAnimation) {
        jumpAnimTimer += dt;
        if (jumpAnimTimer > jumpAnimationDuration) jumpAnimation = false;
    }
    if (isJumping) {
        jumpTimer += dt;
        // A push for each sixtieth of a second that a frame at 60 Hz would have pushed in:
        // the jump is as high on any display.
        int pushes = 0;
        auto push = [&](tempo::Tick t) {
            if (t.end < jumpDuration) ++pushes;
        };
        jumpPushes.take(dt, push);
        const bool over = !(jumpTimer < jumpDuration);
        if (over) jumpPushes.take_until(jumpDuration, push);
        // The frame's pushes go in as one impulse: three of them at a jumpForce of 10 add 30, and
        // a frame too short to complete one adds nothing.
        if (pushes > 0) rb->add_impulse({0, jumpForce * static_cast<float>(pushes)});
        if (over) isJumping = false;
    }
}

void PlayerController::describe(Describe<PlayerController>& d) {
    d.about(
         "The keyboard character of the practice yard: the arrows walk it, Space jumps, the pointer or J swings; after "
         "DeathTime it tires")
        .own(EK_MEMBER(rb))
        .field(EK_MEMBER(animSwitch))
        .help("the AnimationSwitch it plays its animations through")
        .field(EK_MEMBER(moveSpeed))
        .help("its speed to the right; to the left it walks at half", "units/s")
        .field(EK_MEMBER(jumpForce))
        .help("the push up it gets sixty times a second while a jump pushes", "impulse")
        .field(EK_MEMBER(jumpDuration))
        .help("how long a jump pushes up", "s")
        .field(EK_MEMBER(jumpAnimationDuration))
        .help("how long a jump's animation holds off swings and walking animations", "s")
        .field(EK_MEMBER(jumpAnimation))
        .help("a jump's animation is playing (state: the game sets it)")
        .field(EK_MEMBER(isJumping))
        .help("a jump is pushing up (state: the game sets it)")
        .field(EK_MEMBER(jumpTimer))
        .help("time since the jump began (state)", "s")
        .field(EK_MEMBER(jumpAnimTimer))
        .help("time since the jump's animation began (state)", "s")
        .field(EK_MEMBER(isAttacking))
        .help("a swing is under way (state)")
        .field(EK_MEMBER(attackTimer))
        .help("time since the swing began (state)", "s")
        .field(EK_MEMBER(attackDuration))
        .help("how long a swing lasts", "s")
        .field(EK_MEMBER(DeathTimer))
        .help("how long it has been about (state)", "s")
        .field(EK_MEMBER(DeathTime))
        .help("how long until it tires and counts as dead", "s")
        .field(EK_MEMBER(isDead))
        .help("it has tired (state: nothing clears it)");
}
