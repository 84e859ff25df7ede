#include "flow/wave_hud.h"

#include "platform/world.h"

void WaveHud::on_start() {
    firstWave = spawner->FirstWave();
    callLabel->set_text("");
}

// A call waits for the one on show to have had its time: "Wave 4!" and the arrows that
// follow it a second later are each read whole.
void WaveHud::Call(std::string text) {
    if (callLeft > 0) {
        waiting.push_back(std::move(text));
        return;
    }
    callLabel->set_text(std::move(text));
    callLeft = callSeconds;
}

void WaveHud::on_frame() {
    const float dt = world().delta_time();
    if (callLeft > 0 && (callLeft -= dt) <= 0) {
        if (waiting.empty()) {
            callLabel->set_text("");
        } else {
            callLabel->set_text(std::move(waiting.front()));
            waiting.erase(waiting.begin());
            callLeft = callSeconds;
        }
    }
    if (door->active_self()) {
        if (!doorCalled) Call("The door is open!");
        doorCalled = true;
        waveLabel->set_text("All waves beaten");
        return;
    }
    const ActiveAgent& s = *spawner;
    const int wave = s.currentWave - firstWave + 1;
    const int waves = s.numberOfWaves - firstWave + 1;
    if (wave != shownWave) {
        // The wave number goes up as the last one ends; its soldiers come after the pause.
        // The level may begin further on (saved again while played, or started there).
        const bool first = shownWave < 0;
        shownWave = wave;
        waveStartsIn = first ? s.PauseLeft() : s.waveDelay;
        arrowsCalled = false;
        waveLabel->set_text("Wave " + std::to_string(wave) + " of " + std::to_string(waves));
        if (wave > 1 && !first) Call("Wave " + std::to_string(wave - 1) + " beaten");
    }
    if (waveStartsIn >= 0 && (waveStartsIn -= dt) < 0) Call("Wave " + std::to_string(wave) + "!");
    // Arrows of the wave before may still be falling through the pause.
    if (!arrowsCalled && waveStartsIn < 0 && world().count_with_tag(arrowTag) > 0) {
        arrowsCalled = true;
        Call("Arrows! Keep moving");
    }
}

void WaveHud::describe(ek::Describe<WaveHud>& d) {
    d.about(
         "Says what a wave level is doing: \"Wave 2 of 4\", and a call when a wave starts, when its arrows begin and "
         "when the door opens")
        .field(EK_MEMBER(spawner))
        .help("the level's wave spawner")
        .field(EK_MEMBER(waveLabel))
        .help("the label that shows the wave")
        .field(EK_MEMBER(callLabel))
        .help("the label of the calls")
        .field(EK_MEMBER(door))
        .help("the exit door, whose opening is called")
        .field(EK_MEMBER(arrowTag))
        .help("the tag of the spawner's arrows, whose first fall is called")
        .field(EK_MEMBER(callSeconds))
        .help("how long each call shows", "s")
        .state(EK_MEMBER(firstWave))
        .state(EK_MEMBER(shownWave))
        .state(EK_MEMBER(waveStartsIn))
        .state(EK_MEMBER(arrowsCalled))
        .state(EK_MEMBER(doorCalled))
        .state(EK_MEMBER(callLeft))
        .state(EK_MEMBER(waiting));
}
