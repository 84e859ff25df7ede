/*
 * Drives the animator's "Block" flag from the guard button; a press before nextGuardTime is
 * dropped, not queued.
 */
#include "player/guard.h"

#include "platform/world.h"

using namespace ek;

void Guard::PointerDownGuard() {
    if (world().time() < nextGuardTime) return;
    anim->set_bool("Block", true);
    // At a rate of 2, a guard raised at 10 s can go up again from 10.5 s.
    nextGuardTime = world().time() + 1 / GuardkRate;
}

void Guard::PointerUpGuard() { anim->set_bool("Block", false); }

void Guard::describe(Describe<Guard>& d) {
    d.about("The knight's guard, raised by the guard button: it changes how he looks, not what he takes")
        .own(EK_MEMBER(anim))
        .state(EK_MEMBER(nextGuardTime))
        .field(EK_MEMBER(GuardkRate))
        .help("how often the guard may go up", "per s")
        .method(EK_MEMBER(PointerDownGuard))
        .method(EK_MEMBER(PointerUpGuard));
}
