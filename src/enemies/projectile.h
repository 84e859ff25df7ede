#pragma once
// What arrows and fireballs share.
#include "platform/object.h"

// Hangs the projectile's body still while the game is paused, and lets it go on after.
void hold_while_paused(ek::Object& projectile);
