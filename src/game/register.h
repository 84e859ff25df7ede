#pragma once
// Registers every game behaviour and static with the engine's type table.
void register_game_types();
