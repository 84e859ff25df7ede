#pragma once
// Kept for the boss level's data: it has no fields and does nothing.
#include "platform/behaviour.h"

class BossSpawner : public ek::Behaviour {
    EK_TYPE(BossSpawner);
    void on_start() override {}
    void on_frame() override {}
};
