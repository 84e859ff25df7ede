#pragma once
// The death panel's second chance, once a level: the knight rises where he fell, at full
// health, the score kept. A rise banked by an ad in the menu is spent with a tap ("Rise
// again"); without one the panel offers an ad ("Watch an ad to rise again"), shown by the
// ADs whose button is `adOffer`, which calls Rise once the ad has been watched to its end.
#include <string>

#include "platform/behaviour.h"
#include "player/player.h"

class RiseAgain : public ek::Behaviour {
    EK_TYPE(RiseAgain);
    ek::Ref<Player> knight;
    ek::Ref<ek::Object> adOffer;      // "Watch an ad to rise again"
    ek::Ref<ek::Object> bankedOffer;  // "Rise again", while a rise is banked
    std::string risesKey = "Rises";

    // The ad was watched: the fallen knight rises.
    void Rise();
    // The banked rise's button: one is spent and the knight rises.
    void RiseBanked();

    void on_start() override;

private:
    void Offer();  // shows the offer that fits, or none once he has risen
    bool risen = false;
};
