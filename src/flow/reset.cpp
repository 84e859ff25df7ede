/*
 * Notes the running scene at start and loads it again on Check. The start has to come first: until
 * then levelName is empty.
 */
#include "flow/reset.h"

#include "platform/world.h"

void Reset::on_start() {
    currentLevel = world().active_scene_index();
    levelName = world().scene_name();
}
void Reset::Check() { world().load_scene(levelName); }

void Reset::describe(ek::Describe<Reset>& d) {
    d.about("Loads the level it sits in again, the score and the stored health as they are")
        .state(EK_MEMBER(currentLevel))
        .state(EK_MEMBER(levelName))
        .method(EK_MEMBER(Check));
}
