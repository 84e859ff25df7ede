#pragma once
// The rewarded ad behind a button: a second after the scene starts it asks whether the
// ad service is ready, loads its ad unit if so, enables the button once the ad has
// loaded, and shows it when the button is pressed, switching the time scale meanwhile.
// Once a show is over it loads the next ad, so the button lights again; a completed ad
// calls `onRewarded` (the scene binds what it gives).
#include <string>
#include <vector>

#include "platform/ad_service.h"
#include "platform/behaviour.h"
#include "platform/ui.h"

class ADs : public ek::Behaviour {
    EK_TYPE(ADs);
    ek::Ref<ek::UiButton> _showAdButton;
    std::string _androidAdUnitId = "Rewarded_Android";
    std::string _iOSAdUnitId = "Rewarded_iOS";  // read by nothing
    std::vector<ek::Call> onRewarded;           // called when an ad has been watched to its end

    void LoadAd();
    void ShowAd();

    void on_create() override;
    void on_start() override;
    void on_frame() override;
    void on_destroy() override;

    // The service's answers.
    void on_ad_loaded(const std::string& unit);
    void on_ad_failed_to_load(const std::string& unit, ek::AdError error, const std::string& message);
    void on_show_failure(const std::string& unit, ek::AdError error, const std::string& message);
    void on_show_start(const std::string& unit);
    void on_show_click(const std::string& unit);
    void on_show_complete(const std::string& unit, ek::AdCompletion state);

private:
    ek::Routine AdsCoroutine();
    void SwitchTimeScale();

    std::string _adUnitId;
    ek::RoutineId runningCoroutine;  // a handle, not a value: left out of the describe table
    bool stopCoroutine = false;
};
