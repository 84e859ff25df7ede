#pragma once
// The run's score counter and the label that shows it.
#include "platform/behaviour.h"
#include "platform/ui.h"

class ScoreManager : public ek::Behaviour {
    EK_TYPE(ScoreManager);
    static inline int score = 0;  // the whole run's; awarders add to it in place
    ek::Ref<ek::UiText> scoreText;

    void on_frame() override;
};
