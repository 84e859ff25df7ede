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

std::optional<Threat::Sight> FireBall::sight() const { return Sight{Way::falls, 0.32f}; }

void FireBall::describe(Describe<FireBall>& d) {
    d.field(EK_MEMBER(dam)).field(EK_MEMBER(player)).field(EK_MEMBER(point));
}
