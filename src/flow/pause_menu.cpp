#include "flow/pause_menu.h"

#include "platform/world.h"

void PauseMenu::on_frame() {
    bool paused = PauseObject->active_self();
    world().set_time_scale(paused ? 0.0f : 1.0f);
    PauseCheck = paused;
}

void PauseMenu::Pause() {
    PauseObject->set_active(true);
    for (auto& t : Touch) t->set_active(false);
}

void PauseMenu::resume() {
    PauseObject->set_active(false);
    for (auto& t : Touch) t->set_active(true);
}

void PauseMenu::describe(ek::Describe<PauseMenu>& d) {
    d.field(EK_MEMBER(Touch))
        .field(EK_MEMBER(PauseObject))
        .shared(EK_MEMBER(PauseCheck))
        .method(EK_MEMBER(Pause))
        .method(EK_MEMBER(resume));
}
