/*
 * Passes the scene name set in its field to the world, so one behaviour serves many buttons and
 * needs no build index.
 */
#include "flow/open_scene.h"

#include "platform/world.h"

void OpenScene::Open() { world().load_scene(scene); }

void OpenScene::describe(ek::Describe<OpenScene>& d) {
    d.about("A button's way to any scene by name: a level outside the build order, the practice yard")
        .field(EK_MEMBER(scene))
        .names(ek::NameKind::scene)
        .help("the scene Open loads, by name")
        .method(EK_MEMBER(Open));
}
