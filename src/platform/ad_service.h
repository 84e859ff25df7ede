#pragma once
// The ad service: start-up, full-screen ads and the banner. It belongs to the world, not
// to the scene: its initialisation and a shown banner outlive scene loads.
//
// Every answer comes later, never inside the call that asked: callbacks are queued and
// delivered on the frame loop, in a frame's begin phase once the service's latency has
// passed in unscaled frame time, so a paused game (time scale 0) still gets them. A
// listener whose owner is destroyed before its answer comes gets nothing.
#include <string>
#include <vector>

#include "platform/listener.h"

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

// What the service answers, each to a listener of its own ({*this, &ADs::on_ad_loaded});
// one left empty is not called.
struct AdInitListeners {
    Listener<> complete;
    Listener<AdError, const std::string&> failed;  // error, message
};
struct AdLoadListeners {
    Listener<const std::string&> loaded;                               // unit
    Listener<const std::string&, AdError, const std::string&> failed;  // unit, error, message
};
struct AdShowListeners {
    Listener<const std::string&, AdError, const std::string&> failed;  // unit, error, message
    Listener<const std::string&> started;                              // unit
    Listener<const std::string&> clicked;                              // unit
    Listener<const std::string&, AdCompletion> completed;              // unit, how it ended
};
struct BannerLoadListeners {
    Listener<> loaded;
    Listener<const std::string&> failed;  // message
};
struct BannerShowListeners {
    Listener<> shown, hidden, clicked;
};

class AdService {
public:
    virtual ~AdService() = default;

    virtual void initialise(std::string game_id, bool test_mode, AdInitListeners listeners) = 0;
    // An initialisation has completed.
    virtual bool is_initialised() const = 0;
    // A full-screen ad is on the screen.
    virtual bool showing() const = 0;

    virtual void load(std::string unit, AdLoadListeners listeners) = 0;
    virtual void show(std::string unit, AdShowListeners listeners) = 0;

    // Banners shown after this stand at `p`; one already shown stays where it is.
    virtual void set_banner_position(BannerPosition p) = 0;
    virtual BannerPosition banner_position() const = 0;

    virtual void load_banner(std::string unit, BannerLoadListeners listeners) = 0;
    // Shows a loaded banner (replacing the one shown, if any); a unit that has not loaded
    // shows nothing and calls nothing.
    virtual void show_banner(std::string unit, BannerShowListeners listeners) = 0;
    // Hides the banner; with `destroy` its unit must load again before it can show.
    virtual void hide_banner(bool destroy) = 0;
    virtual bool banner_shown() const = 0;
};

// The world's ad service.
AdService& ads(World& w);

}  // namespace ek
