#pragma once
// The knight's guard: raised by the guard button at most GuardkRate times a second of
// game time, lowered by every release. It changes how the knight looks, not what he takes.
#include "platform/animator.h"
#include "platform/behaviour.h"

class Guard : public ek::Behaviour {
    EK_TYPE(Guard);
    float GuardkRate = 2;

    void PointerDownGuard();
    void PointerUpGuard();

private:
    ek::Ref<ek::AnimController> anim;
    float nextGuardTime = 0;
};
