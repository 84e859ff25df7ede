/*
 * Rewrites the label on every frame from the program-wide high score, so a changed score shows
 * without any signal.
 */
#include "menu/high_score_label.h"

#include <string>

#include "flow/high_score_manager.h"

void HighScoreLabel::on_frame() { label->set_text("Best: " + std::to_string(HighScoreManager::highScore)); }

void HighScoreLabel::describe(ek::Describe<HighScoreLabel>& d) {
    d.about("Shows the best score the menu read, as \"Best: N\"").field(EK_MEMBER(label)).help("the label it writes");
}
