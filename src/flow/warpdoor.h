#pragma once
// The level's exit: the knight walking in goes on to the next scene of the build order.
#include "platform/behaviour.h"

class warpdoor : public ek::Behaviour {
    EK_TYPE(warpdoor);
    void on_trigger(ek::Collider& other) override;
};
