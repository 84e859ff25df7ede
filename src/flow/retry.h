#pragma once
// The death panel's "Try again": this level once more from its start, the knight at full
// health and the score as it was when the level began. (Reloading with the stored health
// would bring back a knight who has already fallen.)
#include <string>

#include "platform/behaviour.h"

class Retry : public ek::Behaviour {
    EK_TYPE(Retry);
    void TryAgain();
    void on_start() override;

private:
    std::string level;     // the level's scene, taken at set-up: it may be outside the build order
    int scoreAtStart = 0;  // the score the level began with
};
