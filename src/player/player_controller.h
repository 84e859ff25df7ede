#pragma once
// The keyboard character: the "Horizontal" axis walks it (half speed to the left), the
// primary pointer button attacks, "Jump" jumps, and after DeathTime seconds it counts as
// dead. Its animation goes through an AnimationSwitch.
#include "game/tempo.h"
#include "platform/behaviour.h"
#include "platform/physics.h"

class AnimationSwitch;

class PlayerController : public ek::Behaviour {
    EK_TYPE(PlayerController);
    float moveSpeed = 5;
    float jumpForce = 10;
    float jumpDuration = 0.5f;
    float jumpAnimationDuration = 0.7f;
    bool jumpAnimation = false;
    bool isJumping = false;
    float jumpTimer = 0;
    float jumpAnimTimer = 0;
    bool isAttacking = false;
    float attackTimer = 0;
    float attackDuration = 0.7f;
    float DeathTimer = 0;
    float DeathTime = 15;
    bool isDead = false;

    void on_frame() override;

private:
    ek::Ref<ek::Body> rb;
    ek::Ref<AnimationSwitch> animSwitch;
    tempo::Ticks jumpPushes;  // the pushes of the jump under way, on its own clock
};
