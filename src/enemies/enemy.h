#pragma once
// A foot soldier's health: sword hits, the single death with its drift, colour fade and
// sparks, and the points of the kill.
#include "game/strikable.h"
#include "platform/animator.h"
#include "platform/behaviour.h"
#include "platform/graphics.h"
#include "platform/particles.h"

class ActiveAgent;
class ScoreManager;

class Enemy : public ek::Behaviour, public Strikable {
    EK_TYPE(Enemy);
    float speed = 1;  // the dying body stands this many units from where it died per second of its death
    float scale = 1;  // kept for the scenes; nothing reads it
    float time = 1;   // kept for the scenes; nothing reads it
    float Health = 100;
    int amount = 1;  // spark copies made in every frame of the 1.5-second death drift
    int point = 1;
    ek::Ref<ek::AnimController> anim;
    ek::Ref<ek::Particles> particlePrefab;

    // The only way to hurt a soldier: half the damage, rounded toward zero.
    void TakeDamage(int damage) override;

    void on_start() override;

private:
    void Die();
    ek::Routine DeathEffect(int amount);
    void SparkBurst(int sparks);
    // For the scenes' animation data, which may start it by name; nothing in code does.
    ek::Routine DeactivateAfterAnimation();

    ek::Ref<ScoreManager> score;  // normally none; nothing reads it
    ek::Ref<ActiveAgent> spawn;   // the level's wave spawner: its wave weighs a kill
    ek::Ref<ek::Sprite> render;   // nothing reads it
    // Taken at set-up and kept in the state dump; nothing else reads them (the drift
    // takes its own start).
    float startTime = 0;
    ek::Vec3 deathPos{};
    bool isDead = false;
};
