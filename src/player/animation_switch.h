#pragma once
// Sets one of the keyboard character's six animation bools and clears the other five;
// after an attack or a jump "idle" comes back on a tenth of a second later.
#include "platform/animator.h"
#include "platform/behaviour.h"

class AnimationSwitch : public ek::Behaviour {
    EK_TYPE(AnimationSwitch);
    void AnimateIDLE();
    void AnimateAttack();
    void AnimateDeath();
    void AnimateJump();
    void AnimateRun();
    void AnimateWalk();

private:
    void ResetBools();
    void Addidle();  // through a delayed call; none is ever cancelled
    void Only(const char* name);

    ek::Ref<ek::AnimController> anim;
};
