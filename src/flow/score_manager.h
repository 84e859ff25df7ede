#pragma once
// The run's score counter and the label that shows it.
#include "platform/behaviour.h"
#include "platform/ui.h"
#include "platform/world.h"

class ScoreManager : public ek::Behaviour {
    EK_TYPE(ScoreManager);
    static inline int score = 0;  // the whole run's; starts, restarts and tries set it
    ek::Ref<ek::UiText> scoreText;

    // Points for something done in play (a kill, a dodged fireball, the boss): none once
    // the level's knight has fallen, for what falls behind the death panel was not dodged.
    static void award(ek::World& world, int points);

    void on_frame() override;
};
