#pragma once
// Puts the ad service's banner at its position when the scene starts, loads it and shows
// it once loaded; a tap on the banner hides it.
#include <string>

#include "platform/ad_service.h"
#include "platform/behaviour.h"

class BannerAd : public ek::Behaviour {
    EK_TYPE(BannerAd);
    ek::BannerPosition _bannerPosition = ek::BannerPosition::bottom_center;
    std::string _androidAdUnitId = "Banner_Android";
    std::string _iOSAdUnitId = "Banner_iOS";  // read by nothing

    void LoadBanner();

    void on_start() override;

private:
    void OnBannerLoaded();
    void OnBannerError(const std::string& message);
    void OnBannerShown();
    void OnBannerHidden();
    void OnBannerClicked();
    void ShowBannerAd();

    std::string _adUnitId;
};
