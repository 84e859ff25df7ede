#pragma once
// The knight's health: hits, the red tint at low health, the death sequence, the health
// carried from scene to scene in the settings store, and rising again where he fell.
#include <vector>

#include "platform/animator.h"
#include "platform/behaviour.h"
#include "platform/ui.h"

// What a knight has at a fresh start, a try again or when he rises.
inline constexpr float kFullHealth = 100;

class Player : public ek::Behaviour {
    EK_TYPE(Player);
    float playerHealth = 100;
    ek::Ref<ek::AnimController> anim;
    ek::Ref<ek::Object> deathUI;
    std::vector<ek::Ref<ek::Object>> UI;
    float deathEffectDuration = 1.5f;
    int deathEffectParticleCount = 50;  // kept for the scenes; the drift does not use it
    float deathEffectNoiseScale = 0.5f;
    float deathEffectNoiseSpeed = 1;  // kept for the scenes; the drift does not use it
    ek::Ref<ek::UiSlider> healthSlider;
    int hitVibration = 40;  // milliseconds of buzz at each hit, where the phone has one

    // The only way to hurt the knight.
    void TakeDamage(float damage);
    // Back where he fell, at full health, with the HUD he had: a fallen knight's second
    // chance (the death panel's). Nothing for a knight who stands.
    void Rise();
    // Fallen in this level, and not risen since.
    bool fallen() const { return isDead; }

    void on_start() override;
    void on_frame() override;

private:
    void Die();
    void SavePlayerHealth();
    void LoadPlayerHealth();
    ek::Routine DeathEffect();
    ek::Routine DeactivateAfterAnimation();

    bool isDead = false;
    bool isPaused = false;  // set at death; nothing reads it
    ek::Color normalColor{};  // the sprite's colour at set-up, before any red
    float elapsedTime = 0;
    ek::Vec3 deathPos{};
};
