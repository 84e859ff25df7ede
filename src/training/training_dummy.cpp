/*
 * Looks up the object tagged "Player" at each press and passes the damage to its Player, whose
 * TakeDamage handles health, tint and fall.
 */
#include "training/training_dummy.h"

#include "platform/world.h"
#include "player/player.h"

void TrainingDummy::HitKnight() {
    ek::Ref<ek::Object> knight = world().find_with_tag("Player");
    // A tagged object that has no Player takes no hit.
    if (auto player = knight->find<Player>()) player->TakeDamage(static_cast<float>(damage));
}

void TrainingDummy::describe(ek::Describe<TrainingDummy>& d) {
    d.about("A straw target of the training yard that hits the knight when its button is pressed")
        .field(EK_MEMBER(damage))
        .help("the hurt of each hit on the knight", "health")
        .method(EK_MEMBER(HitKnight));
}
