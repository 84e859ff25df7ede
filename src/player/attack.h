#pragma once
// The knight's sword: every press of the attack button strikes whatever enemy or boss
// collider lies within the strike circle around the attack point.
#include "platform/animator.h"
#include "platform/behaviour.h"
#include "platform/physics.h"

#include <vector>

class Attack : public ek::Behaviour {
    EK_TYPE(Attack);
    ek::Ref<ek::AnimController> anim;
    ek::Ref<ek::Object> attackPoint;
    float attackRange = 0.5f;
    int attackDamage = 40;
    float attackRate = 2;  // kept for the scenes; every press strikes
    ek::LayerMask enemyLayers;

    void PointerDownAttack();
    void PointerUpAttack();
    void Attacker();  // one strike

    void on_late_step() override;  // the strike circle, in the debug overlay only

private:
    float nextAttackTime = 0;  // nothing reads or writes it
    std::vector<ek::Ref<ek::Collider>> hits_;  // a strike's, kept for its room
};
