/*
 * Moves a soldier through a round of walk, brace, charge and rest, one fixed step at a time.
 * on_fixed_step counts the phase's time down, picks the next phase through enter and sets the
 * body's speed, while sight tells from the same phase and time where the danger lies. enlist
 * should come once, after the copy is made, to give it its target and raises. Death is not a
 * phase: it is read from the collider that Enemy::Die switches off.
 */
#include "enemies/charger.h"

#include <cmath>

#include "flow/pause_menu.h"
#include "platform/audio.h"
#include "platform/world.h"
#include "player/player.h"

using namespace ek;

namespace {
// In the order of Phase's values, since enter matches them by index.
const char* const kPhaseParams[] = {"Run", "Brace", "Charge", "Rest"};
}

// One of Run, Brace, Charge and Rest is on at a time: the animator's state follows it.
void Charger::enter(Phase p, float seconds) {
    phase = p;
    phaseLeft = seconds;
    // All four are written, so the old phase's flag goes off as the new one comes on: for charge,
    // value 2, only "Charge" is true.
    for (int i = 0; i < 4; ++i) anim->set_bool(kPhaseParams[i], static_cast<int>(p) == i);
}

// Its first collider is switched off by its death, as a soldier's is.
bool Charger::dying() const { return !object().get<Collider>().enabled(); }

void Charger::on_fixed_step() {
    if (PauseMenu::PauseCheck) return;
    if (dying()) {
        // Enemy::DeathEffect sets the position outright from here on; a leftover speed would pull
        // against it.
        rb->set_velocity({0, 0});  // the death's drift moves it now
        return;
    }
    // Without a knight the step ends before the clock, so the phase is frozen and the body's speed
    // is left as it was.
    if (!player) return;
    const float h = World::fixed_delta;
    const float dx = player->position().x - object().position().x;
    const float toward = dx < 0 ? -1.0f : 1.0f;
    float vx = 0;
    phaseLeft -= h;
    switch (phase) {
    case Phase::walk:
        if (std::fabs(dx) <= chargeRange) {
            // Fixed here for the whole charge, so a knight who crosses over during the tell is not
            // followed.
            direction = toward;
            enter(Phase::brace, braceSeconds);
        } else {
            vx = toward * walkSpeed;
        }
        break;
    case Phase::brace:
        if (phaseLeft <= 0) enter(Phase::charge, chargeSeconds);
        break;
    case Phase::charge:
        // At 8 units a second for 0.65 seconds a charge covers about 5.2 units, a little more than
        // the 4.5 at which the tell begins.
        vx = direction * chargeSpeed;
        // Tested before the time runs out, so a blow on the charge's last step still lands. Going
        // to rest at once keeps it to one blow a charge.
        if (std::fabs(dx) <= hitReach && std::fabs(player->position().y - object().position().y) < 1.5f) {
            if (auto knight = player->find<Player>()) knight->TakeDamage(static_cast<float>(damage));
            play_sound(world(), blowSound);
            push = recoil;
            // Thrown back in this same step: a charge to the right with a recoil of 4 leaves at
            // -4.
            vx = -direction * push;
            enter(Phase::rest, restSeconds);
        } else if (phaseLeft <= 0) {
            enter(Phase::rest, restSeconds);
        }
        break;
    case Phase::rest:
        // After a charge that hit nothing, push is normally 0 and it just stands.
        vx = -direction * push;
        push = std::max(0.0f, push - recoil * 2 * h);  // half a second to a stop
        if (phaseLeft <= 0) enter(Phase::walk, 0);
        break;
    }
    rb->set_velocity({vx, 0});
    // It faces the knight, or its charge's way while it runs and is winded after.
    const float face = phase == Phase::walk ? toward : direction;
    object().set_local_scale({face, 1});
}

// The raises are added to the copy's own values, so a second call would add them twice. With 3 and
// 0.3, damage 8 becomes 11, the walk 1.7 and the charge 8.3.
void Charger::enlist(const Orders& orders) {
    spawnerTag = orders.spawnerTag;
    player = orders.player;
    damage += orders.extraDamage;
    walkSpeed += orders.extraSpeed;
    chargeSpeed += orders.extraSpeed;
}

std::optional<Threat::Sight> Charger::sight() const {
    if (dying()) return std::nullopt;
    switch (phase) {
    case Phase::walk: return Sight{Way::charges, 0.45f};
    case Phase::brace:
        // The whole run ahead, signed by its direction: -5.2 units for a charge to the left at the
        // default values, due when the tell's time is up.
        return Sight{Way::rushes, 0.45f, direction * chargeSpeed * chargeSeconds, std::max(0.0f, phaseLeft), chargeSeconds};
    case Phase::charge: {
        const float left = std::max(0.0f, phaseLeft);
        // Only what is left of the run: with 0.25 seconds to go, 2 units.
        return Sight{Way::rushes, 0.45f, direction * chargeSpeed * left, 0, left};
    }
    case Phase::rest: break;
    }
    return Sight{Way::stands, 0.45f};
}

void Charger::describe(Describe<Charger>& d) {
    d.about("A heavy soldier of the later waves: it walks at the knight, lowers its head when near (its tell), "
            "charges along the ground and stands winded after; its health and death are its Enemy's")
        .field(EK_MEMBER(walkSpeed))
        .help("how fast it walks at the knight", "units/s")
        .field(EK_MEMBER(chargeSpeed))
        .help("how fast its charge runs along the ground", "units/s")
        .field(EK_MEMBER(chargeRange))
        .help("how near the knight must be for it to lower its head and charge", "units")
        .field(EK_MEMBER(braceSeconds))
        .help("its tell: how long it stands with its head down before the charge", "s")
        .field(EK_MEMBER(chargeSeconds))
        .help("how long a charge runs at most", "s")
        .field(EK_MEMBER(restSeconds))
        .help("how long it stands winded after a charge, open to the sword", "s")
        .field(EK_MEMBER(recoil))
        .help("how fast a landed charge throws it back", "units/s")
        .field(EK_MEMBER(hitReach))
        .help("from its centre to the knight's, along the ground, for a charge to land", "units")
        .field(EK_MEMBER(damage))
        .help("what a landed charge costs the knight; raised by the wave spawner")
        .field(EK_MEMBER(blowSound))
        .names(NameKind::sound)
        .help("the sound of a landed charge")
        .field(EK_MEMBER(player))
        .help("the knight; set by the wave spawner")
        .field(EK_MEMBER(spawnerTag))
        .help("the mark of the spawner that sent it; set by the wave spawner")
        .own(EK_MEMBER(rb))
        .own(EK_MEMBER(anim))
        .enumeration(EK_MEMBER(phase), {"walk", "brace", "charge", "rest"})
        .help("where it is in its round: walk, brace (its tell), charge or rest; data may start it in one")
        .state(EK_MEMBER(phaseLeft))
        .state(EK_MEMBER(direction))
        .state(EK_MEMBER(push));
}
