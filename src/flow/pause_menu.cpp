#include "flow/pause_menu.h"

#include "platform/world.h"

// The id is kept because on_disable needs it to take this listener off again.
void PauseMenu::on_enable() { focus_ = ek::add_focus_lost_listener(world(), {*this, &PauseMenu::FocusLost}); }
void PauseMenu::on_disable() { ek::remove_focus_lost_listener(world(), focus_); }

void PauseMenu::on_frame() {
    CloseUnderEnding();
    bool paused = PauseObject->active_self();
    world().set_time_scale(paused ? 0.0f : 1.0f);
    PauseCheck = paused;
}

// The pause button is there to press: the level is being played, not paused or lost.
bool PauseMenu::CanPause() const { return !PauseButton || PauseButton->active(); }

void PauseMenu::on_late_step() {
    CloseUnderEnding();
    if (CanPause() && !PauseObject->active_self()) ek::keep_screen_awake(world());
}

// A pause tapped in the frame the knight fell (the tap comes first, the blow in the same
// frame's physics) would leave the pause panel over the death panel: the fall, which hid
// the pause button, ends the pause.
void PauseMenu::CloseUnderEnding() {
    if (PauseObject->active_self() && !CanPause()) PauseObject->set_active(false);
}

void PauseMenu::FocusLost() {
    if (CanPause()) Pause();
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
    d.about(
         "The pause and resume buttons: the game is paused exactly while the pause panel is shown, and a player who "
         "looks away finds it paused")
        .field(EK_MEMBER(Touch))
        .help("the touch controls, hidden while paused")
        .field(EK_MEMBER(PauseObject))
        .help("the pause panel")
        .field(EK_MEMBER(PauseButton))
        .help("the pause button: looking away pauses only while it could be pressed; none, always")
        .shared(EK_MEMBER(PauseCheck))
        .method(EK_MEMBER(Pause))
        .method(EK_MEMBER(resume));
}
