/*
 * Picks a game id and starts the ad service with it, then leaves the outcome to two callbacks that
 * do nothing but log. No ad is loaded or shown here.
 */
#include "ads/interstitial_ad_script.h"

#include "platform/log.h"
#include "platform/world.h"

void InterstitialAdScript::on_create() { Initialize(); }

void InterstitialAdScript::Initialize() {
    // Whatever is not iOS takes the Android id.
    _gameId = world().is_ios() ? _iOSGameId : _androidGameId;
    ek::ads(world()).initialise(_gameId, _testMode,
                                {{*this, &InterstitialAdScript::on_initialization_complete},
                                 {*this, &InterstitialAdScript::on_initialization_failed}});
}

void InterstitialAdScript::on_initialization_complete() { world().log().info("Ad service initialisation complete."); }

// A failure changes no state and starts no second attempt; Initialize can be called again, and
// picks the id afresh.
void InterstitialAdScript::on_initialization_failed(ek::AdError error, const std::string& message) {
    world().log().error(std::string("Ad service initialisation failed: ") + ek::ad_error_name(error) + " - " + message);
}

void InterstitialAdScript::describe(ek::Describe<InterstitialAdScript>& d) {
    d.field(EK_MEMBER(_androidGameId))
        .field(EK_MEMBER(_iOSGameId))
        .field(EK_MEMBER(_testMode))
        .state(EK_MEMBER(_gameId))
        .method(EK_MEMBER(Initialize));
}
