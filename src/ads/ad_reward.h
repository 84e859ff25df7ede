#pragma once
// What an ad watched in the menu gives: a rise for the player's next fall (up to `most`
// banked), kept in the settings store under `risesKey` until a death panel spends it, and
// a line beside the button that says what is waiting. Never points: a reward buys no
// score.
#include <string>

#include "platform/behaviour.h"
#include "platform/ui.h"

class AdReward : public ek::Behaviour {
    EK_TYPE(AdReward);
    ek::Ref<ek::UiText> label;
    int most = 1;
    std::string risesKey = "Rises";

    // An ad was watched to its end: bank a rise.
    void Grant();

    void on_start() override;

private:
    void Show();
};
