/*
 * Rewrites the label from the shared score every frame, so awarders need not tell it.
 */
#include "flow/score_manager.h"

#include <string>

void ScoreManager::on_frame() { scoreText->set_text("Score: " + std::to_string(score)); }

void ScoreManager::describe(ek::Describe<ScoreManager>& d) {
    d.shared(EK_MEMBER(score)).field(EK_MEMBER(scoreText));
}
