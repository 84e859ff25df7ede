#pragma once
// Scrolls its object sideways at a steady speed and puts it back at its start once it
// has passed its destination: a layer that wraps.
#include "platform/behaviour.h"

class MoveBackground : public ek::Behaviour {
    EK_TYPE(MoveBackground);
    float speed = 0;           // negative: to the left
    float PontoDeDestino = 0;  // at or past it, the object jumps back
    float PontoOriginal = 0;   // to here

    void on_frame() override;

private:
    float x = 0;
};
