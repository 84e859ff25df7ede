/*
 * Turns presses and releases into the "Block" bool; only presses are limited by game time.
 */
#include "player/guard.h"

#include "platform/world.h"

using namespace ek;

void Guard::PointerDownGuard() {
    if (world().time() < nextGuardTime) return;
    anim->set_bool("Block", true);
    // A rate of 2 gives 0.5 s: raised at 3 s, it can be raised again from 3.5 s.
    nextGuardTime = world().time() + 1 / GuardkRate;
}

void Guard::PointerUpGuard() { anim->set_bool("Block", false); }

void Guard::describe(Describe<Guard>& d) {
    d.own(EK_MEMBER(anim))
        .state(EK_MEMBER(nextGuardTime))
        .field(EK_MEMBER(GuardkRate))
        .method(EK_MEMBER(PointerDownGuard))
        .method(EK_MEMBER(PointerUpGuard));
}
