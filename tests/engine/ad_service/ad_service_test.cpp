// The simulated ad service: answers after its latency on the frame loop, listeners that
// are gone, each mode, and the overlay's and the banner's input.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ad_service/simulated_ads.h"
#include "platform/input.h"
#include "platform/ui.h"
#include "support/button_ear.h"
#include "support/world_fixture.h"

namespace ek::test {
namespace {

using Lines = std::vector<std::string>;
using E = InputEvent;

// Writes down every answer it gets, with the frame it came in.
class AdProbe : public Behaviour {
    EK_TYPE(AdProbe) {}
    Lines heard;
    std::vector<std::uint64_t> frames;
    void note(std::string s) {
        heard.push_back(std::move(s));
        frames.push_back(world().frame_count());
    }
    void on_initialization_complete() { note("init complete"); }
    void on_initialization_failed(AdError e, const std::string&) {
        note(std::string("init failed ") + ad_error_name(e));
    }
    void on_ad_loaded(const std::string& u) { note("loaded " + u); }
    void on_ad_failed_to_load(const std::string& u, AdError e, const std::string&) {
        note("load failed " + u + " " + ad_error_name(e));
    }
    void on_show_failure(const std::string& u, AdError e, const std::string&) {
        note("show failed " + u + " " + ad_error_name(e));
    }
    void on_show_start(const std::string& u) { note("start " + u); }
    void on_show_click(const std::string& u) { note("click " + u); }
    void on_show_complete(const std::string& u, AdCompletion c) { note("complete " + u + " " + ad_completion_name(c)); }
    void Loaded() { note("banner loaded"); }
    void Error(const std::string& m) { note("banner error " + m); }
    void Shown() { note("banner shown"); }
    void Hidden() { note("banner hidden"); }
    void Clicked() { note("banner clicked"); }

    AdInitListeners init() {
        return {{*this, &AdProbe::on_initialization_complete}, {*this, &AdProbe::on_initialization_failed}};
    }
    AdLoadListeners load() { return {{*this, &AdProbe::on_ad_loaded}, {*this, &AdProbe::on_ad_failed_to_load}}; }
    AdShowListeners show() {
        return {{*this, &AdProbe::on_show_failure},
                {*this, &AdProbe::on_show_start},
                {*this, &AdProbe::on_show_click},
                {*this, &AdProbe::on_show_complete}};
    }
    BannerLoadListeners banner_load() { return {{*this, &AdProbe::Loaded}, {*this, &AdProbe::Error}}; }
    BannerShowListeners banner_show() {
        return {{*this, &AdProbe::Shown}, {*this, &AdProbe::Hidden}, {*this, &AdProbe::Clicked}};
    }
};

class AdServiceTest : public WorldTest {
protected:
    AdServiceTest() {
        static bool registered = false;
        if (!registered) Registry::types().add<AdProbe>();
        registered = true;
        probe = &world.create_object("Probe").add<AdProbe>();
    }
    SimulatedAds& service() { return simulated_ads(world); }
    // Steps until the service has taken every answer off its queue (at most `limit` frames).
    void settle(int limit = 120) {
        for (int i = 0; i < limit && service().queued() > 0; ++i) frames(1);
    }
    void ready() {
        service().initialise("game", true, probe->init());
        service().load("U", probe->load());
        settle();
        probe->heard.clear();
    }
    void load_banner() { service().load_banner("B", probe->banner_load()); }
    void show_banner() { service().show_banner("B", probe->banner_show()); }
    void frame_with(std::vector<E> events) {
        for (auto& e : events) input(world).inject(e);
        frames(1);
    }
    static E tap_down(SimulatedAds::Box b) { return E::down(5, b.x + b.w / 2, b.y + b.h / 2); }
    static E tap_up(SimulatedAds::Box b) { return E::up(5, b.x + b.w / 2, b.y + b.h / 2); }
    AdProbe* probe = nullptr;
};

TEST_F(AdServiceTest, AnswersComeAfterTheLatencyInUnscaledFrameTime) {
    struct Case {
        double latency;
        float time_scale;
        std::uint64_t frame;  // the answer's frame, at 60 frames a second
    };
    // Even with no latency the answer waits for the next frame: never inside the request.
    const Case cases[] = {{0, 1, 1}, {0.3, 1, 18}, {0.3, 0, 18}, {1.0, 0, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.latency);
        World fresh;  // the service is the world's: a new one for each case
        fresh.log().set_echo(false);
        auto& p = fresh.create_object("Probe").add<AdProbe>();
        SimulatedAds& s = simulated_ads(fresh);
        s.set_latency(c.latency);
        fresh.set_time_scale(c.time_scale);
        s.initialise("game", true, p.init());
        EXPECT_TRUE(p.heard.empty());
        EXPECT_FALSE(s.is_initialised());
        for (int i = 0; i < 90 && p.heard.empty(); ++i) fresh.step_frame(1.0f / 60.0f);
        ASSERT_EQ(p.heard, Lines{"init complete"});
        EXPECT_EQ(p.frames[0], c.frame);
        EXPECT_TRUE(s.is_initialised());
    }
}

TEST_F(AdServiceTest, AListenerDestroyedBeforeItsAnswerGetsNothing) {
    service().initialise("game", true, probe->init());
    service().load("U", probe->load());  // waits for the initialisation
    load_banner();
    world.destroy_now(probe->object());
    settle();
    EXPECT_EQ(service().queued(), 0u);
    // The service went on all the same: it is ready and the unit loaded.
    EXPECT_TRUE(service().is_initialised());
    auto& next = world.create_object("Next").add<AdProbe>();
    service().show("U", next.show());
    settle();
    EXPECT_EQ(next.heard, Lines{"start U"});
    for (const LogLine& l : world.log().recent()) EXPECT_NE(l.level, LogLevel::error) << l.text;
}

TEST_F(AdServiceTest, EachModeAnswersAsItSays) {
    struct Case {
        AdsMode mode;
        bool test_mode;
        Lines heard;  // after initialise, load "U", show "U" and a banner load, each given time to answer
        bool overlay;
    };
    const Case cases[] = {
        {AdsMode::ok, true, {"init complete", "loaded U", "banner loaded", "start U"}, true},
        {AdsMode::ok, false, {"init complete", "load failed U no_fill", "banner error no_fill - only test ads are served, and test mode is off",
                              "show failed U not_ready"}, false},
        // Loads wait for an initialisation under way, then give up.
        {AdsMode::no_init, true, {"load failed U timeout", "banner error timeout - the ad service did not start in time",
                                  "show failed U not_initialized"}, false},
        {AdsMode::init_fail, true, {"init failed internal_error", "load failed U not_initialized",
                                    "banner error not_initialized - the ad service is not initialised",
                                    "show failed U not_initialized"}, false},
        {AdsMode::load_fail, true, {"init complete", "load failed U no_fill", "banner error no_fill - no banner to serve for B",
                                    "show failed U not_ready"}, false},
        {AdsMode::show_fail, true, {"init complete", "loaded U", "banner loaded", "show failed U show_failed"}, false},
        {AdsMode::skip, true, {"init complete", "loaded U", "banner loaded", "start U", "complete U skipped"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ads_mode_names()[static_cast<std::size_t>(c.mode)] + (c.test_mode ? "" : ", not test mode"));
        World fresh;
        fresh.log().set_echo(false);
        auto& p = fresh.create_object("Probe").add<AdProbe>();
        SimulatedAds& s = simulated_ads(fresh);
        s.set_mode(c.mode);
        s.initialise("game", c.test_mode, p.init());
        s.load("U", p.load());
        s.load_banner("B", p.banner_load());
        // Past the wait for a start that never comes.
        for (int i = 0; i < 11 * 60; ++i) fresh.step_frame(1.0f / 60.0f);
        s.show("U", p.show());
        for (int i = 0; i < 60; ++i) fresh.step_frame(1.0f / 60.0f);
        EXPECT_EQ(p.heard, c.heard);
        EXPECT_EQ(s.overlay_up(), c.overlay);
    }
}

TEST_F(AdServiceTest, ShowsNeedALoadEachAndOneAtATime) {
    ready();
    service().show("U", probe->show());
    service().show("U", probe->show());
    service().show("", probe->show());
    settle();
    EXPECT_EQ(probe->heard, (Lines{"start U", "show failed U already_showing", "show failed  invalid_argument"}));
    service().end_show(AdCompletion::unknown);
    service().show("U", probe->show());  // played once: it must load again
    settle();
    EXPECT_EQ(probe->heard, (Lines{"start U", "show failed U already_showing", "show failed  invalid_argument",
                                   "complete U unknown", "show failed U not_ready"}));
}

// The overlay answers for what the player did: Close after the countdown, Skip (or
// Escape) after its first moment; nothing before.
TEST_F(AdServiceTest, TheOverlayReportsWhatThePlayerDid) {
    struct Case {
        const char* what;
        float at;  // seconds after the show
        std::vector<E> input;
        const char* heard;  // nullptr: the ad is still up
    };
    const auto skip = SimulatedAds::skip_box, close = SimulatedAds::close_box, panel = SimulatedAds::overlay_panel;
    const Case cases[] = {
        {"Skip too soon", 0.5f, {tap_down(skip), tap_up(skip)}, nullptr},
        {"Skip", 1.5f, {tap_down(skip), tap_up(skip)}, "complete U skipped"},
        {"Skip let go elsewhere", 1.5f, {tap_down(skip), E::up(5, 5, 5)}, nullptr},
        {"Escape", 2, {E::key_press("Escape")}, "complete U skipped"},
        {"Return before the end", 2, {E::key_press("Return")}, nullptr},
        {"Close where it will be", 2, {tap_down(close), tap_up(close)}, nullptr},
        {"Skip after the end", 5.1f, {tap_down(skip), tap_up(skip)}, nullptr},
        {"Close", 5.1f, {tap_down(close), tap_up(close)}, "complete U completed"},
        {"Return", 5.1f, {E::key_press("Return")}, "complete U completed"},
        {"Escape after the end", 5.1f, {E::key_press("Escape")}, "complete U completed"},
        {"a tap on the ad", 1, {E::down(5, panel.x + 20, panel.y + 20), E::up(5, panel.x + 20, panel.y + 20)}, "click U"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (service().overlay_up()) service().end_show(AdCompletion::unknown);
        ready();
        service().show("U", probe->show());
        settle();
        probe->heard.clear();
        world.set_time_scale(0);  // the ad's countdown does not care
        while (service().overlay_time() < c.at) frames(1);
        for (const E& e : c.input) frame_with({e});
        if (c.input.back().type == E::Type::key_down) frame_with({E::key_release(c.input.back().key)});
        settle();
        if (c.heard) {
            EXPECT_EQ(probe->heard, Lines{c.heard});
            EXPECT_EQ(service().overlay_up(), std::string(c.heard).rfind("complete", 0) != 0);
        } else {
            EXPECT_TRUE(probe->heard.empty()) << probe->heard.front();
            EXPECT_TRUE(service().overlay_up());
        }
        world.set_time_scale(1);
    }
}

// The game under the overlay gets nothing; what it held before lets go as usual.
TEST_F(AdServiceTest, TheOverlayTakesInputBeforeTheGame) {
    ASSERT_TRUE(load("UiButtons"));
    probe = &world.create_object("Probe").add<AdProbe>();
    Lines seen;
    for (const char* n : {"Left", "Attack"}) {
        ButtonEar::on(at(std::string("Hud/") + n).get<UiButton>(), &seen, true, true, false);
    }
    ready();
    frame_with({E::down(1, 100, 950)});  // holds Left
    service().show("U", probe->show());
    frame_with({E::down(2, 1800, 950), E::key_press("A"), E::key_press("J")});
    EXPECT_FALSE(input(world).key("A"));
    EXPECT_FALSE(input(world).pointer_down());
    frame_with({E::up(1, 100, 950), E::up(2, 1800, 950)});
    EXPECT_EQ(seen, (Lines{"Left.press", "Left.release"}));
    // Keys pressed on the overlay stay its own once it is gone.
    service().end_show(AdCompletion::unknown);
    frame_with({E::key_release("A"), E::key_release("J")});
    frame_with({E::key_press("A")});
    EXPECT_EQ(seen, (Lines{"Left.press", "Left.release", "Left.press"}));
}

TEST_F(AdServiceTest, ATapOnTheBannerIsItsOwn) {
    ASSERT_TRUE(load("UiButtons"));
    probe = &world.create_object("Probe").add<AdProbe>();
    ButtonEar& left = ButtonEar::on(at("Hud/Left").get<UiButton>(), nullptr, false, false, true);
    service().set_banner_position(BannerPosition::bottom_left);  // over the Left button
    ready();
    load_banner();
    settle();
    show_banner();
    settle();
    const SimulatedAds::Box box = service().banner_box();
    EXPECT_EQ(box.x, 0);
    EXPECT_EQ(box.y + box.h, 1080);
    frame_with({E::down(1, 100, 1050)});
    frame_with({E::up(1, 100, 1050)});
    settle();
    frame_with({E::down(1, 100, 900)});  // above the strip: the button's
    frame_with({E::up(1, 100, 900)});
    service().hide_banner(false);
    frame_with({E::down(1, 100, 1050)});  // hidden: the button's again
    frame_with({E::up(1, 100, 1050)});
    settle();
    EXPECT_EQ(probe->heard, (Lines{"banner loaded", "banner shown", "banner clicked", "banner hidden"}));
    EXPECT_EQ(left.clicks, 2);
    // Hidden without being discarded, it shows again without a load; discarded, it does not.
    show_banner();
    EXPECT_TRUE(service().banner_shown());
    service().hide_banner(true);
    show_banner();
    EXPECT_FALSE(service().banner_shown());
}

}  // namespace
}  // namespace ek::test
