#pragma once
// What a shared run puts over the game: a watched run's controls (pause, 1x / 2x / 4x,
// race it) and its score as the replay reaches it; a race catching up with its run (the
// ghost's score is RaceScore's, below); a link that cannot be played, said in a panel that
// offers what can be done instead. Its buttons hear the window's events before the game
// does, and a recording never sees them.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/world_impl.h"
#include "engine/ui/screen_draw.h"
#include "platform/input.h"

namespace ek {

class RunOverlay final : public Subsystem {
public:
    explicit RunOverlay(WorldImpl& w) : w_(w) {}
    int order() const override { return 76; }  // over the UI and the test ad's banner
    void draw(float dt) override;

    // What the one looking asked for, taken once by the runner.
    enum class Ask { none, watch_again, race, play_anew, close };
    Ask take_ask() { return std::exchange(ask_, Ask::none); }

    // A watched run: its controls, until its end, then a panel with its verified score.
    void watch();
    bool paused() const { return paused_; }
    void pause() { paused_ = mode_ == Mode::watch; }
    int speed() const { return speed_; }
    void set_over(bool over) { over_ = over; }
    bool over() const { return over_; }
    // A race: the ghost's score beside the player's, read every frame (RaceScore).
    void race(std::function<int()> ghost_score, std::function<bool()> ghost_over, std::function<bool()> catching_up);
    // A link that cannot be played: `title`, then why; with `anew`, a button that plays the
    // run's level afresh (the same scene and seed, no replay).
    void fault(std::string title, std::string why, bool anew);
    bool fault_shown() const { return mode_ == Mode::fault; }

    // An event of the window: true when it is the overlay's (all of them while a run is
    // watched: the game hears only the run).
    bool take(const InputEvent& e);
    // Layout on the canvas (tests tap them).
    struct Button {
        std::string label;
        ScreenBox box;
        Ask ask = Ask::none;
        int speed = 0;  // a speed button's (0: none)
        bool pause = false;
        ScreenLabel text;
    };
    const std::vector<Button>& buttons() const { return buttons_; }

private:
    enum class Mode { none, watch, race, fault };
    void lay_out();
    void press(const Button& b);
    WorldImpl& w_;
    Mode mode_ = Mode::none;
    bool paused_ = false, over_ = false, laid_over_ = false;
    int speed_ = 1;
    Ask ask_ = Ask::none;
    std::function<bool()> catching_up_;
    std::string title_;
    std::vector<std::string> why_;  // the reason, in lines that fit the panel
    bool anew_ = false;
    std::vector<Button> buttons_;
    int held_ = -1;          // the button a pointer went down on
    int held_pointer_ = -1;
    ScreenLabel status_, verified_, title_label_, score_label_;
    std::vector<ScreenLabel> why_labels_;
};

// A race's second score, under the player's while the player's knight is in play: drawn
// before the game's own screens, so that a panel over the HUD hides it as it hides the score.
class RaceScore final : public Subsystem {
public:
    explicit RaceScore(WorldImpl& w) : w_(w) {}
    int order() const override { return 19; }  // just before the UI
    void draw(float dt) override;
    void show(std::function<int()> score, std::function<bool()> over);

private:
    WorldImpl& w_;
    std::function<int()> score_;
    std::function<bool()> over_;
    ScreenLabel label_;
};

}  // namespace ek
