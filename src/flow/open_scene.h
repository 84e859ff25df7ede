#pragma once
// A menu button's way to a scene by name: one kept outside the build order (the practice
// yard, a level of one's own) or any other.
#include <string>

#include "platform/behaviour.h"

class OpenScene : public ek::Behaviour {
    EK_TYPE(OpenScene);
    std::string scene;
    void Open();
};
