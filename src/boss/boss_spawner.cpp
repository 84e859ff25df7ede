/*
 * Describes no members, as the type has no fields.
 */
#include "boss/boss_spawner.h"

void BossSpawner::describe(ek::Describe<BossSpawner>&) {}
