#pragma once
// A falling arrow: it hurts the knight it touches and breaks on the ground.
#include "game/threat.h"
#include "platform/behaviour.h"

class ArrowBehavior : public ek::Behaviour, public Threat {
    EK_TYPE(ArrowBehavior);
    ek::Ref<ek::Object> player;  // filled in by the spawner; nothing reads it
    int damage = 2;

    void on_frame() override;
    void on_trigger(ek::Collider& other) override;
    std::optional<Sight> sight() const override;
};
