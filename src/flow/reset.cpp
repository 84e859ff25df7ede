/*
 * Takes the active scene's index at start, and Check loads that same index again.
 */
#include "flow/reset.h"

#include "platform/world.h"

void Reset::on_start() { currentLevel = world().active_scene_index(); }
void Reset::Check() { world().load_scene(currentLevel); }

void Reset::describe(ek::Describe<Reset>& d) { d.state(EK_MEMBER(currentLevel)).method(EK_MEMBER(Check)); }
