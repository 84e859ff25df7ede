/*
 * Describes a behaviour without fields, so one sentence is all.
 */
#include "boss/boss_spawner.h"

void BossSpawner::describe(ek::Describe<BossSpawner>& d) { d.about("Kept for the boss level's data: it does nothing"); }
