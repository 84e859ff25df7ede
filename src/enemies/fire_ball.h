#pragma once
// A falling fireball: it hurts the knight it touches, and one that reaches the ground
// was dodged and scores.
#include "game/threat.h"
#include "platform/behaviour.h"

class FireBall : public ek::Behaviour, public Threat {
    EK_TYPE(FireBall);
    int dam = 10;
    ek::Ref<ek::Object> player;  // written on the template by the rain; nothing reads it
    int point = 1;

    void on_frame() override;
    void on_trigger(ek::Collider& other) override;
    std::optional<Sight> sight() const override;
};
