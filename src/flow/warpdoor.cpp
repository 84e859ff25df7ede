/*
 * Loads the next build index only for an object that has both the "Player" tag and a Player
 * behaviour.
 */
#include "flow/warpdoor.h"

#include "platform/physics.h"
#include "platform/world.h"
#include "player/player.h"

void warpdoor::on_trigger(ek::Collider& other) {
    ek::Object& o = other.object();
    if (o.tag() == "Player" && o.find<Player>()) world().load_scene(world().active_scene_index() + 1);
}

void warpdoor::describe(ek::Describe<warpdoor>&) {}
