/*
 * Copies the stored best into a shared static at start; a missing key gives 0.
 */
#include "flow/high_score_manager.h"

#include "platform/settings.h"
#include "platform/world.h"

void HighScoreManager::on_start() { highScore = world().settings().get_int(highScoreKey, 0); }

void HighScoreManager::describe(ek::Describe<HighScoreManager>& d) {
    d.shared(EK_MEMBER(highScore)).field(EK_MEMBER(highScoreKey));
}
