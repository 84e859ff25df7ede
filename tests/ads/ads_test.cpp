// The ad service's start-up, the rewarded ad behind the main menu's button, and the banner,
// played in the shipped main menu against the simulated service.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <ostream>

#include "ads/ad_reward.h"
#include "ads/ads.h"
#include "ads/banner_ad.h"
#include "ads/interstitial_ad_script.h"
#include "engine/ad_service/simulated_ads.h"
#include "flow/exit_game.h"
#include "flow/menu_clock.h"
#include "flow/pause_menu.h"
#include "flow/score_manager.h"
#include "flow/start_game.h"
#include "platform/settings.h"
#include "platform/input.h"
#include "platform/ui.h"
#include "support/game_fixture.h"

namespace ek::test {
namespace {

using Box = SimulatedAds::Box;

class AdsTest : public GameTest {
public:
    using GameTest::frames;
    SimulatedAds& service() { return simulated_ads(world); }
    // The service answers after `latency`; the menu starts it as it loads. Without
    // `clock` the menu's own clock keeper is off, so that the ad's switching of the time
    // scale is all there is.
    void menu(double latency = 0.3, AdsMode mode = AdsMode::ok, bool clock = true) {
        service().set_latency(latency);
        service().set_mode(mode);
        ASSERT_TRUE(load("Mainmenu"));
        if (!clock) at("Menu").get<MenuClock>().set_enabled(false);
    }
    void seconds(float s) { frames(static_cast<int>(std::lround(s * 60))); }
    ADs& rewarded() { return at("Ads").get<ADs>(); }
    UiButton& button() { return at("Ads/WatchAd").get<UiButton>(); }
    bool logged(const std::string& text) { return world.log().contains(text); }
    void tap(Box b) {
        input(world).inject(InputEvent::down(1, b.x + b.w / 2, b.y + b.h / 2));
        frames(1);
        input(world).inject(InputEvent::up(1, b.x + b.w / 2, b.y + b.h / 2));
        frames(1);
    }
    void tap_button() {
        const UiRect::Box& b = at("Ads/WatchAd").get<UiRect>().box();
        tap({b.x, b.y, b.w, b.h});
    }
    void no_errors() { expect_no_errors(); }
};

// A table whose every case needs a world of its own: the service outlives scene loads.
template <class Case>
class AdsCases : public AdsTest, public ::testing::WithParamInterface<Case> {};
template <class Case>
std::string case_name(const ::testing::TestParamInfo<Case>& i) {
    return i.param.name;
}

struct AskCase {
    const char* name;
    double latency;
    const char* line;
    bool loads;
};
using AskedOnce = AdsCases<AskCase>;
void PrintTo(const AskCase& c, std::ostream* os) { *os << c.name; }

TEST_P(AskedOnce, ASecondIntoTheScene) {
    const AskCase& c = GetParam();
    menu(c.latency);
    frames(59);
    EXPECT_FALSE(logged("AdService.is_initialised"));
    EXPECT_FALSE(button().interactable);
    frames(3);
    EXPECT_TRUE(logged(c.line));
    EXPECT_EQ(logged("Loading Ad: Rewarded_Android"), c.loads);
    EXPECT_FALSE(button().interactable);  // the load takes its time too
    seconds(3);
    EXPECT_TRUE(service().is_initialised());
    EXPECT_EQ(logged("Ad Loaded: Rewarded_Android"), c.loads);
    EXPECT_EQ(button().interactable, c.loads);
    EXPECT_EQ(button().listener_count(UiButton::Event::click), c.loads ? 1u : 0u);
    EXPECT_EQ(world.log().count_containing("AdService.is_initialised"), 1u);
    no_errors();
}
// One look, one second of game time after the first frame: a service ready by then gets
// its ad loaded and the button enabled; one ready later never does in this scene.
INSTANTIATE_TEST_SUITE_P(Ads, AskedOnce,
                         ::testing::Values(AskCase{"ReadyAt0_8s", 0.8, "AdService.is_initialised = True", true},
                                           AskCase{"ReadyAt1_5s", 1.5, "AdService.is_initialised = False", false}),
                         case_name<AskCase>);

struct ModeCase {
    const char* name;
    AdsMode mode;
    std::vector<std::string> lines;
    bool button, banner;
};
using ServiceModes = AdsCases<ModeCase>;
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

TEST_P(ServiceModes, InTheMainMenu) {
    const ModeCase& c = GetParam();
    menu(0.3, c.mode);
    seconds(3);
    for (const std::string& line : c.lines) EXPECT_TRUE(logged(line)) << line;
    EXPECT_EQ(button().interactable, c.button);
    EXPECT_EQ(service().banner_shown(), c.banner);
    // The failed start is the one error line there is.
    std::size_t errors = 0;
    for (const LogLine& l : world.log().recent()) errors += l.level == LogLevel::error;
    EXPECT_EQ(errors, c.mode == AdsMode::init_fail ? 1u : 0u);
}
INSTANTIATE_TEST_SUITE_P(
    Ads, ServiceModes,
    ::testing::Values(
        ModeCase{"ok", AdsMode::ok,
                 {"Ad service initialisation complete.", "Banner loaded", "AdService.is_initialised = True",
                  "Loading Ad: Rewarded_Android", "Ad Loaded: Rewarded_Android"},
                 true, true},
        ModeCase{"no_init", AdsMode::no_init, {"AdService.is_initialised = False"}, false, false},
        ModeCase{"init_fail", AdsMode::init_fail,
                 {"Ad service initialisation failed: internal_error - the ad service could not start",
                  "Banner Error: not_initialized - the ad service is not initialised", "AdService.is_initialised = False"},
                 false, false},
        ModeCase{"load_fail", AdsMode::load_fail,
                 {"Banner Error: no_fill - no banner to serve for Banner_Android",
                  "Error loading Ad Unit Rewarded_Android: no_fill - no ad to serve for Rewarded_Android"},
                 false, false}),
    case_name<ModeCase>);

// The game id is the platform's: the iOS id on iOS, the Android id everywhere else.
TEST_F(AdsTest, TheServiceStartsWithThePlatformsGameId) {
    for (bool ios : {false, true}) {
        SCOPED_TRACE(ios ? "iOS" : "elsewhere");
        impl_of(world).ios = ios;
        menu();
        Component& script = *at("Ads").find<InterstitialAdScript>();
        const auto& game_id = *static_cast<std::string*>(script.type().field("_gameId")->access(script));
        EXPECT_EQ(game_id, ios ? "test-ios-1234" : "test-android-1234");
    }
}

// Whatever the scene made of it, the reward's button starts disabled when ADs is made.
TEST_F(AdsTest, TheRewardButtonStartsDisabled) {
    menu();
    Object& o = world.create_object("MoreAds");
    o.set_active(false);
    o.add<UiRect>();
    UiButton& button = o.add<UiButton>();
    button.interactable = true;
    ADs& ads = o.add<ADs>();
    *static_cast<Ref<UiButton>*>(ads.type().field("_showAdButton")->access(ads)) = &button;
    o.set_active(true);
    EXPECT_FALSE(button.interactable);
}

TEST_F(AdsTest, AnAdLoadedForAnotherUnitOnlyLogs) {
    menu(1.5);  // too late for the menu's own load
    seconds(2);
    service().load("Interstitial_Android",
                   {{rewarded(), &ADs::on_ad_loaded}, {rewarded(), &ADs::on_ad_failed_to_load}});
    seconds(2);
    EXPECT_TRUE(logged("Ad Loaded: Interstitial_Android"));
    EXPECT_FALSE(button().interactable);
    EXPECT_EQ(button().listener_count(UiButton::Event::click), 0u);
}

// A control that loads again leaves one listener: one press shows one ad and switches
// the time scale once.
TEST_F(AdsTest, TwoLoadsLeaveOneListenerAndAPressShowsOnce) {
    menu(0.3, AdsMode::ok, false);
    seconds(2);
    rewarded().LoadAd();
    seconds(1);
    EXPECT_EQ(world.log().count_containing("Ad Loaded: Rewarded_Android"), 2u);
    EXPECT_EQ(button().listener_count(UiButton::Event::click), 1u);
    tap_button();
    EXPECT_TRUE(service().overlay_up());
    EXPECT_FLOAT_EQ(world.time_scale(), 0);
    seconds(1);
    EXPECT_FALSE(logged("already_showing"));
}

struct ShowCase {
    const char* name;
    AdsMode mode;
    bool paused;                                 // the game was paused when the button was pressed
    std::function<void(AdsTest&)> player;        // what the player does on the overlay
    float after;                                 // the time scale at the end
    bool completed;
};
using ShowEnds = AdsCases<ShowCase>;
void PrintTo(const ShowCase& c, std::ostream* os) { *os << c.name; }

// Only a completed ad switches the time scale back and gives its reward; whatever the
// end, the next ad loads and the button lights again.
TEST_P(ShowEnds, AndTheTimeScale) {
    const ShowCase& c = GetParam();
    menu(0.3, c.mode, false);
    seconds(2);
    ASSERT_TRUE(button().interactable);
    if (c.paused) world.set_time_scale(0);
    tap_button();
    EXPECT_FALSE(button().interactable);
    EXPECT_FLOAT_EQ(world.time_scale(), c.paused ? 1.0f : 0.0f);
    c.player(*this);
    seconds(1);
    EXPECT_FALSE(service().overlay_up());
    EXPECT_FLOAT_EQ(world.time_scale(), c.after);
    EXPECT_EQ(logged("Rewarded ad completed"), c.completed);
    EXPECT_EQ(logged("Error showing Ad Unit Rewarded_Android: show_failed - the ad could not be shown"),
              c.mode == AdsMode::show_fail);
    EXPECT_EQ(world.settings().get_int("Rises", 0), c.completed ? 1 : 0);
    EXPECT_TRUE(button().interactable);
    EXPECT_EQ(button().listener_count(UiButton::Event::click), 1u);
}
void close_it(AdsTest& t) {
    while (!t.service().finished()) t.frames(1);
    t.tap(SimulatedAds::close_box);
}
void skip_it(AdsTest& t) {
    t.seconds(1.5f);
    t.tap(SimulatedAds::skip_box);
}
void end_unknown(AdsTest& t) { t.service().end_show(AdCompletion::unknown); }
void nothing(AdsTest&) {}
INSTANTIATE_TEST_SUITE_P(Ads, ShowEnds,
                         ::testing::Values(ShowCase{"completed", AdsMode::ok, false, close_it, 1, true},
                                           ShowCase{"completed_while_paused", AdsMode::ok, true, close_it, 0, true},
                                           ShowCase{"skipped", AdsMode::ok, false, skip_it, 0, false},
                                           ShowCase{"unknown", AdsMode::ok, false, end_unknown, 0, false},
                                           ShowCase{"skipped_at_once", AdsMode::skip, false, nothing, 0, false},
                                           ShowCase{"failed", AdsMode::show_fail, false, nothing, 0, false}),
                         case_name<ShowCase>);

// The routine waits on game time: it never looks; the service itself runs on.
TEST_F(AdsTest, AGamePausedFromTheStartNeverLooks) {
    world.set_time_scale(0);
    menu(0.3, AdsMode::ok, false);
    seconds(3);
    EXPECT_FALSE(logged("AdService.is_initialised"));
    EXPECT_TRUE(logged("Ad service initialisation complete."));
    EXPECT_TRUE(service().banner_shown());
    EXPECT_FALSE(button().interactable);
}

// Every way back from a level leaves the clock stopped (paused, fallen, won); the menu
// starts it again, so its ad still gets looked for and lit.
TEST_F(AdsTest, TheMenuReachedFromAStoppedGameStartsItsClockAndLightsTheButton) {
    menu();
    seconds(2);
    ASSERT_TRUE(button().interactable);
    world.load_scene("Wave");
    frames(2);
    at("Hud").get<PauseMenu>().Pause();
    frames(2);
    ASSERT_FLOAT_EQ(world.time_scale(), 0);
    at("Hud").get<ExitGame>().MainMenu();
    frames(1);
    ASSERT_EQ(world.scene_name(), "Mainmenu");
    seconds(2);
    EXPECT_FLOAT_EQ(world.time_scale(), 1);
    EXPECT_TRUE(button().interactable);
    // A skipped ad leaves the ad's own switch at 0; the menu's clock runs on after it.
    tap_button();
    EXPECT_FLOAT_EQ(world.time_scale(), 0);
    skip_it(*this);
    seconds(1);
    EXPECT_FLOAT_EQ(world.time_scale(), 1);
}

// Three ads in a row, each watched to its end: the button lights after each and the
// menu's line says a rise waits (one at the most). It is no score: the next game starts
// at 0, and the rise waits for the knight's fall.
TEST_F(AdsTest, WatchAnAdWorksAgainAndAgainAndBanksARiseNotAScore) {
    menu();
    seconds(2);
    const UiText& line = at("Ads/Reward").get<UiText>();
    EXPECT_EQ(line.text, "Each ad: a rise for a fall");
    for (int watched = 1; watched <= 3; ++watched) {
        SCOPED_TRACE(watched);
        ASSERT_TRUE(button().interactable);
        tap_button();
        ASSERT_TRUE(service().overlay_up());
        close_it(*this);
        seconds(1);
        EXPECT_EQ(line.text, "A rise waits for your fall");
        EXPECT_EQ(world.settings().get_int("Rises", 0), 1);
    }
    EXPECT_EQ(world.log().count_containing("Rewarded ad completed"), 3u);
    ScoreManager::score = 40;
    const UiRect::Box& b = at("Menu/Start").get<UiRect>().box();
    tap({b.x, b.y, b.w, b.h});
    frames(2);
    ASSERT_EQ(world.scene_name(), "Wave");
    EXPECT_EQ(ScoreManager::score, 0);
    EXPECT_EQ(world.settings().get_int("Rises", 0), 1);
    no_errors();
}

// Points an older game banked for the next start are no score either: what was waiting
// is a rise, and a start gives nothing.
TEST_F(AdsTest, PointsBankedByAnOlderGameBecomeARise) {
    struct Case {
        const char* what;
        std::function<void(Settings&)> stored;
        int rises;
    };
    const Case cases[] = {
        {"100 points waiting", [](Settings& s) { s.set_int("AdReward", 100); }, 1},
        {"and a rise already banked", [](Settings& s) { s.set_int("AdReward", 25), s.set_int("Rises", 1); }, 1},
        {"nothing left", [](Settings& s) { s.set_int("AdReward", 0); }, 0},
        {"not a whole number", [](Settings& s) { s.set_float("AdReward", 2.5f); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world.settings().remove("Rises");
        c.stored(world.settings());
        menu();
        frames(2);
        EXPECT_FALSE(world.settings().has("AdReward"));
        EXPECT_EQ(world.settings().get_int("Rises", 0), c.rises);
        at("Menu").get<StartGame>().OnClickstart();
        frames(2);
        ASSERT_EQ(world.scene_name(), "Wave");
        EXPECT_EQ(ScoreManager::score, 0);
    }
    no_errors();
}

TEST_F(AdsTest, TheBannerStandsWhereTheSceneSaysFromTheFirstBanner) {
    struct Case {
        const char* what;
        std::optional<BannerPosition> set;
        Box expected;
    };
    const Case cases[] = {
        {"default: bottom centre", std::nullopt, {726, 1020, 468, 60}},
        {"top right", BannerPosition::top_right, {1452, 0, 468, 60}},
        {"centre", BannerPosition::center, {726, 510, 468, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world.log().clear();
        menu();
        if (c.set) at("Ads").get<BannerAd>()._bannerPosition = *c.set;  // as the scene would, before the first frame
        seconds(1);
        ASSERT_TRUE(service().banner_shown());
        const Box b = service().banner_box();
        EXPECT_EQ(b.x, c.expected.x);
        EXPECT_EQ(b.y, c.expected.y);
        EXPECT_EQ(b.w, c.expected.w);
        EXPECT_EQ(b.h, c.expected.h);
        EXPECT_EQ(world.log().count_containing("Banner loaded"), 1u);
    }
}

// The banner outlives the menu that showed it: tapped in the menu or in either level,
// it hides and stays hidden; a tap beside it goes to the game.
TEST_F(AdsTest, ATapHidesTheBannerInEveryScene) {
    for (const char* scene : {"Mainmenu", "Wave", "Boss"}) {
        SCOPED_TRACE(scene);
        menu();
        seconds(1);
        ASSERT_TRUE(service().banner_shown());
        if (std::string(scene) != "Mainmenu") {
            world.load_scene(scene);
            frames(2);
            ASSERT_EQ(world.scene_name(), scene);
            ASSERT_TRUE(service().banner_shown());
            // Right of the banner, on the touch button beside it: the game's.
            const UiRect::Box& r = at("Hud/Touch/Right").get<UiRect>().box();
            input(world).inject(InputEvent::down(2, r.x + r.w / 2, r.y + r.h / 2));
            frames(1);
            EXPECT_TRUE(at("Hud/Touch/Right").get<UiButton>().pressed());
            input(world).inject(InputEvent::up(2, r.x + r.w / 2, r.y + r.h / 2));
        }
        tap(service().banner_box());
        seconds(0.5f);
        EXPECT_FALSE(service().banner_shown());
        seconds(3);
        EXPECT_FALSE(service().banner_shown());
        no_errors();
    }
}

// The banner outlives its scene; the next scene's BannerAd loads and shows it again.
TEST_F(AdsTest, TwoScenesInARowBothShowTheBanner) {
    menu();
    seconds(1);
    tap(service().banner_box());
    seconds(0.5f);
    ASSERT_FALSE(service().banner_shown());
    world.load_scene("Mainmenu");
    seconds(1);
    EXPECT_EQ(world.log().count_containing("Banner loaded"), 2u);
    EXPECT_TRUE(service().banner_shown());
    world.load_scene("Wave");
    seconds(1);
    EXPECT_TRUE(service().banner_shown());
    no_errors();
}

// A banner carried into the levels stands between their touch controls, and in the menu
// it hides nothing either.
TEST_F(AdsTest, TheBannerCoversNoUiElementOfTheShippedScenes) {
    menu();
    seconds(1);
    ASSERT_TRUE(service().banner_shown());
    const Box banner = service().banner_box();
    for (const char* scene : {"Mainmenu", "Wave", "Boss", "Practice"}) {
        SCOPED_TRACE(scene);
        world.load_scene(scene);
        frames(2);
        ASSERT_TRUE(service().banner_shown());
        int checked = 0;
        for (Object& o : world.objects()) {
            auto r = o.find<UiRect>();
            if (!r || !o.active()) continue;
            const UiRect::Box& b = r->box();
            if (b.w >= 1920 && b.h >= 1080) continue;
            ++checked;
            bool apart = b.x + b.w <= banner.x || banner.x + banner.w <= b.x || b.y + b.h <= banner.y ||
                         banner.y + banner.h <= b.y;
            EXPECT_TRUE(apart) << o.path();
        }
        EXPECT_GT(checked, 1);
    }
}

}  // namespace
}  // namespace ek::test
