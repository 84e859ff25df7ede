/*
 * Takes the scene name and score at start, and puts that score back before loading the scene
 * again.
 */
#include "flow/retry.h"

#include "flow/fresh_start.h"
#include "flow/score_manager.h"

void Retry::on_start() {
    level = world().scene_name();
    // The score is static and outlives the scene: begin at 300, earn 50, try again, and the
    // reloaded level notes 300 once more.
    scoreAtStart = ScoreManager::score;
}

void Retry::TryAgain() {
    ScoreManager::score = scoreAtStart;
    store_full_health(world());
    world().load_scene(level);
}

void Retry::describe(ek::Describe<Retry>& d) {
    d.about(
         "The death panel's Try again: this level from its start, the knight at full health and the score it began "
         "with")
        .state(EK_MEMBER(level))
        .state(EK_MEMBER(scoreAtStart))
        .method(EK_MEMBER(TryAgain));
}
