// What the simulated service puts on screen: the full-screen test ad and the banner
// strip, their input and their drawing.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/ad_service/simulated_ads.h"
#include "engine/render/draw_list.h"
#include "engine/ui/ui_system.h"

namespace ek {

namespace {
bool is_key(const std::string& key, const char* name) {
    // The lengths are compared first because std::equal reads as many characters from `name` as
    // `key` has.
    std::size_t n = std::char_traits<char>::length(name);
    return key.size() == n && std::equal(key.begin(), key.end(), name, [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}
// Keys are stored and released in lower case, so a key pressed as "A" and let go as "a" still
// matches its entry. The cast to unsigned char is needed because std::tolower is undefined for
// negative values.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

// --- input ---

bool SimulatedAds::capture(const InputEvent& e) {
    using T = InputEvent::Type;
    switch (e.type) {
    case T::pointer_down: return press(e);
    case T::pointer_move:
        return std::any_of(pointers_.begin(), pointers_.end(), [&](const Grab& g) { return g.pointer == e.pointer; });
    case T::pointer_up: return let_go(e);
    case T::key_down: return key_down(e);
    case T::key_up: return keys_.erase(lower(e.key)) > 0;
    case T::focus_lost: return false;  // the game beneath pauses, even under an ad
    }
    return false;
}

bool SimulatedAds::press(const InputEvent& e) {
    using On = Grab::On;
    std::erase_if(pointers_, [&](const Grab& g) { return g.pointer == e.pointer; });
    On on = On::nothing;
    if (overlay_.up) {
        // A button that cannot be used yet takes the press and does nothing with it.
        if (skip_box.contains(e.x, e.y)) on = can_skip() ? On::skip : On::nothing;
        else if (close_box.contains(e.x, e.y)) on = finished() ? On::close : On::nothing;
        else if (overlay_panel.contains(e.x, e.y)) on = On::panel;
    } else if (banner_.shown && banner_box().contains(e.x, e.y)) {
        on = On::banner;
    } else {
        return false;
    }
    pointers_.push_back({e.pointer, on});
    return true;
}

bool SimulatedAds::let_go(const InputEvent& e) {
    using On = Grab::On;
    auto grab = std::find_if(pointers_.begin(), pointers_.end(), [&](const Grab& g) { return g.pointer == e.pointer; });
    if (grab == pointers_.end()) return false;  // went down before the overlay: the game lets go
    const On on = grab->on;
    pointers_.erase(grab);
    switch (on) {
    case On::skip:
        if (can_skip() && skip_box.contains(e.x, e.y)) end_show(AdCompletion::skipped);
        break;
    case On::close:
        if (finished() && close_box.contains(e.x, e.y)) end_show(AdCompletion::completed);
        break;
    case On::panel:
        if (overlay_.up && overlay_panel.contains(e.x, e.y))
            answer(overlay_.listeners.clicked, "on_show_click", {}, overlay_.unit);
        break;
    case On::banner:
        if (!banner_.shown || !banner_box().contains(e.x, e.y)) break;
        // The banner outlives the scene that showed it; once no one is left to hear the
        // tap, the strip closes itself, as its owner would have.
        if (banner_.heard()) answer(banner_.listeners.clicked, "banner clicked", {});
        else hide_banner(false);
        break;
    case On::nothing: break;
    }
    return true;
}

// Escape skips (or closes a finished ad), Return closes a finished one.
bool SimulatedAds::key_down(const InputEvent& e) {
    if (!overlay_.up) return false;
    keys_.insert(lower(e.key));
    if (is_key(e.key, "Escape")) {
        if (finished()) end_show(AdCompletion::completed);
        else if (can_skip()) end_show(AdCompletion::skipped);
    } else if (is_key(e.key, "Return") && finished()) {
        end_show(AdCompletion::completed);
    }
    return true;
}

// --- drawing ---

namespace {
const Color gold{0.96f, 0.76f, 0.32f, 1};
const Color ink{0.11f, 0.11f, 0.18f, 1};
}  // namespace

void SimulatedAds::draw(float) {
    if (!banner_.shown && !overlay_.up) return;
    DrawList& dl = w_.system<DrawList>();
    if (!dl.has_reader()) return;

    if (banner_.shown) {
        Box b = banner_box();
        screen_box(dl, b, {0.98f, 0.93f, 0.78f, 1});
        screen_frame(dl, b, 3, gold);
        screen_box(dl, {b.x + 3, b.y + 3, 56, b.h - 6}, gold);
        screen_text(w_, banner_tag_, "AD", 34, {b.x + 3, b.y + 3, 56, b.h - 6}, ink);
        screen_text(w_, banner_label_, "Test banner", 34, {b.x + 59, b.y, b.w - 59, b.h}, ink);
    }
    if (!overlay_.up) return;

    screen_box(dl, {0, 0, DrawList::canvas_width, DrawList::canvas_height}, {0.02f, 0.02f, 0.05f, 0.92f});
    const Box p = overlay_panel;
    screen_box(dl, p, {0.14f, 0.15f, 0.24f, 1});
    screen_frame(dl, p, 6, gold);
    screen_text(w_, title_, "Test ad", 96, {p.x, p.y + 40, p.w, 110}, gold);
    screen_text(w_, unit_label_, overlay_.unit, 36, {p.x, p.y + 160, p.w, 50}, {0.7f, 0.72f, 0.85f, 1});
    screen_text(w_, body_, "An advertisement would play here.", 44, {p.x, p.y + 250, p.w, 60}, {1, 1, 1, 1});

    const float left = std::max(0.0f, countdown_seconds - overlay_.time);
    const std::string count = finished() ? std::string("Finished: you may close it")
                                         : "Ends in " + std::to_string(static_cast<int>(std::ceil(left)));
    screen_text(w_, countdown_, count, 52, {p.x, p.y + 340, p.w, 70}, {1, 0.9f, 0.7f, 1});
    const Box bar{p.x + 100, p.y + 440, p.w - 200, 28};
    screen_box(dl, bar, {0.06f, 0.06f, 0.1f, 1});
    screen_box(dl, {bar.x, bar.y, bar.w * std::min(1.0f, overlay_.time / countdown_seconds), bar.h}, gold);

    // Skip is shown dimmed for its first moment and goes once the countdown has run out,
    // when Close takes over.
    if (!finished()) screen_button(w_, skip_label_, "Skip", 50, skip_box, can_skip());
    else screen_button(w_, close_label_, "Close", 50, close_box, true);
}

}  // namespace ek
