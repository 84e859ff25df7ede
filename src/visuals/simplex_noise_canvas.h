#pragma once
// Random static on the UI image of its object: every pixel a new random colour in every
// frame, for as long as the behaviour is active.
#include "platform/behaviour.h"
#include "platform/graphics.h"
#include "platform/ui.h"

class SimplexNoiseCanvas : public ek::Behaviour {
    EK_TYPE(SimplexNoiseCanvas);
    float scale = 1;  // kept for the scenes; nothing reads it
    float speed = 1;  // kept for the scenes; nothing reads it

    void on_enable() override;
    void on_disable() override;
    void on_start() override;
    void on_destroy() override;

private:
    ek::Routine Animate();

    ek::Ref<ek::UiImage> imageComponent;
    ek::TextureId texture = 0;  // one pixel per unit of the image's rectangle, made once
};
