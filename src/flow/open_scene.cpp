#include "flow/open_scene.h"

#include "platform/world.h"

void OpenScene::Open() { world().load_scene(scene); }

void OpenScene::describe(ek::Describe<OpenScene>& d) { d.field(EK_MEMBER(scene)).names(ek::NameKind::scene).method(EK_MEMBER(Open)); }
