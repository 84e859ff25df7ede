/*
 * Resets the score and stored health, then loads "Wave" by name, so its place in the build order
 * doesn't matter.
 */
#include "flow/restart.h"

#include "flow/fresh_start.h"
#include "platform/world.h"

void Restart::RestartGame() {
    fresh_game(world());
    world().load_scene("Wave");
}

void Restart::describe(ek::Describe<Restart>& d) {
    d.about("Starts the game over at the wave level, the score and the knight's health fresh")
        .method(EK_MEMBER(RestartGame));
}
