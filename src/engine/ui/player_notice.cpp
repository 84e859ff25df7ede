#include "engine/ui/player_notice.h"

#include <utility>

#include "engine/render/draw_list.h"
#include "engine/store/stored_settings.h"
#include "engine/ui/ui_system.h"

namespace ek {

namespace {
// The HUD's colours: its panels' night blue and their edge, its gold for news.
constexpr Color kFill{0.067f, 0.09f, 0.188f, 0.93f}, kEdge{0.49f, 0.55f, 0.784f, 1}, kInk{1, 0.85f, 0.35f, 1};
constexpr float kTop = 150, kHeight = 64, kBorder = 4, kPad = 28;
constexpr int kFontPx = 36;
}  // namespace

void PlayerNotice::begin_frame(float unscaled_dt) {
    if (left_ > 0) {
        left_ -= unscaled_dt;
        if (left_ <= 0) text_.clear();
    }
    // Told once each time saving stops: a store that keeps failing says it only once.
    if (auto* stored = dynamic_cast<StoredSettings*>(w_.settings.get()); stored && stored->unsaved_count() != told_unsaved_) {
        told_unsaved_ = stored->unsaved_count();
        if (!stored->unsaved().empty())
            show("Your settings cannot be saved: " + stored->unsaved() + ". They last until the game is closed.");
    }
}

void PlayerNotice::show(std::string text) {
    w_.log.info("told the player: " + text);
    text_ = std::move(text);
    left_ = kSeconds;
}

void PlayerNotice::draw(float) {
    DrawList& dl = w_.system<DrawList>();
    if (text_.empty() || !dl.has_reader()) return;
    const float scale = dl.viewport.scale;
    if (rendered_ != text_ || rendered_scale_ != scale) {
        rendered_ = text_;
        rendered_scale_ = scale;
        if (!ui_system(w_.world).text().render(text_, kFontPx, scale, slot_)) slot_.w = 0;
    }
    const float w = static_cast<float>(slot_.w) / scale + 2 * kPad;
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
    rect(x - kBorder, kTop - kBorder, w + 2 * kBorder, kHeight + 2 * kBorder, kEdge);
    rect(x, kTop, w, kHeight, kFill);
    if (slot_.w == 0) return;
    ScreenQuad t;
    t.texture = slot_.texture;
    t.src = {0, 0, slot_.w, slot_.h};
    t.w = static_cast<float>(slot_.w) / scale;
    t.h = static_cast<float>(slot_.h) / scale;
    t.x = x + kPad;
    t.y = kTop + (kHeight - t.h) * 0.5f;
    t.screen_pixels = true;
    t.tint = kInk;
    dl.add(t);
}

}  // namespace ek
