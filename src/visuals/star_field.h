#pragma once
// A night sky painted once, when first drawn: opaque black with grey-to-white single-pixel
// stars, shown by a new object "StarField" whose lower-left corner is the world origin.
// The texture lives as long as that object.
#include "platform/behaviour.h"
#include "platform/graphics.h"

class StarField : public ek::Behaviour {
    EK_TYPE(StarField);
    int width = 512;
    int height = 512;
    float starDensity = 0.01f;   // the chance that a pixel is a star
    float starBrightness = 2;    // the brightest grey a star may have; 1 and above is white

    void on_start() override;

private:
    ek::TextureId texture = 0;
};
