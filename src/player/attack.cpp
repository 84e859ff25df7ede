#include "player/attack.h"

#include "game/strikable.h"
#include "platform/graphics.h"
#include "platform/world.h"

using namespace ek;

void Attack::PointerDownAttack() { Attacker(); }
void Attack::PointerUpAttack() { anim->set_bool("Attack", false); }

void Attack::Attacker() {
    anim->set_bool("Attack", true);
    Vec3 c = attackPoint->position();
    // A character turned left by a negative x scale strikes on its mirrored side.
    if (object().local_scale().x < 0) c.x -= 2 * attackPoint->local_position().x;
    // Each collider counts on its own: a target with two in the circle is struck twice.
    // One without a Strikable ends the strike there.
    std::vector<Ref<Collider>> hits = std::move(hits_);
    overlap_circle(world(), c.xy(), attackRange, enemyLayers.bits, hits);
    for (const Ref<Collider>& hit : hits) {
        Object& o = hit->object();
        if (o.tag() == "Enemy" || o.tag() == "boss") o.get<Strikable>().TakeDamage(attackDamage);
    }
    hits_ = std::move(hits);
}

void Attack::on_late_step() {
    if (!debug_shown(world()) || !attackPoint) return;
    debug_circle(world(), attackPoint->position().xy(), attackRange, {1, 0.3f, 0.2f, 1});
}

void Attack::describe(Describe<Attack>& d) {
    d.about("The knight's sword: each press of the attack button strikes every enemy within reach of the attack point")
        .own(EK_MEMBER(anim))
        .field(EK_MEMBER(attackPoint))
        .help("the centre of a strike")
        .field(EK_MEMBER(attackRange))
        .help("the radius of a strike around the attack point", "units")
        .field(EK_MEMBER(attackDamage))
        .help("the damage of a strike to each enemy struck (which takes half of it)", "damage")
        .field(EK_MEMBER(attackRate))
        .help("kept for the levels' data; every press strikes")
        .state(EK_MEMBER(nextAttackTime))
        .field(EK_MEMBER(enemyLayers))
        .help("the physics layers a strike can hit")
        .method(EK_MEMBER(PointerDownAttack))
        .method(EK_MEMBER(PointerUpAttack))
        .method(EK_MEMBER(Attacker));
}
