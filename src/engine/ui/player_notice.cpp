#include "engine/ui/player_notice.h"

#include <algorithm>
#include <utility>

#include "engine/render/draw_list.h"
#include "engine/store/stored_settings.h"
#include "engine/ui/ui_system.h"

namespace ek {

namespace {
// The HUD's colours: its panels' night blue and their edge, its gold for news.
constexpr Color kFill{0.067f, 0.09f, 0.188f, 0.93f}, kEdge{0.49f, 0.55f, 0.784f, 1};
constexpr Color kInk[2] = {{1, 0.85f, 0.35f, 1}, {0.95f, 0.9f, 0.78f, 1}};
// Above the banner (from 1020 down), under a paused game's panel (to 880), between the
// touch buttons (to 504 and from 1416 across), in letters a phone's player can read (12
// of its points at the least, which the longest reason's line just fits at).
constexpr float kTop = 896, kLine = 42, kBorder = 4, kPad = 12;
constexpr int kFontPx = 34;
}  // namespace

void PlayerNotice::begin_frame(float unscaled_dt) {
    if (left_ > 0) {
        left_ -= unscaled_dt;
        if (left_ <= 0)
            for (Line& l : lines_) l.text.clear();
    }
    // Told once each time saving stops: a store that keeps failing says it only once.
    if (auto* stored = dynamic_cast<StoredSettings*>(w_.settings.get()); stored && stored->unsaved_count() != told_unsaved_) {
        told_unsaved_ = stored->unsaved_count();
        if (!stored->unsaved().empty())
            show("Settings not saved: " + stored->unsaved() + ".", "They last until the game is closed.");
    }
}

std::string PlayerNotice::shown() const {
    return lines_[0].text.empty() ? std::string() : lines_[0].text + " " + lines_[1].text;
}

void PlayerNotice::show(std::string title, std::string detail) {
    w_.log.info("told the player: " + title + " " + detail);
    lines_[0].text = std::move(title);
    lines_[1].text = std::move(detail);
    left_ = kSeconds;
}

void PlayerNotice::draw(float) {
    DrawList& dl = w_.system<DrawList>();
    if (lines_[0].text.empty() || !dl.has_reader()) return;
    const float scale = dl.viewport.scale;
    float widest = 0;
    for (Line& l : lines_) {
        if (l.rendered != l.text || l.rendered_scale != scale) {
            l.rendered = l.text;
            l.rendered_scale = scale;
            if (!ui_system(w_.world).text().render(l.text, kFontPx, scale, l.slot)) l.slot.w = 0;
        }
        widest = std::max(widest, static_cast<float>(l.slot.w) / scale);
    }
    const float w = widest + 2 * kPad, h = kLine * 2 + kPad;
    const float x = (DrawList::canvas_width - w) * 0.5f;
    auto rect = [&](float rx, float ry, float rw, float rh, Color c) {
        ScreenQuad q;
        q.x = rx;
        q.y = ry;
        q.w = rw;
        q.h = rh;
        q.tint = c;
        dl.add(q);
    };
    rect(x - kBorder, kTop - kBorder, w + 2 * kBorder, h + 2 * kBorder, kEdge);
    rect(x, kTop, w, h, kFill);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const TextSlot& s = lines_[i].slot;
        if (s.w == 0) continue;
        ScreenQuad t;
        t.texture = s.texture;
        t.src = {0, 0, s.w, s.h};
        t.w = static_cast<float>(s.w) / scale;
        t.h = static_cast<float>(s.h) / scale;
        t.x = (DrawList::canvas_width - t.w) * 0.5f;
        t.y = kTop + kPad * 0.5f + kLine * static_cast<float>(i) + (kLine - t.h) * 0.5f;
        t.screen_pixels = true;
        t.tint = kInk[i];
        dl.add(t);
    }
}

}  // namespace ek
