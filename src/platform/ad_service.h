#pragma once
// The ad service: start-up, full-screen ads and the banner. It belongs to the world, not
// to the scene: its initialisation and a shown banner outlive scene loads.
//
// Every answer comes later, never inside the call that asked: callbacks are queued and
// delivered on the frame loop, in a frame's begin phase once the service's latency has
// passed in unscaled frame time, so a paused game (time scale 0) still gets them. A
// listener is a behaviour; one destroyed before its answer comes gets nothing.
#include <concepts>
#include <functional>
#include <string>
#include <vector>

#include "platform/object.h"

namespace ek {

class World;

enum class AdError : int {
    internal_error,
    invalid_argument,
    not_initialized,  // no initialisation has completed
    no_fill,          // no ad to serve for the unit
    not_ready,        // show asked for a unit that has not loaded
    already_showing,  // a full-screen ad is up already
    show_failed,
    timeout,
};
// "no_fill": the names go into log lines.
const char* ad_error_name(AdError e);

enum class AdCompletion : int { completed, skipped, unknown };
const char* ad_completion_name(AdCompletion c);

enum class BannerPosition : int { top_left, top_center, top_right, bottom_left, bottom_center, bottom_right, center };
// The names scene data uses, in the order of the values ("bottom_center").
const std::vector<std::string>& banner_position_names();

class AdInitListener {
public:
    virtual ~AdInitListener() = default;
    virtual void on_initialization_complete() = 0;
    virtual void on_initialization_failed(AdError error, const std::string& message) = 0;
};

class AdLoadListener {
public:
    virtual ~AdLoadListener() = default;
    virtual void on_ad_loaded(const std::string& unit) = 0;
    virtual void on_ad_failed_to_load(const std::string& unit, AdError error, const std::string& message) = 0;
};

class AdShowListener {
public:
    virtual ~AdShowListener() = default;
    virtual void on_show_failure(const std::string& unit, AdError error, const std::string& message) = 0;
    virtual void on_show_start(const std::string& unit) = 0;
    virtual void on_show_click(const std::string& unit) = 0;
    virtual void on_show_complete(const std::string& unit, AdCompletion state) = 0;
};

// A listener is a component (a behaviour) that implements the interface: the service
// holds a Ref to it, never a pointer.
template <class L, class I>
concept AdListenerOf = std::derived_from<L, Component> && std::derived_from<L, I>;

class AdService {
public:
    virtual ~AdService() = default;

    template <AdListenerOf<AdInitListener> L>
    void initialise(std::string game_id, bool test_mode, L& listener) {
        initialise_for(std::move(game_id), test_mode, Ref<Component>(&listener));
    }
    // An initialisation has completed.
    virtual bool is_initialised() const = 0;
    // A full-screen ad is on the screen.
    virtual bool showing() const = 0;

    template <AdListenerOf<AdLoadListener> L>
    void load(std::string unit, L& listener) {
        load_for(std::move(unit), Ref<Component>(&listener));
    }
    template <AdListenerOf<AdShowListener> L>
    void show(std::string unit, L& listener) {
        show_for(std::move(unit), Ref<Component>(&listener));
    }

    // Banners shown after this stand at `p`; one already shown stays where it is.
    virtual void set_banner_position(BannerPosition p) = 0;
    virtual BannerPosition banner_position() const = 0;

    // The callbacks belong to `owner`: they are dropped once it is destroyed.
    struct BannerLoadCallbacks {
        std::function<void()> loaded;
        std::function<void(const std::string& message)> error;
    };
    struct BannerShowCallbacks {
        std::function<void()> shown, hidden, clicked;
    };
    virtual void load_banner(std::string unit, Component& owner, BannerLoadCallbacks callbacks) = 0;
    // Shows a loaded banner (replacing the one shown, if any); a unit that has not loaded
    // shows nothing and calls nothing.
    virtual void show_banner(std::string unit, Component& owner, BannerShowCallbacks callbacks) = 0;
    // Hides the banner; with `destroy` its unit must load again before it can show.
    virtual void hide_banner(bool destroy) = 0;
    virtual bool banner_shown() const = 0;

    // The same with the owner's own methods.
    template <class T, class Msg>
    void load_banner(std::string unit, T& owner, void (T::*loaded)(), void (T::*error)(Msg)) {
        load_banner(std::move(unit), static_cast<Component&>(owner),
                    BannerLoadCallbacks{[&owner, loaded] { (owner.*loaded)(); },
                                        [&owner, error](const std::string& m) { (owner.*error)(m); }});
    }
    template <class T>
    void show_banner(std::string unit, T& owner, void (T::*shown)(), void (T::*hidden)(), void (T::*clicked)()) {
        show_banner(std::move(unit), static_cast<Component&>(owner),
                    BannerShowCallbacks{[&owner, shown] { (owner.*shown)(); }, [&owner, hidden] { (owner.*hidden)(); },
                                        [&owner, clicked] { (owner.*clicked)(); }});
    }

protected:
    virtual void initialise_for(std::string game_id, bool test_mode, Ref<Component> listener) = 0;
    virtual void load_for(std::string unit, Ref<Component> listener) = 0;
    virtual void show_for(std::string unit, Ref<Component> listener) = 0;
};

// The world's ad service.
AdService& ads(World& w);

}  // namespace ek
