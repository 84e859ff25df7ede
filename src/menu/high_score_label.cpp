/*
 * Rereads HighScoreManager's static every frame, so it need not start after the manager has loaded
 * it.
 */
#include "menu/high_score_label.h"

#include <string>

#include "flow/high_score_manager.h"

void HighScoreLabel::on_frame() { label->set_text("Best: " + std::to_string(HighScoreManager::highScore)); }

void HighScoreLabel::describe(ek::Describe<HighScoreLabel>& d) { d.field(EK_MEMBER(label)); }
