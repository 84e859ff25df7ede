#include "player/guard.h"

using namespace ek;

void Guard::PointerDownGuard() {
    if (time() < nextGuardTime) return;
    anim->set_bool("Block", true);
    nextGuardTime = time() + 1 / GuardkRate;
}

void Guard::PointerUpGuard() { anim->set_bool("Block", false); }

void Guard::describe(Describe<Guard>& d) {
    d.state(EK_MEMBER(anim))
        .state(EK_MEMBER(nextGuardTime))
        .field(EK_MEMBER(GuardkRate))
        .method(EK_MEMBER(PointerDownGuard))
        .method(EK_MEMBER(PointerUpGuard));
}
