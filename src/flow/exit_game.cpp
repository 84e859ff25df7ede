/*
 * Loads the menu scene by name, leaving the score and the stored settings untouched.
 */
#include "flow/exit_game.h"

#include "platform/world.h"

void ExitGame::MainMenu() { world().load_scene("Mainmenu"); }

void ExitGame::describe(ek::Describe<ExitGame>& d) {
    d.about("Back to the main menu; nothing else changes").method(EK_MEMBER(MainMenu));
}
