#pragma once
// Says what is happening in a wave level: "Wave 2 of 4" while it lasts, and a short call
// when a wave starts, when its arrows begin to fall and when the exit door opens, the
// calls one after the other, each shown its time.
#include <string>
#include <vector>

#include "enemies/active_agent.h"
#include "platform/behaviour.h"
#include "platform/ui.h"

class WaveHud : public ek::Behaviour {
    EK_TYPE(WaveHud);
    ek::Ref<ActiveAgent> spawner;
    ek::Ref<ek::UiText> waveLabel;  // "Wave 2 of 4"
    ek::Ref<ek::UiText> callLabel;  // the calls, each for a moment
    ek::Ref<ek::Object> door;
    std::string arrowTag = "Arrow";  // what the spawner's arrows are tagged
    float callSeconds = 2.5f;        // of game time: a call waits out a pause

    void on_start() override;
    void on_frame() override;

private:
    void Call(std::string text);

    int firstWave = 0;   // the spawner's wave at the level's start
    int shownWave = -1;  // the wave the label shows
    float waveStartsIn = 0;  // the pause before the wave's soldiers, counted down
    bool arrowsCalled = false;
    bool doorCalled = false;
    float callLeft = 0;                // of the call on show
    std::vector<std::string> waiting;  // the calls after it, in turn
};
