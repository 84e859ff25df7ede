#include "game/register.h"

void register_game_types() {}
