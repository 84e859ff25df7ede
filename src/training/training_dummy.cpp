/*
 * Passes the damage to the Player component of the object tagged "Player"; if that object has no
 * such component, nothing happens.
 */
#include "training/training_dummy.h"

#include "platform/world.h"
#include "player/player.h"

void TrainingDummy::HitKnight() {
    ek::Ref<ek::Object> knight = world().find_with_tag("Player");
    if (auto player = knight->find<Player>()) player->TakeDamage(static_cast<float>(damage));
}

void TrainingDummy::describe(ek::Describe<TrainingDummy>& d) {
    d.field(EK_MEMBER(damage)).method(EK_MEMBER(HitKnight));
}
