#pragma once
// The charger: a heavy soldier that walks at the knight and, once near, lowers its head
// (its tell, heard as a snort), then runs at him along the ground at a charge's speed and,
// spent, stands winded a while, open to the sword. A charge that reaches him costs him its
// damage and throws it back, winded: unlike a foot soldier it is not spent by the blow.
// Stepping out of its lane in the tell, or slipping past it, is the answer. Its health,
// death and points are its Enemy's.
#include <string>

#include "game/threat.h"
#include "game/wave_member.h"
#include "platform/animator.h"
#include "platform/behaviour.h"
#include "platform/physics.h"

class Charger : public ek::Behaviour, public WaveMember, public Threat {
    EK_TYPE(Charger);
    float walkSpeed = 1.4f;
    float chargeSpeed = 8;
    float chargeRange = 4.5f;
    float braceSeconds = 0.9f;
    float chargeSeconds = 0.65f;
    float restSeconds = 2;
    float recoil = 4;        // how fast the blow throws it back, units a second, slowing to a stop
    float hitReach = 0.75f;  // from its centre to the knight's, along the ground, for a blow
    int damage = 8;
    std::string blowSound = "ram";
    ek::Ref<ek::Object> player;
    std::string spawnerTag;

    void on_fixed_step() override;

    void enlist(const Orders& orders) override;
    void hunt(const ek::Ref<ek::Object>& knight) override {
        if (!player) player = knight;
    }
    const std::string& spawner_tag() const override { return spawnerTag; }
    // Walking it comes at the knight; in its tell and its charge its lane is the danger;
    // winded it stands, to be gone up to.
    std::optional<Sight> sight() const override;

    enum class Phase { walk, brace, charge, rest };
    Phase phase_now() const { return phase; }

private:
    void enter(Phase p, float seconds);
    bool dying() const;

    ek::Ref<ek::Body> rb;
    ek::Ref<ek::AnimController> anim;
    Phase phase = Phase::walk;
    float phaseLeft = 0;  // seconds of game time left in a timed phase
    float direction = 1;  // of the charge: -1 left, +1 right, fixed as the tell begins
    float push = 0;       // the recoil's speed now
};
