#pragma once
// A listener for tests, on the object of the button it hears: notes each event it gets as
// "Name.kind" (the object's name) and counts the clicks.
#include <string>
#include <vector>

#include "platform/behaviour.h"
#include "platform/ui.h"

namespace ek::test {

class ButtonEar : public Behaviour {
    EK_TYPE(ButtonEar) {}
    std::vector<std::string>* notes = nullptr;
    int clicks = 0;

    void Press() { note("press"); }
    void Release() { note("release"); }
    void Click() {
        ++clicks;
        note("click");
    }

    // An ear on `b`'s object that hears the events named (press, release, click).
    static ButtonEar& on(UiButton& b, std::vector<std::string>* notes, bool press, bool release, bool click) {
        static bool registered = (Registry::types().add<ButtonEar>(), true);
        (void)registered;
        ButtonEar& ear = b.object().add<ButtonEar>();
        ear.notes = notes;
        if (press) b.add_listener(UiButton::Event::press, {ear, &ButtonEar::Press});
        if (release) b.add_listener(UiButton::Event::release, {ear, &ButtonEar::Release});
        if (click) b.add_listener(UiButton::Event::click, {ear, &ButtonEar::Click});
        return ear;
    }

private:
    void note(const char* kind) {
        if (notes) notes->push_back(object().name() + "." + kind);
    }
};

}  // namespace ek::test
