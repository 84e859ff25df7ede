#include "flow/warpdoor.h"

#include "platform/physics.h"
#include "platform/world.h"
#include "player/player.h"

void warpdoor::on_trigger(ek::Collider& other) {
    ek::Object& o = other.object();
    if (o.tag() != "Player" || !o.find<Player>()) return;
    if (scene.empty()) world().load_scene(world().active_scene_index() + 1);
    else world().load_scene(scene);
}

void warpdoor::describe(ek::Describe<warpdoor>& d) { d.field(EK_MEMBER(scene)).names(ek::NameKind::scene); }
