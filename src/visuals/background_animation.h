#pragma once
// Parallax: two background layers placed from the knight's x in every frame, the second
// shifting with him and the third against him, faster.
#include "platform/behaviour.h"

class BackgroundAnimation : public ek::Behaviour {
    EK_TYPE(BackgroundAnimation);
    float playersWay = 0;  // the knight's progress as of the last step

    void on_start() override;
    void on_frame() override;

private:
    ek::Ref<ek::Object> layerTwo;
    ek::Vec2 layerTwoMin{}, layerTwoMax{};  // set at start-up; no step reads them
    float layerTwoPosition = 0;
    ek::Ref<ek::Object> layerThree;
    ek::Vec2 layerThreeMin{}, layerThreeMax{};
    float layerThreePosition = 0;
    float playerMin = -8, playerMax = 8;  // nothing reads them
    ek::Ref<ek::Object> player;
};
