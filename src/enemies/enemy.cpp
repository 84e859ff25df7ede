/*
 * Takes a soldier from its first hurt to its removal. TakeDamage lowers the health and, on the
 * lethal hit, Die sets the death animation, starts the DeathEffect routine, switches the collider
 * off, books the object's removal and awards the points. DeathEffect then owns the body's position
 * and colour, and calls SparkBurst on a clock of its own. The body has to outlive that routine, so
 * the removal waits longer than the drift lasts.
 */
#include "enemies/enemy.h"

#include <algorithm>

#include "enemies/active_agent.h"
#include "flow/score_manager.h"
#include "game/hits.h"
#include "game/noise_drift.h"
#include "game/tempo.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/world.h"

using namespace ek;

void Enemy::on_start() {
    startTime = world().time();
    deathPos = object().position();
}

void Enemy::TakeDamage(int damage) {
    // The answer of hits::take alone decides on Die; Health is not compared with 0 here.
    if (hits::take(Health, static_cast<float>(hits::halved(damage)), anim, isDead)) Die();
}

void Enemy::Die() {
    anim->set_bool("Run", false);
    anim->set_bool("Death", true);
    start_routine(DeathEffect(amount));
    // Also the sign other components read: Charger::dying looks at this same collider to stop its
    // own movement.
    object().get<Collider>().set_enabled(false);
    // The drift takes 1.5 seconds, so 2 leave it time to finish on a living object.
    world().destroy(object(), 2);
    // Weighed by the spawner's wave at the moment of the kill: with a point of 10, a kill in wave
    // 3 gives 31 and one in wave 0 gives 1. `spawn` must be set.
    ScoreManager::award(world(), point * spawn->currentWave + 1);
}

// The body wanders off along a path the noise bends as the clock runs, fading to a random
// colour, throwing a burst of sparks each sixtieth of a second for a second and a half
// (whatever the display's rate: once a frame at 60 Hz).
Routine Enemy::DeathEffect(int sparks) {
    float elapsedTime = 0;
    const float noiseScale = 0.5f;
    const float noiseSpeed = 1;
    Sprite& sprite = object().get<Sprite>();
    const Color originalColor = sprite.color;
    Random& rnd = world().random();
    // Separate draws keep their order fixed, which arguments of a call would not.
    float r = rnd.value(), g = rnd.value(), b = rnd.value();
    const Color targetColor{r, g, b, 1};
    // Each frame's place is worked out from this start and the elapsed time, not from the last
    // place, so frame rate does not pile up errors.
    const Vec3 at = object().position();
    tempo::Ticks bursts;
    for (;;) {
        if (!(elapsedTime < 1.5f)) co_return;
        elapsedTime += world().delta_time();
        const float clock = world().time();
        float n = drift_noise(noiseScale * (at.x + clock * noiseSpeed), noiseScale * (at.y + clock * noiseSpeed));
        object().set_position(noise_drift(at, n, speed, elapsedTime));
        // Halfway, at 0.75 seconds, k is 0.5; the clamp holds the colour at its target when the
        // last frame runs past 1.5.
        float k = std::clamp(elapsedTime / 1.5f, 0.0f, 1.0f);
        sprite.color = {originalColor.r + (targetColor.r - originalColor.r) * k,
                        originalColor.g + (targetColor.g - originalColor.g) * k,
                        originalColor.b + (targetColor.b - originalColor.b) * k,
                        originalColor.a + (targetColor.a - originalColor.a) * k};
        // A burst for each sixtieth that began inside the second and a half.
        bursts.take(world().delta_time(), [&](tempo::Tick t) {
            if (t.start < 1.5f) SparkBurst(sparks);
        });
        // The pass that reaches 1.5 seconds is the last, so the bursts still due up to that mark
        // are asked for now. About 90 bursts come in all, each of `sparks` copies.
        if (!(elapsedTime < 1.5f)) bursts.take_until(1.5f, [&](tempo::Tick) { SparkBurst(sparks); });
        co_await next_frame();
    }
}

// Sparks within a unit of the body, each turned its own way.
void Enemy::SparkBurst(int sparks) {
    Random& rnd = world().random();
    for (int i = 0; i < sparks; ++i) {
        Vec3 p = object().position();
        float dx = rnd.range(-1.0f, 1.0f);
        float dy = rnd.range(-1.0f, 1.0f);
        float ang = rnd.range(0.0f, 360.0f);
        // particlePrefab refers to the Particles component, so it is the object that carries it
        // which is copied. The angle is drawn in degrees and handed over in radians.
        Object& copy = world().instantiate(particlePrefab->object(), {p.x + dx, p.y + dy, p.z}, deg_to_rad(ang));
        Particles& ps = copy.get<Particles>();
        ps.play();
        // Each copy goes when its own effect has run, whether or not the body is still there.
        world().destroy(copy, ps.duration());
    }
}

Routine Enemy::DeactivateAfterAnimation() {
    // The length is read once, from the state the animator is in at the call, so the animation
    // must already be playing.
    co_await wait_seconds(anim->current_state_length());
    // Once inactive, the soldier no longer counts in ActiveAgent::EnemiesLeft, so this can end a
    // wave early.
    object().set_active(false);
}

void Enemy::describe(Describe<Enemy>& d) {
    d.about("A soldier's health under the sword, its death drift and sparks, and the points of the kill")
        .field(EK_MEMBER(speed))
        .help("how fast its body drifts away as it dies", "units/s")
        .field(EK_MEMBER(scale))
        .help("kept for the levels' data; nothing reads it")
        .field(EK_MEMBER(time))
        .help("kept for the levels' data; nothing reads it")
        .field(EK_MEMBER(Health))
        .help("its health: a strike takes half its damage; at 0 or below it dies", "health")
        .field(EK_MEMBER(amount))
        .help("sparks copied in each frame of its death drift", "copies")
        .field(EK_MEMBER(point))
        .help("points of a kill, times the spawner's currentWave, plus one", "points")
        .own(EK_MEMBER(anim))
        .field(EK_MEMBER(particlePrefab))
        .help("the sparks of its death (a template with Particles)")
        .own(EK_MEMBER(score))
        .field(EK_MEMBER(spawn))
        .help("the level's wave spawner, whose wave weighs the points of a kill")
        .own(EK_MEMBER(render))
        .state(EK_MEMBER(startTime))
        .state(EK_MEMBER(deathPos))
        .state(EK_MEMBER(isDead))
        .method(EK_MEMBER(DeactivateAfterAnimation));
}
