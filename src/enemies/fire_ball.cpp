/*
 * Settles a fireball's fall by the tag of what it touches: "Player" ends it without points,
 * "Ground" ends it and pays point. Other tags have no effect, and on_frame() holds the body during
 * a pause.
 */
#include "enemies/fire_ball.h"

#include "enemies/projectile.h"
#include "flow/score_manager.h"
#include "platform/physics.h"
#include "platform/world.h"
#include "player/player.h"

using namespace ek;

void FireBall::on_frame() { hold_while_paused(object()); }

// Unlike an arrow, a fireball goes out on anything tagged "Player", knight or not.
void FireBall::on_trigger(Collider& other) {
    Object& o = other.object();
    if (o.tag() == "Player") {
        if (auto knight = o.find<Player>()) knight->TakeDamage(static_cast<float>(dam));
        world().destroy(object());
    }
    if (o.tag() == "Ground") {
        world().destroy(object());
        ScoreManager::award(world(), point);
    }
}

// No condition here, unlike a soldier's sight(): a fireball counts as falling for as long as it
// exists.
std::optional<Threat::Sight> FireBall::sight() const { return Sight{Way::falls, 0.32f}; }

void FireBall::describe(Describe<FireBall>& d) {
    d.about("A falling fireball: it hurts the knight it touches, and one that reaches the ground was dodged and scores")
        .field(EK_MEMBER(dam))
        .help("the hurt it does the knight", "health")
        .field(EK_MEMBER(player))
        .help("the knight; the rain writes it and nothing reads it")
        .field(EK_MEMBER(point))
        .help("points when it reaches the ground", "points");
}
