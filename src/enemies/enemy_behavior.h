#pragma once
// A foot soldier's pursuit of the knight and the damage it does when it reaches him.
#include <string>

#include "game/threat.h"
#include "game/wave_member.h"
#include "platform/animator.h"
#include "platform/behaviour.h"
#include "platform/physics.h"

class Enemy_Behavior : public ek::Behaviour, public WaveMember, public Threat {
    EK_TYPE(Enemy_Behavior);
    float speed = 5;
    int damage = 10;
    int health = 100;  // kept for the scenes; the soldier's health is Enemy's
    ek::Ref<ek::Object> player;
    std::string spawnerTag;  // the tag of the spawner that made this soldier
    ek::Ref<ek::Object> deathEffectPrefab;
    float deathEffectDuration = 2;
    float deathEffectNoiseScale = 0.1f;

    void on_fixed_step() override;
    void on_trigger(ek::Collider& other) override;

    // The spawner's mark, its knight and the wave's raises.
    void enlist(const Orders& orders) override;
    void hunt(const ek::Ref<ek::Object>& knight) override {
        if (!player) player = knight;
    }
    const std::string& spawner_tag() const override { return spawnerTag; }
    // It runs at the knight while its collider is on.
    std::optional<Sight> sight() const override;

private:
    ek::Ref<ek::Body> rb;
    ek::Ref<ek::AnimController> anim;
};
