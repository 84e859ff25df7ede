#pragma once
// The ad service we ship: a simulation, with no network and no real ad units. Answers
// come after a latency counted in unscaled frame time (the dt the loop is given), so a
// headless run with a fixed --dt is the same every time. In test mode a shown ad is a
// full-screen overlay of our own (a countdown, Skip after a moment, Close at the end);
// outside test mode there is nothing to serve and loads report no_fill. The banner is a
// strip at its position; a tap on it reports a click.
//
// Phases: the overlay and the banner take their pointer and key events in the input
// phase, before the UI and the game see them; callbacks are delivered in this system's
// begin_frame (after the UI has routed the frame's input, before any on_start); the
// overlay and the banner draw after the UI canvas.
#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/world_impl.h"
#include "engine/ui/screen_draw.h"
#include "platform/ad_service.h"
#include "platform/input.h"

namespace ek {

// What the service does (--ads).
enum class AdsMode { ok, no_init, init_fail, load_fail, show_fail, skip };
// "ok", "no-init", "init-fail", "load-fail", "show-fail", "skip", in the order above.
const std::vector<std::string>& ads_mode_names();
bool parse_ads_mode(std::string_view name, AdsMode& out);

class SimulatedAds : public Subsystem, public AdService {
public:
    explicit SimulatedAds(WorldImpl& w);
    int order() const override { return 75; }
    void begin_frame(float unscaled_dt) override;
    void draw(float dt) override;

    void set_mode(AdsMode m) { mode_ = m; }
    AdsMode mode() const { return mode_; }
    static constexpr double default_latency = 0.3;
    static constexpr double init_wait_limit = 10.0;
    void set_latency(double seconds) { latency_ = seconds < 0 ? 0 : seconds; }
    double latency() const { return latency_; }
    // Unscaled seconds the service has seen pass.
    double clock() const { return clock_; }
    // Callbacks queued and not yet delivered (or dropped).
    std::size_t queued() const { return queue_.size(); }

    // The full-screen ad: Skip works from skip_after seconds, Close shows once the
    // countdown has run out.
    static constexpr float countdown_seconds = 5.0f;
    static constexpr float skip_after = 1.0f;
    bool overlay_up() const { return overlay_.up; }
    float overlay_time() const { return overlay_.time; }
    bool can_skip() const { return overlay_.up && overlay_.time >= skip_after && !finished(); }
    bool finished() const { return overlay_.up && overlay_.time >= countdown_seconds; }
    // Takes the overlay down now and reports `state` to the show listener, as a tap on
    // Close (completed) or Skip (skipped) does; the unknown state has no button.
    void end_show(AdCompletion state);

    // Layout on the 1920 x 1080 canvas.
    using Box = ScreenBox;
    static constexpr Box overlay_panel{360, 170, 1200, 740};
    static constexpr Box skip_box{440, 760, 360, 130};
    static constexpr Box close_box{1120, 760, 360, 130};
    // The standard 468 x 60 strip: at the bottom centre it sits between the touch
    // controls of the levels and below the main menu's key hints.
    static constexpr float banner_w = 468, banner_h = 60;
    static Box banner_box_at(BannerPosition p);
    // Where the banner stands while it is shown.
    Box banner_box() const { return banner_box_at(banner_.position); }
    const std::string& banner_unit() const { return banner_.unit; }

    // AdService
    void initialise(std::string game_id, bool test_mode, AdInitListeners listeners) override;
    bool is_initialised() const override { return initialised_; }
    bool showing() const override { return overlay_.up; }
    void load(std::string unit, AdLoadListeners listeners) override;
    void show(std::string unit, AdShowListeners listeners) override;
    void set_banner_position(BannerPosition p) override { position_ = p; }
    BannerPosition banner_position() const override { return position_; }
    void load_banner(std::string unit, BannerLoadListeners listeners) override;
    void show_banner(std::string unit, BannerShowListeners listeners) override;
    void hide_banner(bool destroy) override;
    bool banner_shown() const override { return banner_.shown; }

private:
    // One answer on its way: `effect` changes the service's state when it arrives (even
    // when no one listens any more), then `call` runs if the listener's owner still lives.
    struct Pending {
        double due = 0;
        std::function<void()> effect;
        Ref<Component> owner;
        const char* what = "";
        std::function<void()> call;
    };
    // The answer `what` to `listener`, with these arguments.
    template <class... Args, class... Given>
    void answer(const Listener<Args...>& listener, const char* what, std::function<void()> effect, Given... given) {
        queue(
            listener.owner(), what, [listener, given...] { listener(given...); }, std::move(effect));
    }
    void queue(Ref<Component> owner, const char* what, std::function<void()> call, std::function<void()> effect = {});
    // A load asked for while an initialisation is under way waits for its outcome, and
    // gives up (timeout) after init_wait_limit seconds. True when it waits.
    bool wait_for_init(std::function<void()> retry, std::function<void()> gave_up);
    void init_outcome();
    bool load_refused(const char* kind, const std::string& unit, std::function<void()> retry,
                      const std::function<void(AdError, std::string)>& failed);
    void fail_load(const std::string& unit, const AdLoadListeners& listeners, AdError e, std::string message);
    void fail_show(const std::string& unit, const AdShowListeners& listeners, AdError e, std::string message);
    void banner_failed(const BannerLoadListeners& listeners, AdError e, const std::string& message);

    // Input, before the UI (true: the event is taken).
    bool capture(const InputEvent& e);
    bool press(const InputEvent& e);    // a pointer going down on the overlay or the banner
    bool let_go(const InputEvent& e);   // and coming up: it acts where it went down
    bool key_down(const InputEvent& e);
    bool overlay_input(const InputEvent& e);


    WorldImpl& w_;
    AdsMode mode_ = AdsMode::ok;
    double latency_ = default_latency;
    double clock_ = 0;
    std::deque<Pending> queue_;

    bool initialised_ = false;
    bool test_mode_ = true;
    int inits_under_way_ = 0;
    struct Waiting {
        double deadline;
        std::function<void()> retry, gave_up;
    };
    std::vector<Waiting> waiting_;
    std::set<std::string> loaded_;          // full-screen units ready to show
    std::set<std::string> banners_loaded_;  // banner units ready to show

    struct Overlay {
        bool up = false;
        std::string unit;
        AdShowListeners listeners;
        float time = 0;  // unscaled seconds since it came up
    } overlay_;

    BannerPosition position_ = BannerPosition::bottom_center;
    struct Banner {
        bool shown = false;
        std::string unit;
        BannerPosition position = BannerPosition::bottom_center;
        BannerShowListeners listeners;
        // Someone is left to hear the banner's events.
        bool heard() const { return listeners.shown.owner() || listeners.hidden.owner() || listeners.clicked.owner(); }
    } banner_;

    // Pointers and keys that went down on the overlay or the banner: the rest of their
    // presses (moves, the release) are ours too, even once the overlay is gone. Pointers
    // that were down before the overlay came up still let go of what they hold.
    struct Grab {
        int pointer;
        enum class On { nothing, skip, close, panel, banner } on;
    };
    std::vector<Grab> pointers_;
    std::set<std::string> keys_;

    ScreenLabel title_, unit_label_, body_, countdown_, skip_label_, close_label_, banner_tag_, banner_label_;
};

SimulatedAds& simulated_ads(World& w);

}  // namespace ek
