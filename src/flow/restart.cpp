/*
 * Resets the score and health through fresh_game, then loads "Wave" by name from any scene.
 */
#include "flow/restart.h"

#include "flow/fresh_start.h"
#include "platform/world.h"

void Restart::RestartGame() {
    fresh_game(world());
    world().load_scene("Wave");
}

void Restart::describe(ek::Describe<Restart>& d) { d.method(EK_MEMBER(RestartGame)); }
