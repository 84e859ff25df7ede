#pragma once
// Keeps its object over the knight: its x follows his, within bounds. Spawn points
// placed under it at offsets aim the arrows or fireballs around wherever he stands, so
// no place on the floor is safe; he is safe only by moving.
#include "platform/behaviour.h"

class FollowPlayer : public ek::Behaviour {
    EK_TYPE(FollowPlayer);
    ek::Ref<ek::Object> player;
    float minX = -1e6f;  // keeps the offsets' landings on the floor
    float maxX = 1e6f;

    void on_frame() override;
};
