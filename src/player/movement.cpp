/*
 * Button events record which side is held and set animation and facing at once; the frame step
 * turns the held flags into a horizontal speed, and the fixed step gives that speed to the body.
 * horizontalMove carries it between the two, so a press reaches the body only after a frame step
 * has read it.
 */
#include "player/movement.h"

#include <cmath>

using namespace ek;

void Movement::PointerDownLeft() {
    isMoveLef = true;
    anim->set_bool("Run", true);
    spriteRenderer->flip_x = true;
    UpdateAttackPointFlip();
}

void Movement::PointerDownRight() {
    isMoveRight = true;
    anim->set_bool("Run", true);
    spriteRenderer->flip_x = false;
    UpdateAttackPointFlip();
}

void Movement::PointerUpLeft() {
    isMoveLef = false;
    anim->set_bool("Run", false);
}

void Movement::PointerUpRight() {
    isMoveRight = false;
    anim->set_bool("Run", false);
}

// Puts the attack point on the side the knight faces, at the same distance.
void Movement::UpdateAttackPointFlip() {
    Vec3 p = attackPoint->local_position();
    // fabs drops the old sign first, so repeated presses to one side don't toggle it: with flip_x
    // set, 0.8 and -0.8 both give -0.8.
    p.x = spriteRenderer->flip_x ? -std::fabs(p.x) : std::fabs(p.x);
    p.y = spriteRenderer->flip_y ? -std::fabs(p.y) : std::fabs(p.y);
    attackPoint->set_local_position(p);
}

void Movement::MovePlayer() {
    // Left wins while both are held.
    horizontalMove = isMoveLef ? -speed : (isMoveRight ? speed : 0.0f);
}

void Movement::on_frame() { MovePlayer(); }

void Movement::on_fixed_step() {
    // The vertical velocity is handed back as it was, so a fall goes on while he walks; with
    // nothing held the 0 stops him at once.
    rb->set_velocity({horizontalMove, rb->velocity().y});
    if (!ground) anim->set_bool("Fall", false);
}

void Movement::on_collision(Collision&) { ground = true; }

void Movement::describe(Describe<Movement>& d) {
    d.about("Walks the knight left and right while the touch buttons (or their keys) are held")
        .field(EK_MEMBER(speed))
        .help("how fast he walks", "units/s")
        .state(EK_MEMBER(isMoveLef))
        .state(EK_MEMBER(isMoveRight))
        .state(EK_MEMBER(horizontalMove))
        .state(EK_MEMBER(ground))
        .field(EK_MEMBER(attackPoint))
        .help("the point his sword strikes around, mirrored to the side he faces")
        .own(EK_MEMBER(rb))
        .own(EK_MEMBER(anim))
        .own(EK_MEMBER(spriteRenderer))
        .method(EK_MEMBER(PointerDownLeft))
        .method(EK_MEMBER(PointerUpLeft))
        .method(EK_MEMBER(PointerDownRight))
        .method(EK_MEMBER(PointerUpRight));
}
