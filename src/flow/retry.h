#pragma once
// The death panel's "Try again": this level once more from its start, the knight at full
// health and the score as it was when the level began. (Reloading with the stored health
// would bring back a knight who has already fallen.)
#include "platform/behaviour.h"

class Retry : public ek::Behaviour {
    EK_TYPE(Retry);
    void TryAgain();
    void on_start() override;

private:
    int level = 0;         // the level's place in the build order, taken at set-up
    int scoreAtStart = 0;  // the score the level began with
};
