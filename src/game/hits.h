#pragma once
// What a hit does to the game's fighters (the knight, a soldier, the boss). Each keeps its
// own health field, its own order of steps and its own death; the steps are shared here.
//
// A fighter's animation is not optional: the flinch reads it unchecked, so on a fighter
// without one it throws (a broken ref, which the frame loop logs) and the hit goes no
// further than the flinch. The knight and a soldier have lost the health by then; the
// boss, which flinches first, has not.
#include "platform/animator.h"
#include "platform/ref.h"

namespace hits {

// A sword hit on a soldier or the boss costs half its damage, rounded toward zero.
constexpr int halved(int damage) { return damage / 2; }

// Every hit shows on the fighter's animation.
inline void flinch(const ek::Ref<ek::AnimController>& anim) { anim->set_trigger("TakeDam"); }

// A fighter is beaten once its health is at or below 0.
template <class Health>
constexpr bool beaten(Health health) {
    return health <= 0;
}

// A hit on a fighter that dies once (the knight, a soldier): `loss` comes off `health`,
// then the fighter flinches. True on the first hit that leaves it beaten, which sets
// `dead`: the caller runs the death then. Later hits still cost health and flinch.
template <class Health>
bool take(Health& health, Health loss, const ek::Ref<ek::AnimController>& anim, bool& dead) {
    health -= loss;
    flinch(anim);
    if (!beaten(health) || dead) return false;
    dead = true;
    return true;
}

}  // namespace hits
