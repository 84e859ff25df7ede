#pragma once
// Walks the knight left and right while the on-screen buttons are held.
#include "platform/animator.h"
#include "platform/behaviour.h"
#include "platform/graphics.h"
#include "platform/physics.h"

class Movement : public ek::Behaviour {
public:
    float speed = 5;
    ek::Ref<ek::Object> attackPoint;

    void PointerDownLeft();
    void PointerUpLeft();
    void PointerDownRight();
    void PointerUpRight();

    void on_start() override;
    void on_frame() override;
    void on_fixed_step() override;
    // The 3-D physics' collision event; the 2-D physics never raises it.
    void on_collision(ek::Collision& collision) override;
    static void describe(ek::Describe<Movement>& d);

private:
    void UpdateAttackPointFlip();
    void MovePlayer();  // the per-frame choice again; nothing calls it

    bool isMoveLef = false;
    bool isMoveRight = false;
    float horizontalMove = 0;
    bool ground = false;
    ek::Ref<ek::Body> rb;
    ek::Ref<ek::AnimController> anim;
    ek::Ref<ek::Sprite> spriteRenderer;
};
