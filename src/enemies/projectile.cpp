/*
 * Ties a projectile's body simulation to the pause flag, afresh on each call.
 */
#include "enemies/projectile.h"

#include "flow/pause_menu.h"
#include "platform/physics.h"

void hold_while_paused(ek::Object& projectile) { projectile.get<ek::Body>().set_simulated(!PauseMenu::PauseCheck); }
