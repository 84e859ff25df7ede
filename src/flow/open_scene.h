#pragma once
// A menu button's way to a scene kept outside the build order (the practice yard).
#include <string>

#include "platform/behaviour.h"

class OpenScene : public ek::Behaviour {
    EK_TYPE(OpenScene);
    std::string scene;
    void Open();
};
