/*
 * Starts the ad service as soon as the object is created, choosing the game id by platform and
 * passing two callbacks that only log the outcome. No other behaviour is told that the service is
 * ready: ADs asks the service itself, one second after its own start.
 */
#include "ads/interstitial_ad_script.h"

#include "platform/log.h"
#include "platform/world.h"

void InterstitialAdScript::on_create() { Initialize(); }

void InterstitialAdScript::Initialize() {
    // A two-way choice: any platform that is not iOS, a desktop included, takes the Android id.
    _gameId = world().is_ios() ? _iOSGameId : _androidGameId;
    ek::ads(world()).initialise(_gameId, _testMode,
                                {{*this, &InterstitialAdScript::on_initialization_complete},
                                 {*this, &InterstitialAdScript::on_initialization_failed}});
}

void InterstitialAdScript::on_initialization_complete() { world().log().info("Ad service initialisation complete."); }

// Logged as an error, with no second try; an ADs that then finds the service not initialised loads
// no ad.
void InterstitialAdScript::on_initialization_failed(ek::AdError error, const std::string& message) {
    world().log().error(std::string("Ad service initialisation failed: ") + ek::ad_error_name(error) + " - " + message);
}

void InterstitialAdScript::describe(ek::Describe<InterstitialAdScript>& d) {
    d.about("Starts the ad service with the game id of the platform the game runs on")
        .field(EK_MEMBER(_androidGameId))
        .help("the game's id with the ad service, where the game runs but on iOS")
        .field(EK_MEMBER(_iOSGameId))
        .help("the game's id with the ad service on iOS")
        .field(EK_MEMBER(_testMode))
        .help("asks the service for test ads only")
        .state(EK_MEMBER(_gameId))
        .method(EK_MEMBER(Initialize));
}
