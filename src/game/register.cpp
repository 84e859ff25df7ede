#include "game/register.h"

#include "flow/high_score_manager.h"
#include "flow/pause_menu.h"
#include "flow/score_manager.h"
#include "flow/training_dummy.h"
#include "player/movement.h"
#include "player/player.h"

void register_game_types() {
    static bool done = false;
    if (done) return;
    done = true;
    auto& types = ek::Registry::types();
    types.add<Player>("Player");
    types.add<Movement>("Movement");
    types.add<ScoreManager>("ScoreManager");
    types.add<HighScoreManager>("HighScoreManager");
    types.add<PauseMenu>("PauseMenu");
    types.add<TrainingDummy>("TrainingDummy");

    auto& statics = ek::Statics::all();
    statics.add("ScoreManager.score", &ScoreManager::score);
    statics.add("HighScoreManager.highScore", &HighScoreManager::highScore);
    statics.add("PauseMenu.PauseCheck", &PauseMenu::PauseCheck);
}
