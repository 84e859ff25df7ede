#pragma once
// The boss: its health and health bar, the second phase on the hit that leaves exactly
// 500 (the body and collider off, a step up to at least `pos`, the fireball rain started
// over), and a death, once, that puts out the fireballs, hides the fight's buttons and
// bars, shakes the camera, fades the screen, leaves an explosion and brings up the win menu.
// In every frame it sets the time scale: 0 while the win menu is shown, else 1.
#include <vector>

#include "game/strikable.h"
#include "game/threat.h"
#include "platform/animator.h"
#include "platform/behaviour.h"
#include "platform/physics.h"
#include "platform/ui.h"

class Boss : public ek::Behaviour, public Strikable, public Threat {
    EK_TYPE(Boss);
    int boss_HP = 1000;
    ek::Ref<ek::UiSlider> bossui;
    float movementSpeed = 10;
    int point = 100;

    // The only way to hurt the boss: half the damage, rounded toward zero.
    void TakeDamage(int damage) override;
    // Ends the fight as the lethal hit does (the fire out, UIanything hidden), removes the
    // boss and brings up the win menu, without the explosion or the points: for a control
    // or an animation event.
    void BossDeath();

    void on_frame() override;
    // Fought where it stands, while its box collider is on and it is not beaten.
    std::optional<Sight> sight() const override;

private:
    ek::Routine ShakeCamera(float duration, float intensity);
    ek::Routine FadeOut(float duration);
    ek::Routine Explode(float delay);
    void EndTheFight();

    ek::Ref<ek::AnimController> anim;
    std::vector<ek::Ref<ek::Object>> UIanything;  // hidden when the fight ends
    ek::Ref<ek::Object> winmenu;
    ek::Ref<ek::Body> rb;
    ek::Ref<ek::BoxShape> col;
    ek::Ref<ek::Object> pos;  // the second phase's rise leaves the boss at least this high
    bool isDead = false;      // set by the first hit that leaves it beaten
};
