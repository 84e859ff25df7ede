#include "flow/score_manager.h"

#include <string>

#include "player/player.h"

void ScoreManager::award(ek::World& world, int points) {
    // Gone or not: a knight who has fallen is inactive once his death has played out.
    for (ek::Object& o : world.tagged("Player"))
        if (auto knight = o.find<Player>(); knight && knight->fallen()) return;
    score += points;
}

void ScoreManager::on_frame() { scoreText->set_text("Score: " + std::to_string(score)); }

void ScoreManager::describe(ek::Describe<ScoreManager>& d) {
    d.about("The run's score, shown on a label in every frame")
        .shared(EK_MEMBER(score))
        .field(EK_MEMBER(scoreText))
        .help("the label that shows the score");
}
