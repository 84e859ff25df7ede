/*
 * Loads the menu by scene name, whatever its place in the build order.
 */
#include "flow/exit_game.h"

#include "platform/world.h"

void ExitGame::MainMenu() { world().load_scene("Mainmenu"); }

void ExitGame::describe(ek::Describe<ExitGame>& d) { d.method(EK_MEMBER(MainMenu)); }
