/*
 * Places both layers afresh from the knight's x in each frame; no offset builds up, so a sudden
 * move of the knight takes them straight to their new places.
 */
#include "visuals/background_animation.h"

#include "platform/world.h"

using namespace ek;

void BackgroundAnimation::on_start() {
    layerTwoMin = {-0.05f, 1.22f};
    layerTwoMax = {0.12f, 1.22f};
    layerThreeMin = {-0.23f, 1.22f};
    layerThreeMax = {-0.04f, 1.22f};
}

void BackgroundAnimation::on_frame() {
    float p = player->position().x;
    // Progress counts steps of 0.15 units from x = -8: 0 there, about 53.3 at x = 0 and 106.7 at x
    // = 8.
    playersWay = (p + 8) / 0.15f;
    // Runs from -0.05 at x = -8 to about 0.13 at x = 8; nothing clamps it beyond.
    layerTwoPosition = playersWay * 0.0017f - 0.05f;
    layerTwo->set_position({layerTwoPosition, 1.22f, 0});
    // Over the same walk this goes from -0.23 to about -0.52.
    layerThreePosition = playersWay * -0.0027f - 0.23f;
    layerThree->set_position({layerThreePosition, 1.22f, 0});
}

void BackgroundAnimation::describe(Describe<BackgroundAnimation>& d) {
    d.about(
         "Parallax: two background layers placed from the knight's x in every frame, one shifting with him and one "
         "against him")
        .field(EK_MEMBER(layerTwo))
        .help("the layer that shifts with the knight")
        .state(EK_MEMBER(layerTwoMin))
        .state(EK_MEMBER(layerTwoMax))
        .state(EK_MEMBER(layerTwoPosition))
        .field(EK_MEMBER(layerThree))
        .help("the layer that shifts against him, faster")
        .state(EK_MEMBER(layerThreeMin))
        .state(EK_MEMBER(layerThreeMax))
        .state(EK_MEMBER(layerThreePosition))
        .state(EK_MEMBER(playerMin))
        .state(EK_MEMBER(playerMax))
        .field(EK_MEMBER(playersWay))
        .help("the knight's progress as of the last frame (state)")
        .field(EK_MEMBER(player))
        .help("the knight");
}
