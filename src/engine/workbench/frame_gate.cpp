#include "engine/workbench/frame_gate.h"

#include <utility>

namespace ek {

void FrameGate::set_paused(bool on) {
    paused_ = on;
    pending_ = Pending::none;  // a step asked for before a resume is not owed after it
}

FrameGate::Turn FrameGate::take() {
    if (!paused_) return Turn::step;
    const Pending p = std::exchange(pending_, Pending::none);
    if (p == Pending::frame) return Turn::step;
    if (p == Pending::fixed) return Turn::fixed_step;
    ++held_;
    return Turn::hold;
}

}  // namespace ek
