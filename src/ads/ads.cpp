#include "ads/ads.h"

#include "platform/log.h"
#include "platform/world.h"

void ADs::on_create() {
    _adUnitId = _androidAdUnitId;
    _showAdButton->interactable = false;
}

void ADs::on_start() { runningCoroutine = start_routine(AdsCoroutine()); }

// One look only: a service that is not ready a second in never gets an ad loaded here.
ek::Routine ADs::AdsCoroutine() {
    co_await ek::wait_seconds(1);
    ek::AdService& service = ek::ads(world());
    world().log().info(std::string("AdService.is_initialised = ") + (service.is_initialised() ? "True" : "False"));
    if (service.is_initialised()) stopCoroutine = true;
}

void ADs::on_frame() {
    if (!stopCoroutine) return;
    stop_routine(runningCoroutine);
    stopCoroutine = false;
    LoadAd();
}

void ADs::LoadAd() {
    world().log().info("Loading Ad: " + _adUnitId);
    ek::ads(world()).load(_adUnitId, {{*this, &ADs::on_ad_loaded}, {*this, &ADs::on_ad_failed_to_load}});
}

// One listener whatever the number of loads: a second one would show two ads a press
// and switch the time scale twice.
void ADs::on_ad_loaded(const std::string& unit) {
    world().log().info("Ad Loaded: " + unit);
    if (unit != _adUnitId) return;
    _showAdButton->remove_listeners_of(*this);
    _showAdButton->add_listener(ek::UiButton::Event::click, {*this, &ADs::ShowAd});
    _showAdButton->interactable = true;
}

void ADs::SwitchTimeScale() { world().set_time_scale(world().time_scale() == 0 ? 1.0f : 0.0f); }

void ADs::ShowAd() {
    _showAdButton->interactable = false;
    SwitchTimeScale();
    ek::ads(world()).show(_adUnitId, {{*this, &ADs::on_show_failure},
                                      {*this, &ADs::on_show_start},
                                      {*this, &ADs::on_show_click},
                                      {*this, &ADs::on_show_complete}});
}

// Only a completed ad switches the time scale back and gives its reward. Whatever the
// end, the next ad is loaded.
void ADs::on_show_complete(const std::string& unit, ek::AdCompletion state) {
    if (unit != _adUnitId) return;
    if (state == ek::AdCompletion::completed) {
        world().log().info("Rewarded ad completed");
        SwitchTimeScale();
        for (const ek::Call& reward : onRewarded) reward();
    }
    LoadAd();
}

void ADs::on_ad_failed_to_load(const std::string& unit, ek::AdError error, const std::string& message) {
    world().log().info("Error loading Ad Unit " + unit + ": " + ek::ad_error_name(error) + " - " + message);
}

void ADs::on_show_failure(const std::string& unit, ek::AdError error, const std::string& message) {
    world().log().info("Error showing Ad Unit " + unit + ": " + ek::ad_error_name(error) + " - " + message);
    if (unit == _adUnitId) LoadAd();
}

void ADs::on_show_start(const std::string&) {}
void ADs::on_show_click(const std::string&) {}

// The button may be gone already when the scene ends.
void ADs::on_destroy() {
    if (ek::UiButton* button = _showAdButton.get()) button->remove_listeners_of(*this);
}

void ADs::describe(ek::Describe<ADs>& d) {
    d.about(
         "A rewarded ad behind a button: loaded when the service is ready, the button lit once it has loaded, shown "
         "when pressed")
        .field(EK_MEMBER(_showAdButton))
        .help("the button that shows the ad")
        .field(EK_MEMBER(_androidAdUnitId))
        .help("the ad unit it loads")
        .field(EK_MEMBER(_iOSAdUnitId))
        .help("kept for the levels' data; nothing reads it")
        .field(EK_MEMBER(onRewarded))
        .help("calls made when an ad has been watched to its end")
        .state(EK_MEMBER(_adUnitId))
        .state(EK_MEMBER(stopCoroutine))
        .method(EK_MEMBER(LoadAd))
        .method(EK_MEMBER(ShowAd));
}
