#include "flow/high_score_keeper.h"

#include "flow/score_manager.h"
#include "platform/settings.h"
#include "platform/world.h"

void HighScoreKeeper::KeepHighScore() {
    ek::Settings& s = world().settings();
    // An equal score stops here too: with 50 stored, 50 returns and 51 is written.
    if (ScoreManager::score <= s.get_int(highScoreKey, 0)) return;
    s.set_int(highScoreKey, ScoreManager::score);
    s.flush();
}

void HighScoreKeeper::on_start() {
    if (keepAtStart) KeepHighScore();
}

// Late in the frame an ending was shown in (a lethal hit, the win menu of a routine), so
// the score is kept before a tap on the ending's buttons can reach it: "Play again"
// pressed in the menu's first frame starts from 0 only after the best is stored.
void HighScoreKeeper::on_late_step() {
    bool shown = false;
    for (const auto& e : endings) shown = shown || e->active_self();
    if (shown && !ended) KeepHighScore();
    ended = shown;
}

void HighScoreKeeper::describe(ek::Describe<HighScoreKeeper>& d) {
    d.about("Keeps the best score when a game ends: one of its endings shown, or its own start in the main menu")
        .field(EK_MEMBER(highScoreKey))
        .help("the settings key the best score is kept under")
        .field(EK_MEMBER(endings))
        .help("panels whose showing ends a game (the death panel, the win menu)")
        .field(EK_MEMBER(keepAtStart))
        .help("keeps the score as soon as its scene starts (the main menu, where a game has just ended)")
        .state(EK_MEMBER(ended))
        .method(EK_MEMBER(KeepHighScore));
}
