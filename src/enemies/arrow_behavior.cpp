/*
 * Turns an arrow's touch into damage or its end: on_trigger sorts what it meets by tag, and the
 * arrow is destroyed by the first knight or ground it touches.
 */
#include "enemies/arrow_behavior.h"

#include "enemies/projectile.h"
#include "platform/physics.h"
#include "platform/world.h"
#include "player/player.h"

using namespace ek;

// Asked again in each frame, so the hold follows the pause as it comes and goes.
void ArrowBehavior::on_frame() { hold_while_paused(object()); }

void ArrowBehavior::on_trigger(Collider& other) {
    Object& o = other.object();
    // An object tagged Player but without a Player component neither takes damage nor stops the
    // arrow.
    if (o.tag() == "Player")
        if (auto knight = o.find<Player>()) {
            knight->TakeDamage(static_cast<float>(damage));
            world().destroy(object());
        }
    if (o.tag() == "Ground") world().destroy(object());
}

// No state is consulted: an arrow counts as falling for as long as it exists.
std::optional<Threat::Sight> ArrowBehavior::sight() const { return Sight{Way::falls, 0.15f}; }

void ArrowBehavior::describe(Describe<ArrowBehavior>& d) {
    d.about("A falling arrow: it hurts the knight it touches and breaks on the ground")
        .field(EK_MEMBER(player))
        .help("the knight; the spawner fills it in and nothing reads it")
        .field(EK_MEMBER(damage))
        .help("the hurt it does the knight", "health");
}
