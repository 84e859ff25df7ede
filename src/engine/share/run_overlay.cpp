/*
 * Runs the controls and panels over a watched run, a race or a failed link. watch, race and fault
 * each choose a mode and have lay_out rebuild the button list, which draw paints and take tests
 * events against. A press either changes the pause or speed here, closes the panel, or leaves a
 * request in `ask_` for take_ask to collect. The end of a run arrives only as a flag, so take and
 * draw both compare it with the one last laid out and rebuild the buttons when they differ. The
 * ghost's score is drawn by a separate subsystem, which race supplies with its functions.
 */
#include "engine/share/run_overlay.h"

#include <algorithm>
#include <cctype>

#include "engine/render/draw_list.h"
#include "engine/share/share_system.h"

namespace ek {

namespace {
const Color overlay_gold{0.96f, 0.76f, 0.32f, 1};
const Color overlay_veil{0.02f, 0.02f, 0.05f, 0.86f};
const Color overlay_panel{0.14f, 0.15f, 0.24f, 0.96f};
const Color overlay_cold{0.75f, 0.9f, 1.0f, 1};

// Compares without regard to case. tolower needs the unsigned char, as a negative value other than
// EOF is undefined for it.
bool named(const std::string& key, const char* name) {
    std::string a = key, b = name;
    std::transform(a.begin(), a.end(), a.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::transform(b.begin(), b.end(), b.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return a == b;
}

// Words in lines of at most `width` characters, at most `most` lines (the last cut short).
std::vector<std::string> wrap(const std::string& text, std::size_t width, std::size_t most) {
    // Starting with one empty line keeps lines.back() valid, and makes an empty text come out as
    // one empty line.
    std::vector<std::string> lines(1);
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        // A word longer than a line is cut to `width` and its rest dropped, so no line can outgrow
        // the panel.
        std::string word = text.substr(at, end - at).substr(0, width);
        if (!lines.back().empty() && lines.back().size() + 1 + word.size() > width) lines.emplace_back();
        if (!lines.back().empty()) lines.back() += ' ';
        lines.back() += word;
        at = end + 1;
    }
    if (lines.size() > most) {
        lines.resize(most);
        // Needs `width` of at least 3 and `most` of at least 1. With 44, up to 41 characters are
        // kept before the dots.
        lines.back() = lines.back().substr(0, width - 3) + "...";
    }
    return lines;
}

// Reads 0 while no score has been published to RunViews.
int score_now() {
    const int* score = RunViews::get().score;
    return score ? *score : 0;
}
}  // namespace

// `over_` must be cleared before lay_out, which uses it to choose between the control row and the
// end panel.
void RunOverlay::watch() {
    mode_ = Mode::watch;
    paused_ = false;
    speed_ = 1;
    over_ = false;
    lay_out();
}

// A race has no buttons, so lay_out only clears the old ones, and take lets the events through to
// the game.
void RunOverlay::race(std::function<int()> ghost_score, std::function<bool()> ghost_over,
                      std::function<bool()> catching_up) {
    mode_ = Mode::race;
    w_.system<RaceScore>().show(std::move(ghost_score), std::move(ghost_over));
    catching_up_ = std::move(catching_up);
    lay_out();
}

void RunOverlay::fault(std::string title, std::string why, bool anew) {
    mode_ = Mode::fault;
    title_ = std::move(title);
    why_ = wrap(why, 44, 5);
    // One label per wrapped line: draw indexes both lists with the same `i`, so they must stay the
    // same length.
    why_labels_.assign(why_.size(), {});
    anew_ = anew;
    lay_out();
}

void RunOverlay::lay_out() {
    buttons_.clear();
    // `held_` is an index into the list just cleared; keeping it would let a press begun on an old
    // button fire whichever new one took its place.
    held_ = -1;
    laid_over_ = over_;
    auto add = [&](std::string label, ScreenBox box, Ask ask, int speed = 0, bool pause = false) {
        buttons_.push_back({std::move(label), box, ask, speed, pause, {}});
    };
    if (mode_ == Mode::watch && !over_) {
        // Between the touch buttons, which the run presses in sight, each one a thumb's.
        const float y = 872, h = 130, gap = 24;
        const float widths[] = {150, 126, 126, 126, 270};
        float x = (DrawList::canvas_width - (150 + 3 * 126 + 270 + 4 * gap)) / 2;
        // Braced initialisers are evaluated left to right, so each `x +=` builds on the one
        // before. The boxes start 0, 174, 324, 474 and 624 from the row's left edge, and the row
        // is 894 wide.
        const ScreenBox boxes[] = {{x, y, widths[0], h},
                                   {x += widths[0] + gap, y, widths[1], h},
                                   {x += widths[1] + gap, y, widths[2], h},
                                   {x += widths[2] + gap, y, widths[3], h},
                                   {x += widths[3] + gap, y, widths[4], h}};
        add("Pause", boxes[0], Ask::none, 0, true);
        add("1x", boxes[1], Ask::none, 1);
        add("2x", boxes[2], Ask::none, 2);
        add("4x", boxes[3], Ask::none, 4);
        add("Race", boxes[4], Ask::race);  // the whole words do not fit a phone's row
    } else if (mode_ == Mode::watch) {
        add("Watch again", {540, 620, 400, 130}, Ask::watch_again);
        add("Race this run", {980, 620, 400, 130}, Ask::race);
    } else if (mode_ == Mode::fault) {
        if (anew_) add("Play the level anew", {460, 690, 600, 130}, Ask::play_anew);
        // Alone, Close is centred on 960. Beside the other button it moves right, and the pair
        // spans 460 to 1460, still centred on 960.
        add("Close", anew_ ? ScreenBox{1100, 690, 360, 130} : ScreenBox{780, 690, 360, 130}, Ask::close);
    }
}

// The order of the tests decides what a button does: pause, then speed, then its ask. Picking a
// speed also resumes a paused run. Close is settled here without reaching `ask_`, and it empties
// `buttons_`, so `b` must not refer to an element of that list. A second request made before
// take_ask replaces the first.
void RunOverlay::press(const Button& b) {
    if (b.pause) paused_ = !paused_;
    else if (b.speed) speed_ = b.speed, paused_ = false;
    else if (b.ask == Ask::close) mode_ = Mode::none, buttons_.clear();
    else ask_ = b.ask;
}

// Returns true for every event while watching or showing a fault, even one that matches no button;
// in the other modes it touches nothing and returns false.
bool RunOverlay::take(const InputEvent& e) {
    if (mode_ != Mode::watch && mode_ != Mode::fault) return false;
    // The run may have ended since the last draw, and the event must be tested against the buttons
    // that now apply.
    if (laid_over_ != over_) lay_out();
    using T = InputEvent::Type;
    auto find = [&](const std::function<bool(const Button&)>& which) {
        auto it = std::find_if(buttons_.begin(), buttons_.end(), which);
        return it == buttons_.end() ? -1 : static_cast<int>(it - buttons_.begin());
    };
    switch (e.type) {
    case T::pointer_down:
        // A press on empty space gives -1. A second pointer going down takes over the hold from
        // the first.
        held_ = find([&](const Button& b) { return b.box.contains(e.x, e.y); });
        held_pointer_ = e.pointer;
        break;
    case T::pointer_up:
        // A button fires on release, and only if the pointer that pressed it is still inside its
        // box, so sliding off cancels it. Another pointer's release leaves the hold alone.
        if (held_ >= 0 && e.pointer == held_pointer_ && buttons_[static_cast<std::size_t>(held_)].box.contains(e.x, e.y)) {
            // A copy, because press may clear `buttons_` while still using its argument.
            const Button b = buttons_[static_cast<std::size_t>(held_)];
            held_ = -1;
            press(b);
        } else if (e.pointer == held_pointer_) {
            held_ = -1;
        }
        break;
    case T::key_down: {
        int i = -1;
        // Keys look for a button in the current layout instead of acting directly, so a key does
        // nothing when its button is not shown: R finds none in the fault panel, and Space none
        // once the run is over.
        if (named(e.key, "Space") || named(e.key, "P")) i = find([](const Button& b) { return b.pause; });
        else if (e.key == "1" || e.key == "2" || e.key == "4")
            i = find([&](const Button& b) { return b.speed == e.key[0] - '0'; });
        else if (named(e.key, "R")) i = find([](const Button& b) { return b.ask == Ask::race; });
        else if (named(e.key, "W")) i = find([](const Button& b) { return b.ask == Ask::watch_again; });
        else if (named(e.key, "Return")) i = find([](const Button& b) { return b.ask == Ask::play_anew || b.ask == Ask::watch_again; });
        else if (named(e.key, "Escape")) i = find([](const Button& b) { return b.ask == Ask::close; });
        if (i >= 0) {
            const Button b = buttons_[static_cast<std::size_t>(i)];
            press(b);
        }
        break;
    }
    default: break;
    }
    return true;
}

// Panels go down first and buttons last, so that the buttons lie on top.
void RunOverlay::draw(float) {
    if (mode_ == Mode::none) return;
    DrawList& dl = w_.system<DrawList>();
    if (!dl.has_reader()) return;
    if (laid_over_ != over_) lay_out();
    const float cw = DrawList::canvas_width, ch = DrawList::canvas_height;
    const std::string score = std::to_string(score_now());
    switch (mode_) {
    case Mode::watch:
        if (!over_) {
            screen_box(dl, {510, 772, 900, 240}, {0.02f, 0.02f, 0.05f, 0.6f});
            screen_text(w_, status_, "Watching a shared run", 34, {510, 776, 900, 44}, {1, 1, 1, 1});
            screen_text(w_, verified_, "score " + score + ", verified by replay", 34, {510, 820, 900, 44}, {1, 1, 1, 1});
        } else {
            // The veil's colour at 0.6 instead of its own 0.86, so more of the finished game shows
            // through.
            screen_box(dl, {0, 0, cw, ch}, {overlay_veil.r, overlay_veil.g, overlay_veil.b, 0.6f});
            screen_box(dl, {460, 300, 1000, 480}, overlay_panel);
            screen_frame(dl, {460, 300, 1000, 480}, 6, overlay_gold);
            screen_text(w_, title_label_, "The run is over", 80, {460, 340, 1000, 100}, overlay_gold);
            screen_text(w_, score_label_, "Score " + score + ", verified by replay", 52, {460, 470, 1000, 80}, {1, 1, 1, 1});
        }
        break;
    case Mode::race:
        // The notice stays only while the function returns true; an empty function, which would
        // throw if called, counts as not catching up.
        if (catching_up_ && catching_up_()) {
            screen_box(dl, {560, 480, 800, 120}, overlay_veil);
            screen_text(w_, status_, "Catching up with the run...", 48, {560, 480, 800, 120}, {1, 1, 1, 1});
        }
        break;
    case Mode::fault:
        screen_box(dl, {0, 0, cw, ch}, overlay_veil);
        screen_box(dl, {260, 200, 1400, 660}, overlay_panel);
        screen_frame(dl, {260, 200, 1400, 660}, 6, overlay_gold);
        screen_text(w_, title_label_, title_, 60, {260, 240, 1400, 90}, overlay_gold);
        // Lines are 56 apart from 360, so the fifth, the most that fault keeps, ends at 640, above
        // the buttons at 690.
        for (std::size_t i = 0; i < why_.size(); ++i)
            screen_text(w_, why_labels_[i], why_[i], 38, {260, 360 + 56 * static_cast<float>(i), 1400, 56}, {1, 1, 1, 1});
        break;
    case Mode::none: break;
    }
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        Button& b = buttons_[i];
        // While paused, the frame moves from the chosen speed to the pause button, though `speed_`
        // is kept for resuming.
        const bool chosen = (b.speed && b.speed == speed_ && !paused_) || (b.pause && paused_);
        // The stored label stays "Pause"; only the drawn text follows the state.
        const std::string label = b.pause ? (paused_ ? "Play" : "Pause") : b.label;
        // The 126-wide speed buttons get size 44, Race in the control row 34 to fit its box, and
        // the others 40.
        screen_button(w_, b.text, label, b.box.w < 150 ? 44 : (b.ask == Ask::race && mode_ == Mode::watch && !over_ ? 34 : 40),
                      b.box, true);
        if (chosen) screen_frame(dl, b.box, 5, overlay_gold);
        if (static_cast<int>(i) == held_) screen_box(dl, b.box, {0, 0, 0, 0.25f});
    }
}

void RaceScore::show(std::function<int()> score, std::function<bool()> over) {
    score_ = std::move(score);
    over_ = std::move(over);
}

// Draws nothing until show has supplied a score function.
void RaceScore::draw(float) {
    if (!score_ || !w_.system<DrawList>().has_reader()) return;
    // With the player's score: gone once the player's knight has fallen.
    const std::string& tag = RunViews::get().player_tag;
    // With no tag set the player counts as playing; otherwise one active object with the tag is
    // enough.
    bool playing = tag.empty();
    for (Object& o : w_.world.tagged(tag)) playing = playing || o.active();
    if (!playing) return;
    // Right under the HUD's score, whose right edge stands 196 canvas pixels from the screen's.
    screen_text(w_, label_, "Ghost: " + std::to_string(score_()) + (over_ && over_() ? " (done)" : ""), 44,
                {1204, 104, 520, 56}, overlay_cold, true);
}

}  // namespace ek
