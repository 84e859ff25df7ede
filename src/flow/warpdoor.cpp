/*
 * Sends the knight on to another scene when he touches the door's trigger.
 */
#include "flow/warpdoor.h"

#include "platform/physics.h"
#include "platform/world.h"
#include "player/player.h"

void warpdoor::on_trigger(ek::Collider& other) {
    ek::Object& o = other.object();
    // An object tagged "Player" that carries no Player component is ignored too.
    if (o.tag() != "Player" || !o.find<Player>()) return;
    // With scene index 2 active, an empty name loads index 3.
    if (scene.empty()) world().load_scene(world().active_scene_index() + 1);
    else world().load_scene(scene);
}

void warpdoor::describe(ek::Describe<warpdoor>& d) {
    d.about("The level's exit: the knight walking into its trigger goes on to the next level")
        .field(EK_MEMBER(scene))
        .names(ek::NameKind::scene)
        .help("the scene it leads to, by name; \"\" the next one in the build order");
}
