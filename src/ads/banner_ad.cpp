/*
 * Brings up the banner through a chain of service callbacks: the start sets the unit and position
 * and asks for a load, the loaded answer asks for the show, and a click on the shown banner hides
 * it. An error ends the chain with a log line.
 */
#include "ads/banner_ad.h"

#include "platform/log.h"
#include "platform/world.h"

// The position goes first, so that a position set in the scene applies to the first banner.
void BannerAd::on_start() {
    // Must be set before LoadBanner, which sends this copy and not the described field; a later
    // change to the field has no effect until the next start.
    _adUnitId = _androidAdUnitId;
    ek::ads(world()).set_banner_position(_bannerPosition);
    LoadBanner();
}

void BannerAd::LoadBanner() {
    ek::ads(world()).load_banner(_adUnitId, {{*this, &BannerAd::OnBannerLoaded}, {*this, &BannerAd::OnBannerError}});
}

// The show is asked for only from here, so a banner that never loads is never shown.
void BannerAd::OnBannerLoaded() {
    world().log().info("Banner loaded");
    ShowBannerAd();
}

void BannerAd::ShowBannerAd() {
    ek::ads(world()).show_banner(
        _adUnitId,
        {{*this, &BannerAd::OnBannerShown}, {*this, &BannerAd::OnBannerHidden}, {*this, &BannerAd::OnBannerClicked}});
}

// Nothing is retried: after an error another attempt needs a new call to LoadBanner.
void BannerAd::OnBannerError(const std::string& message) { world().log().info("Banner Error: " + message); }

void BannerAd::OnBannerClicked() { ek::ads(world()).hide_banner(false); }
// Empty, but handed to show_banner along with the click handler.
void BannerAd::OnBannerShown() {}
void BannerAd::OnBannerHidden() {}

void BannerAd::describe(ek::Describe<BannerAd>& d) {
    d.about("Puts the ad service's banner on the screen when the scene starts; a tap on it hides it")
        .enumeration(EK_MEMBER(_bannerPosition), ek::banner_position_names())
        .help("where the banner stands on the screen")
        .field(EK_MEMBER(_androidAdUnitId))
        .help("the banner's ad unit")
        .field(EK_MEMBER(_iOSAdUnitId))
        .help("kept for the levels' data; nothing reads it")
        .state(EK_MEMBER(_adUnitId))
        .method(EK_MEMBER(LoadBanner));
}
