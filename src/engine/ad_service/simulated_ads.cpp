// The simulated ad service: start-up, loads, shows and the banner, all answered through
// one queue of callbacks.
#include "engine/ad_service/simulated_ads.h"

#include "engine/input/input_system.h"

namespace ek {

const char* ad_error_name(AdError e) {
    switch (e) {
    case AdError::internal_error: return "internal_error";
    case AdError::invalid_argument: return "invalid_argument";
    case AdError::not_initialized: return "not_initialized";
    case AdError::no_fill: return "no_fill";
    case AdError::not_ready: return "not_ready";
    case AdError::already_showing: return "already_showing";
    case AdError::show_failed: return "show_failed";
    case AdError::timeout: return "timeout";
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn when a new one is not handled.
    return "unknown_error";
}

const char* ad_completion_name(AdCompletion c) {
    switch (c) {
    case AdCompletion::completed: return "completed";
    case AdCompletion::skipped: return "skipped";
    case AdCompletion::unknown: return "unknown";
    }
    return "unknown";
}

const std::vector<std::string>& banner_position_names() {
    static const std::vector<std::string> names{"top_left",    "top_center",   "top_right", "bottom_left",
                                                "bottom_center", "bottom_right", "center"};
    return names;
}

// The order is part of the contract: parse_ads_mode turns an index into an AdsMode, so a name must
// stand at its enumerator's value.
const std::vector<std::string>& ads_mode_names() {
    static const std::vector<std::string> names{"ok", "no-init", "init-fail", "load-fail", "show-fail", "skip"};
    return names;
}

bool parse_ads_mode(std::string_view name, AdsMode& out) {
    const auto& names = ads_mode_names();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) {
            // "load-fail" is found at index 3 and becomes the AdsMode of value 3. An unknown name
            // returns false and leaves `out` as it was.
            out = static_cast<AdsMode>(i);
            return true;
        }
    return false;
}

SimulatedAds& simulated_ads(World& w) { return impl_of(w).system<SimulatedAds>(); }
AdService& ads(World& w) { return simulated_ads(w); }

SimulatedAds::SimulatedAds(WorldImpl& w) : w_(w) {
    // The handler holds `this`, so the service must stay at its address for as long as the input
    // system may call it.
    w.system<InputSystem>().set_capture([this](const InputEvent& e) { return capture(e); });
}

// --- the queue ---

void SimulatedAds::queue(Ref<Component> owner, const char* what, std::function<void()> call,
                         std::function<void()> effect) {
    // The two callbacks have different jobs: `effect` updates the service's own state, `call`
    // tells the listener. Both wait until the latency has passed on the service's clock.
    queue_.push_back({clock_ + latency_, std::move(effect), owner, what, std::move(call)});
}

void SimulatedAds::begin_frame(float unscaled_dt) {
    // Unscaled time is used, so answers and the countdown go on when the game's time is slowed or
    // stopped.
    clock_ += static_cast<double>(unscaled_dt);
    if (overlay_.up) overlay_.time += unscaled_dt;
    constexpr double slack = 1e-9;  // sums of float frame times land a hair short

    // Expired waits are handled before the queue, so a load whose limit falls in the same frame as
    // the start's outcome times out.
    for (std::size_t i = 0; i < waiting_.size();) {
        if (waiting_[i].deadline <= clock_ + slack) {
            // Taken out before the erase, which destroys the entry. The index stays put afterwards
            // because the next entry has moved into this place.
            auto gave_up = std::move(waiting_[i].gave_up);
            waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(i));
            gave_up();
        } else {
            ++i;
        }
    }

    // What is due now, in the order it was asked for; answers queued while these are
    // delivered wait for a later frame, so an answer never comes inside its request.
    std::vector<Pending> due;
    // One full turn of the queue with the length fixed beforehand: each entry leaves the front,
    // and those not yet due rejoin at the back in their old order. If A and C are due and B is
    // not, A and C are delivered and B stays.
    for (std::size_t i = 0, n = queue_.size(); i < n; ++i) {
        Pending p = std::move(queue_.front());
        queue_.pop_front();
        if (p.due <= clock_ + slack) due.push_back(std::move(p));
        else queue_.push_back(std::move(p));
    }
    for (Pending& p : due) {
        // The effect comes first, so a listener told that an ad has loaded can show it at once. It
        // runs even when the owner is gone; only the call is dropped then.
        if (p.effect) p.effect();
        if (!p.call) continue;
        if (Component* c = p.owner.get()) w_.guarded(*c, p.what, p.call);
    }
}

// --- start-up ---

void SimulatedAds::initialise(std::string game_id, bool test_mode, AdInitListeners listeners) {
    auto failed = [&](AdError e, std::string message, std::function<void()> effect) {
        answer(listeners.failed, "on_initialization_failed", std::move(effect), e, std::move(message));
    };
    // Refused before the start is counted, so this answer carries no init_outcome; with one, the
    // count would fall without having risen.
    if (game_id.empty()) return failed(AdError::invalid_argument, "the game id is empty", {});
    test_mode_ = test_mode;
    ++inits_under_way_;
    switch (mode_) {
    // The count stays raised, so loads asked for in this mode wait and then fail with a timeout,
    // not as uninitialised.
    case AdsMode::no_init: return;  // never answers
    case AdsMode::init_fail:
        return failed(AdError::internal_error, "the ad service could not start", [this] { init_outcome(); });
    default: break;
    }
    answer(listeners.complete, "on_initialization_complete", [this] {
        // Set before init_outcome, which retries the waiting loads at once; they would otherwise
        // find the service not ready.
        initialised_ = true;
        init_outcome();
    });
}

void SimulatedAds::init_outcome() {
    --inits_under_way_;
    // The list is moved out before the retries run, because a retry can add to `waiting_`: if this
    // start failed while another is still under way, the load waits again, with a new deadline.
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (Waiting& wait : waiting) wait.retry();
}

bool SimulatedAds::wait_for_init(std::function<void()> retry, std::function<void()> gave_up) {
    // Waiting makes sense only while a start is under way. If none was asked for, the load goes on
    // and fails at once as not initialised.
    if (initialised_ || inits_under_way_ == 0) return false;
    waiting_.push_back({clock_ + init_wait_limit, std::move(retry), std::move(gave_up)});
    return true;
}

// --- loads ---

// The checks a load of either kind passes before it is served, in order; the first that
// fails answers `failed`. A load asked for while the service starts waits for the start's
// outcome and is `retry`ed then. True when the load goes no further now.
bool SimulatedAds::load_refused(const char* kind, const std::string& unit, std::function<void()> retry,
                                const std::function<void(AdError, std::string)>& failed) {
    const std::string what = kind;
    if (unit.empty()) {
        failed(AdError::invalid_argument, "the " + what + " unit id is empty");
        return true;
    }
    // Parked loads count as refused for now: the retry runs the whole load again from its first
    // check, or the second callback answers with a timeout.
    if (wait_for_init(std::move(retry), [failed] { failed(AdError::timeout, "the ad service did not start in time"); }))
        return true;
    if (!initialised_) {
        failed(AdError::not_initialized, "the ad service is not initialised");
        return true;
    }
    if (mode_ == AdsMode::load_fail) {
        failed(AdError::no_fill, "no " + what + " to serve for " + unit);
        return true;
    }
    if (!test_mode_) {
        failed(AdError::no_fill, "only test ads are served, and test mode is off");
        return true;
    }
    return false;
}

// --- full-screen ads ---

void SimulatedAds::fail_load(const std::string& unit, const AdLoadListeners& listeners, AdError e,
                             std::string message) {
    answer(listeners.failed, "on_ad_failed_to_load", {}, unit, e, std::move(message));
}

void SimulatedAds::load(std::string unit, AdLoadListeners listeners) {
    // Unit and listeners are captured by value, since this may run long after load has returned.
    auto failed = [this, unit, listeners](AdError e, std::string message) {
        fail_load(unit, listeners, e, std::move(message));
    };
    if (load_refused("ad", unit, [this, unit, listeners] { load(unit, listeners); }, failed)) return;
    // The unit counts as loaded only when the answer is delivered, so a show asked for before that
    // fails with not_ready.
    answer(
        listeners.loaded, "on_ad_loaded", [this, unit] { loaded_.insert(unit); }, unit);
}

void SimulatedAds::fail_show(const std::string& unit, const AdShowListeners& listeners, AdError e,
                             std::string message) {
    answer(listeners.failed, "on_show_failure", {}, unit, e, std::move(message));
}

void SimulatedAds::show(std::string unit, AdShowListeners listeners) {
    if (unit.empty()) return fail_show(unit, listeners, AdError::invalid_argument, "the ad unit id is empty");
    if (!initialised_) return fail_show(unit, listeners, AdError::not_initialized, "the ad service is not initialised");
    if (overlay_.up) return fail_show(unit, listeners, AdError::already_showing, "a full-screen ad is up already");
    if (!loaded_.count(unit)) return fail_show(unit, listeners, AdError::not_ready, unit + " has not loaded");
    // Tested before the unit is erased, so a show that fails this way leaves the ad loaded.
    if (mode_ == AdsMode::show_fail)
        return fail_show(unit, listeners, AdError::show_failed, "the ad could not be shown");
    loaded_.erase(unit);  // an ad plays once: the next show needs a new load
    answer(listeners.started, "on_show_start", {}, unit);
    // Start and completion are queued in this order and fall due together, so the listener hears
    // both without the overlay ever coming up.
    if (mode_ == AdsMode::skip) return answer(listeners.completed, "on_show_complete", {}, unit, AdCompletion::skipped);
    // The overlay is up from this moment, ahead of the start answer, so a second show right after
    // this one fails with already_showing.
    overlay_ = {true, std::move(unit), std::move(listeners), 0};
}

void SimulatedAds::end_show(AdCompletion state) {
    if (!overlay_.up) return;
    // Moved out and cleared before the answer is queued, so the ad completes once and the next
    // show finds the screen free.
    Overlay o = std::move(overlay_);
    overlay_ = {};
    answer(o.listeners.completed, "on_show_complete", {}, o.unit, state);
}

// --- the banner ---

SimulatedAds::Box SimulatedAds::banner_box_at(BannerPosition p) {
    constexpr float W = 1920, H = 1080;
    const float left = 0, middle = (W - banner_w) * 0.5f, right = W - banner_w;
    const float top = 0, bottom = H - banner_h;
    switch (p) {
    case BannerPosition::top_left: return {left, top, banner_w, banner_h};
    case BannerPosition::top_center: return {middle, top, banner_w, banner_h};
    case BannerPosition::top_right: return {right, top, banner_w, banner_h};
    case BannerPosition::bottom_left: return {left, bottom, banner_w, banner_h};
    case BannerPosition::bottom_center: return {middle, bottom, banner_w, banner_h};
    case BannerPosition::bottom_right: return {right, bottom, banner_w, banner_h};
    case BannerPosition::center: return {middle, (H - banner_h) * 0.5f, banner_w, banner_h};
    }
    // A value outside the enumerators lands at the bottom centre.
    return {middle, bottom, banner_w, banner_h};
}

void SimulatedAds::banner_failed(const BannerLoadListeners& listeners, AdError e, const std::string& message) {
    // Banner listeners get one string instead of a code and a message: in load-fail mode the unit
    // "menu" gives "no_fill - no banner to serve for menu".
    answer(listeners.failed, "banner error", {}, std::string(ad_error_name(e)) + " - " + message);
}

void SimulatedAds::load_banner(std::string unit, BannerLoadListeners listeners) {
    auto failed = [this, listeners](AdError e, std::string message) { banner_failed(listeners, e, message); };
    // Asked again once the start is over, unless no one is left to hear the answer.
    auto retry = [this, unit, listeners] {
        if (listeners.loaded.owner() || listeners.failed.owner()) load_banner(unit, listeners);
    };
    if (load_refused("banner", unit, retry, failed)) return;
    // Unlike a full-screen ad, a loaded banner is not used up by showing it; it stays loaded until
    // hide_banner is told to destroy it.
    answer(listeners.loaded, "banner loaded", [this, unit] { banners_loaded_.insert(unit); });
}

void SimulatedAds::show_banner(std::string unit, BannerShowListeners listeners) {
    // This case is only logged; the show listeners get no answer.
    if (!banners_loaded_.count(unit)) {
        w_.log.info("ad service: banner " + unit + " has not loaded; nothing is shown");
        return;
    }
    // Queued ahead of the new banner's answer, so the old owner hears "hidden" before the new one
    // hears "shown". This also happens when the same unit is shown again.
    if (banner_.shown) answer(banner_.listeners.hidden, "banner hidden", {});  // the one it replaces
    banner_ = {true, std::move(unit), position_, std::move(listeners)};
    answer(banner_.listeners.shown, "banner shown", {});
}

void SimulatedAds::hide_banner(bool destroy) {
    // Done before the test below, so a banner that is already hidden can still be destroyed; its
    // unit name is kept after hiding for this purpose.
    if (destroy) banners_loaded_.erase(banner_.unit);
    if (!banner_.shown) return;
    banner_.shown = false;
    answer(banner_.listeners.hidden, "banner hidden", {});
}

}  // namespace ek
