#pragma once
// The workbench's pause: whether the next frame of the loop steps the game, and with what
// frame time. A held frame still reads the window's events and shows the picture, but
// the game's clock, routines and physics stand still.
#include <cstdint>

namespace ek {

class FrameGate {
public:
    bool paused() const { return paused_; }
    void set_paused(bool on);
    // While paused: the next frame runs with its own frame time, or with one fixed step's.
    void step_frame() { pending_ = Pending::frame; }
    void step_fixed() { pending_ = Pending::fixed; }

    // What the next frame does: step the game with its own frame time, hold it (draw and
    // read the window only), or step it by one fixed step's time (World::fixed_delta).
    enum class Turn { step, hold, fixed_step };
    Turn take();
    std::uint64_t held_frames() const { return held_; }

private:
    enum class Pending { none, frame, fixed };
    bool paused_ = false;
    Pending pending_ = Pending::none;
    std::uint64_t held_ = 0;
};

}  // namespace ek
