#pragma once
// Shows the high score the menu loaded, as "Best: N".
#include "platform/behaviour.h"
#include "platform/ui.h"

class HighScoreLabel : public ek::Behaviour {
    EK_TYPE(HighScoreLabel);
    ek::Ref<ek::UiText> label;
    void on_frame() override;
};
