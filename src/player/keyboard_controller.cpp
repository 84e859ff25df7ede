// The keyboard character and its animation switch.
#include "platform/input.h"
#include "platform/world.h"
#include "player/animation_switch.h"
#include "player/player_controller.h"

using namespace ek;

// Death, attack, movement and jump are handled in that order, and a later animSwitch call replaces
// an earlier one in the same frame.
void PlayerController::on_frame() {
    const float dt = delta_time();
    Input& in = input(world());
    DeathTimer += dt;
    // Past DeathTime this repeats in every frame, so an "idle" added by a delayed Addidle is
    // cleared again.
    if (DeathTimer > DeathTime) {
        isDead = true;
        animSwitch->AnimateDeath();
    }
    const float h = in.axis("Horizontal");
    // A press during an attack restarts its timer, since isAttacking is not tested.
    if (in.pointer_down() && !isDead && !jumpAnimation) {
        isAttacking = true;
        animSwitch->AnimateAttack();
        attackTimer = 0;
    }
    if (isAttacking) {
        attackTimer += dt;
        if (attackTimer > attackDuration) isAttacking = false;
    }
    // Taken before the jump button is read: in the frame of a jump, run, walk or idle may be set
    // first, and AnimateJump below then replaces it.
    const bool free = !jumpAnimation && !isAttacking && !isDead;
    if (h > 0) {
        rb->set_velocity({h * moveSpeed, 0});
        object().set_local_scale({0.4f, 0.4f});
        if (free) animSwitch->AnimateRun();
    } else if (h < 0) {
        // Leftward speed is halved: h = -1 with moveSpeed 4 gives -2, against 4 to the right.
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
    }
    // The two jump flags run on separate timers and either may end first: jumpAnimation holds back
    // the other animations, isJumping keeps the impulses coming and bars a new jump.
    if (jumpAnimation) {
        jumpAnimTimer += dt;
        if (jumpAnimTimer > jumpAnimationDuration) jumpAnimation = false;
    }
    if (isJumping) {
        // The frame of the press counts too: with frames of 0.02 s and a jumpDuration of 0.05,
        // impulses come at 0.02 and 0.04, and 0.06 ends the jump.
        jumpTimer += dt;
        // One impulse a frame while the jump lasts: its height follows the frame rate.
        if (jumpTimer < jumpDuration) rb->add_impulse({0, jumpForce});
        else isJumping = false;
    }
}

void AnimationSwitch::ResetBools() {
    for (const char* n : {"idle", "attack", "death", "jump", "run", "walk"}) anim->set_bool(n, false);
}

void AnimationSwitch::Only(const char* name) {
    // The reset must come first, or it would clear the bool just set.
    ResetBools();
    anim->set_bool(name, true);
}

void AnimationSwitch::AnimateIDLE() { Only("idle"); }
void AnimationSwitch::AnimateAttack() {
    Only("attack");
    call_later("Addidle", 0.1f);
}
void AnimationSwitch::AnimateDeath() { Only("death"); }
void AnimationSwitch::AnimateJump() {
    Only("jump");
    call_later("Addidle", 0.1f);
}
void AnimationSwitch::AnimateRun() { Only("run"); }
void AnimationSwitch::AnimateWalk() { Only("walk"); }
// "attack" or "jump" stays set beside "idle" until the next reset.
void AnimationSwitch::Addidle() { anim->set_bool("idle", true); }

void PlayerController::describe(Describe<PlayerController>& d) {
    d.state(EK_MEMBER(rb))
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

void AnimationSwitch::describe(Describe<AnimationSwitch>& d) {
    d.state(EK_MEMBER(anim))
        .method(EK_MEMBER(AnimateIDLE))
        .method(EK_MEMBER(AnimateAttack))
        .method(EK_MEMBER(AnimateDeath))
        .method(EK_MEMBER(AnimateJump))
        .method(EK_MEMBER(AnimateRun))
        .method(EK_MEMBER(AnimateWalk))
        .method(EK_MEMBER(ResetBools))
        .method(EK_MEMBER(Addidle));
}
