#include "player/player.h"

#include <cmath>

#include "game/hits.h"
#include "game/noise_drift.h"
#include "platform/device.h"
#include "platform/graphics.h"
#include "platform/physics.h"
#include "platform/settings.h"
#include "platform/world.h"
#include "player/attack.h"
#include "player/guard.h"
#include "player/movement.h"

using namespace ek;

void Player::TakeDamage(float damage) {
    const bool beaten = hits::take(playerHealth, damage, anim, isDead);
    vibrate(world(), hitVibration);  // felt, where the device can
    if (beaten) Die();
    if (playerHealth <= 20) object().get<Sprite>().color = Color{1, 0, 0, 1};
    healthSlider->set_value(playerHealth);
}

void Player::Die() {
    anim->set_bool("Death", true);
    start_routine(DeathEffect());
    start_routine(DeactivateAfterAnimation());
    deathUI->set_active(true);
    for (auto& o : UI) o->set_active(false);
    isPaused = true;
}

// The knight slides away from where it died, one unit per second of game time, in a
// direction picked by the noise at the death position.
Routine Player::DeathEffect() {
    elapsedTime = 0;
    deathPos = object().position();
    for (;;) {
        if (!(elapsedTime < deathEffectDuration)) {
            object().set_active(false);
            co_return;
        }
        elapsedTime += world().delta_time();
        float n = drift_noise(deathPos.x * deathEffectNoiseScale, deathPos.y * deathEffectNoiseScale);
        object().set_position(noise_drift(deathPos, n, 1, elapsedTime));  // one unit a second
        co_await next_frame();
    }
}

// Waits out the state that was playing when the lethal hit came (the death state only
// starts at the controller's next update).
Routine Player::DeactivateAfterAnimation() {
    co_await wait_seconds(anim->current_state_length());
    object().set_active(false);
}

// Stands up where the death drift took him from, with nothing held: the buttons he held
// as he fell were hidden before they could be let go.
void Player::Rise() {
    if (!isDead) return;
    stop_all_routines();  // the drift, and the wait that would take him away
    isDead = false;
    isPaused = false;
    playerHealth = kFullHealth;
    healthSlider->set_value(playerHealth);
    object().set_active(true);
    object().set_position(deathPos);
    if (auto body = object().find<Body>()) body->set_velocity({0, 0});
    object().get<Sprite>().color = normalColor;
    anim->set_bool("Death", false);
    if (auto m = object().find<Movement>()) {
        m->PointerUpLeft();
        m->PointerUpRight();
    }
    if (auto a = object().find<Attack>()) a->PointerUpAttack();
    if (auto g = object().find<Guard>()) g->PointerUpGuard();
    deathUI->set_active(false);
    for (auto& o : UI) o->set_active(true);
}

void Player::on_start() {
    normalColor = object().get<Sprite>().color;
    LoadPlayerHealth();
}

void Player::on_frame() {
    world().set_time_scale(deathUI->active_self() ? 0.0f : 1.0f);
    // Once a load is asked for, this knight's scene is on its way out: what the button
    // that asked stored for the next knight (a fresh game's 100) must stand.
    if (!world().scene_load_pending()) SavePlayerHealth();
}

void Player::SavePlayerHealth() {
    Settings& s = world().settings();
    s.set_float("PlayerHealth", playerHealth);
    s.set_float("HealthSlider", healthSlider->value());
    s.flush();
}

// A stored health at or below 0 is that of a knight who fell and was never brought back
// (a level opened again by itself): he starts at full health, as Try again starts him.
void Player::LoadPlayerHealth() {
    Settings& s = world().settings();
    playerHealth = s.get_float("PlayerHealth", playerHealth);
    healthSlider->set_value(s.get_float("HealthSlider", healthSlider->value()));
    if (hits::beaten(playerHealth)) {
        playerHealth = kFullHealth;
        healthSlider->set_value(kFullHealth);
    }
}

void Player::describe(Describe<Player>& d) {
    d.about("The knight's health: hits, the red of low health, his fall, and the health he carries from level to level")
        .field(EK_MEMBER(playerHealth))
        .help("his health now; at 0 or below he falls. A level's knight starts with the health the last level left him",
              "health")
        .own(EK_MEMBER(anim))
        .field(EK_MEMBER(deathUI))
        .help(
            "shown when he falls (the death panel); he holds time at 0 while it is shown, but a pause menu that runs "
            "after him in the frame sets it again: in the shipped levels the game goes on behind the panel")
        .field(EK_MEMBER(UI))
        .help("hidden when he falls (the touch buttons, the bars)")
        .field(EK_MEMBER(deathEffectDuration))
        .help("how long his fall drifts and fades before the death panel", "s")
        .field(EK_MEMBER(deathEffectParticleCount))
        .help("kept for the levels' data; nothing reads it")
        .field(EK_MEMBER(deathEffectNoiseScale))
        .help("how far apart the noise is read for places of a fall: a larger one gives falls a livelier drift",
              "per unit")
        .field(EK_MEMBER(deathEffectNoiseSpeed))
        .help("kept for the levels' data; nothing reads it")
        .field(EK_MEMBER(healthSlider))
        .help("the health bar that shows his health")
        .field(EK_MEMBER(hitVibration))
        .help("how long a phone buzzes at each hit on him, where it can (the player may turn it off)", "ms")
        .state(EK_MEMBER(isDead))
        .state(EK_MEMBER(isPaused))
        .state(EK_MEMBER(elapsedTime))
        .state(EK_MEMBER(deathPos))
        .method(EK_MEMBER(SavePlayerHealth))
        .method(EK_MEMBER(LoadPlayerHealth))
        .method(EK_MEMBER(Rise));
}
