/*
 * Runs the banner as a chain of ad service callbacks: the start asks for a load, the loaded
 * callback asks for the show, and a click hides the banner. A failed load ends the chain with a
 * log line and is not tried again here. The load and the show must name the same unit, so both
 * read _adUnitId.
 */
#include "ads/banner_ad.h"

#include "platform/log.h"
#include "platform/world.h"

// The position goes first, so that a position set in the scene applies to the first banner.
void BannerAd::on_start() {
    // Set before LoadBanner, which reads it at once; until then it is empty.
    _adUnitId = _androidAdUnitId;
    ek::ads(world()).set_banner_position(_bannerPosition);
    LoadBanner();
}

void BannerAd::LoadBanner() {
    ek::ads(world()).load_banner(_adUnitId, {{*this, &BannerAd::OnBannerLoaded}, {*this, &BannerAd::OnBannerError}});
}

void BannerAd::OnBannerLoaded() {
    world().log().info("Banner loaded");
    ShowBannerAd();
}

void BannerAd::ShowBannerAd() {
    ek::ads(world()).show_banner(
        _adUnitId,
        {{*this, &BannerAd::OnBannerShown}, {*this, &BannerAd::OnBannerHidden}, {*this, &BannerAd::OnBannerClicked}});
}

void BannerAd::OnBannerError(const std::string& message) { world().log().info("Banner Error: " + message); }

void BannerAd::OnBannerClicked() { ek::ads(world()).hide_banner(false); }
void BannerAd::OnBannerShown() {}
void BannerAd::OnBannerHidden() {}

void BannerAd::describe(ek::Describe<BannerAd>& d) {
    d.enumeration(EK_MEMBER(_bannerPosition), ek::banner_position_names())
        .field(EK_MEMBER(_androidAdUnitId))
        .field(EK_MEMBER(_iOSAdUnitId))
        .state(EK_MEMBER(_adUnitId))
        .method(EK_MEMBER(LoadBanner));
}
