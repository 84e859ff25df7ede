#pragma once
// The sound of the boss's second phase, which the boss itself does not announce: it plays
// once when the boss's box collider is switched off (the boss rising out of reach).
#include <string>

#include "boss/boss.h"
#include "platform/behaviour.h"

class BossRiseSound : public ek::Behaviour {
    EK_TYPE(BossRiseSound);
    ek::Ref<Boss> boss;
    std::string sound = "rise";

    void on_frame() override;

private:
    bool played = false;
};
