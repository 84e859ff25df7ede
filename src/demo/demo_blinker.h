#pragma once
// A prop of the demo scene: activation at work.
#include "platform/behaviour.h"

// Switches `target` off and on every `period` seconds.
class DemoBlinker : public ek::Behaviour {
    EK_TYPE(DemoBlinker);
    ek::Ref<ek::Object> target;
    float period = 0.25f;

    void on_frame() override;

private:
    float since = 0;
};
