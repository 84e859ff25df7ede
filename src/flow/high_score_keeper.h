#pragma once
// Keeps the best score: at the end of a game (one of `endings` shown, such as the death
// panel or the win menu, or at its own start in the main menu) a score above the stored
// high score is stored under `highScoreKey`.
#include <string>
#include <vector>

#include "platform/behaviour.h"

class HighScoreKeeper : public ek::Behaviour {
    EK_TYPE(HighScoreKeeper);
    std::string highScoreKey = "HighScore";
    std::vector<ek::Ref<ek::Object>> endings;  // panels whose showing ends a game
    bool keepAtStart = false;                  // the main menu: a game has just ended

    // Stores the score if it beats the stored one (a button may call it too).
    void KeepHighScore();

    void on_start() override;
    void on_late_step() override;

private:
    bool ended = false;  // an ending was shown at the last step
};
