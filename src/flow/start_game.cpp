/*
 * Resets the score and stored health, then loads by build index: a menu at 0 opens scene 1, so
 * reordering scenes changes where it leads.
 */
#include "flow/start_game.h"

#include "flow/fresh_start.h"
#include "platform/world.h"

void StartGame::OnClickstart() {
    fresh_game(world());
    world().load_scene(world().active_scene_index() + 1);
}

void StartGame::describe(ek::Describe<StartGame>& d) {
    d.about("The main menu's start: a new game (score 0, full health) in the scene after this one in the build order")
        .method(EK_MEMBER(OnClickstart));
}
