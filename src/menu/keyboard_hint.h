#pragma once
// A line that names keys ("J strike, K guard"): shown where the player has a keyboard; on a
// phone's touch screen, where it would mean nothing, it says `touch` instead (blank unless
// the data says: a button's label keeps its words without the key). A keyboard that comes
// later (a key pressed in a browser) brings it back.
#include <string>

#include "platform/behaviour.h"
#include "platform/ui.h"

class KeyboardHint : public ek::Behaviour {
    EK_TYPE(KeyboardHint);
    ek::Ref<ek::UiText> label;
    std::string touch;
    void on_start() override;
    void on_frame() override;

private:
    std::string keys_;  // the line the data wrote
};
