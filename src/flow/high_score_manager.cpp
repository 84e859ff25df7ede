/*
 * Copies the stored best into a static at scene start, 0 if the key holds nothing; a best stored
 * later in the scene is not picked up here.
 */
#include "flow/high_score_manager.h"

#include "platform/settings.h"
#include "platform/world.h"

void HighScoreManager::on_start() { highScore = world().settings().get_int(highScoreKey, 0); }

void HighScoreManager::describe(ek::Describe<HighScoreManager>& d) {
    d.about("Reads the best score from the settings when its scene starts")
        .shared(EK_MEMBER(highScore))
        .field(EK_MEMBER(highScoreKey))
        .help("the settings key the best score is kept under");
}
