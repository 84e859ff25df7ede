#pragma once
// Walks the knight left and right while the on-screen buttons are held.
#include "platform/animator.h"
#include "platform/behaviour.h"
#include "platform/graphics.h"
#include "platform/physics.h"

class Movement : public ek::Behaviour {
    EK_TYPE(Movement);
    float speed = 5;
    ek::Ref<ek::Object> attackPoint;

    void PointerDownLeft();
    void PointerUpLeft();
    void PointerDownRight();
    void PointerUpRight();

    void on_frame() override;
    void on_fixed_step() override;
    // The 3-D physics' collision event; the 2-D physics never raises it.
    void on_collision(ek::Collision& collision) override;

private:
    void UpdateAttackPointFlip();
    void MovePlayer();  // the choice of velocity; the per-frame step runs it

    bool isMoveLef = false;
    bool isMoveRight = false;
    float horizontalMove = 0;
    bool ground = false;
    ek::Ref<ek::Body> rb;
    ek::Ref<ek::AnimController> anim;
    ek::Ref<ek::Sprite> spriteRenderer;
};
