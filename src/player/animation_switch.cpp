/*
 * Each Animate method goes through Only, which lowers every bool raised earlier, including an
 * "idle" from a delayed Addidle, before raising its own.
 */
#include "player/animation_switch.h"

using namespace ek;

void AnimationSwitch::ResetBools() {
    // A bool missing from this list would stay true when Only switches to another one.
    for (const char* n : {"idle", "attack", "death", "jump", "run", "walk"}) anim->set_bool(n, false);
}

void AnimationSwitch::Only(const char* name) {
    // Must come first: `name` is among the bools cleared here, so the reverse order would leave
    // all six false.
    ResetBools();
    anim->set_bool(name, true);
}

void AnimationSwitch::AnimateIDLE() { Only("idle"); }
void AnimationSwitch::AnimateAttack() {
    Only("attack");
    call_later(&AnimationSwitch::Addidle, 0.1f);
}
void AnimationSwitch::AnimateDeath() { Only("death"); }
void AnimationSwitch::AnimateJump() {
    Only("jump");
    call_later(&AnimationSwitch::Addidle, 0.1f);
}
void AnimationSwitch::AnimateRun() { Only("run"); }
void AnimationSwitch::AnimateWalk() { Only("walk"); }
// Clears nothing: with no other call in between, "attack" and "idle" are both true from 0.1 s
// after AnimateAttack until the next reset.
void AnimationSwitch::Addidle() { anim->set_bool("idle", true); }

void AnimationSwitch::describe(Describe<AnimationSwitch>& d) {
    d.about("Plays one of the keyboard character's six animations at a time (idle, attack, death, jump, run, walk)")
        .own(EK_MEMBER(anim))
        .method(EK_MEMBER(AnimateIDLE))
        .method(EK_MEMBER(AnimateAttack))
        .method(EK_MEMBER(AnimateDeath))
        .method(EK_MEMBER(AnimateJump))
        .method(EK_MEMBER(AnimateRun))
        .method(EK_MEMBER(AnimateWalk))
        .method(EK_MEMBER(ResetBools))
        .method(EK_MEMBER(Addidle));
}
