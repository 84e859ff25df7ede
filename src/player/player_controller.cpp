#include "player/player_controller.h"

#include "platform/input.h"
#include "platform/world.h"
#include "player/animation_switch.h"

using namespace ek;

void PlayerController::on_frame() {
    const float dt = world().delta_time();
    Input& in = input(world());
    DeathTimer += dt;
    if (DeathTimer > DeathTime) {
        isDead = true;
        animSwitch->AnimateDeath();
    }
    const float h = in.axis("Horizontal");
    if (in.pointer_down() && !isDead && !jumpAnimation) {
        isAttacking = true;
        animSwitch->AnimateAttack();
        attackTimer = 0;
    }
    if (isAttacking) {
        attackTimer += dt;
        if (attackTimer > attackDuration) isAttacking = false;
    }
    const bool free = !jumpAnimation && !isAttacking && !isDead;
    if (h > 0) {
        rb->set_velocity({h * moveSpeed, 0});
        object().set_local_scale({0.4f, 0.4f});
        if (free) animSwitch->AnimateRun();
    } else if (h < 0) {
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
        if (pushes > 0) rb->add_impulse({0, jumpForce * static_cast<float>(pushes)});
        if (over) isJumping = false;
    }
}

void PlayerController::describe(Describe<PlayerController>& d) {
    d.own(EK_MEMBER(rb))
        .field(EK_MEMBER(animSwitch))
        .field(EK_MEMBER(moveSpeed))
        .field(EK_MEMBER(jumpForce))
        .field(EK_MEMBER(jumpDuration))
        .field(EK_MEMBER(jumpAnimationDuration))
        .field(EK_MEMBER(jumpAnimation))
        .field(EK_MEMBER(isJumping))
        .field(EK_MEMBER(jumpTimer))
        .field(EK_MEMBER(jumpAnimTimer))
        .field(EK_MEMBER(isAttacking))
        .field(EK_MEMBER(attackTimer))
        .field(EK_MEMBER(attackDuration))
        .field(EK_MEMBER(DeathTimer))
        .field(EK_MEMBER(DeathTime))
        .field(EK_MEMBER(isDead));
}
