/*
 * Swaps a label between its starting text and the touch wording, asking again each frame.
 */
#include "menu/keyboard_hint.h"

#include "platform/device.h"

// Must be read before the first on_frame, which overwrites the label's text.
void KeyboardHint::on_start() { keys_ = label->text; }

void KeyboardHint::on_frame() { label->set_text(ek::has_keyboard(world()) ? keys_ : touch); }

void KeyboardHint::describe(ek::Describe<KeyboardHint>& d) {
    d.about("A line naming keys, shown only where the player has a keyboard (blank on a phone's touch screen)")
        .field(EK_MEMBER(label))
        .help("the line, whose text the data writes")
        .field(EK_MEMBER(touch))
        .help("what the line says on a touch screen without a keyboard (\"Strike me\" for \"Strike me (H)\")");
}
