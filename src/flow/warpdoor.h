#pragma once
// The level's exit: the knight walking in goes on to `scene`, or, when it names none, to
// the next scene of the build order.
#include <string>

#include "platform/behaviour.h"

class warpdoor : public ek::Behaviour {
    EK_TYPE(warpdoor);
    std::string scene;  // where the door leads, by name ("" the next of the build order)
    void on_trigger(ek::Collider& other) override;
};
