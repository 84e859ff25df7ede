#pragma once
// What a watched ad gives: `points` for the player's next game, banked in the settings
// store under `rewardKey` (up to `most`) until the next start claims them, and a line on
// the menu that says what is waiting.
#include <string>

#include "platform/behaviour.h"
#include "platform/ui.h"

class AdReward : public ek::Behaviour {
    EK_TYPE(AdReward);
    ek::Ref<ek::UiText> label;
    int points = 25;
    int most = 100;
    std::string rewardKey = "AdReward";

    // An ad was watched to its end: bank its points.
    void Grant();
    // A game starts: the banked points go to the score (after the start has set it to 0).
    void Claim();

    void on_start() override;

private:
    void Show();
};
