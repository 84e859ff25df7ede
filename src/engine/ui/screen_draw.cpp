/*
 * Turns boxes, frames, text lines and buttons into tinted quads on the draw list, in canvas units.
 * A ScreenLabel carries its rendered texture from call to call, so text is rendered again only
 * when its string, size or scale changes. Text and buttons also add an entry to dl.items that
 * points at the label's string, so the label must outlive the use of that list.
 */
#include "engine/ui/screen_draw.h"

#include "engine/render/draw_list.h"
#include "engine/ui/ui_system.h"

namespace ek {

void screen_box(DrawList& dl, ScreenBox b, Color c) {
    ScreenQuad q;
    q.x = b.x;
    q.y = b.y;
    q.w = b.w;
    q.h = b.h;
    q.tint = c;
    dl.add(q);
}

void screen_frame(DrawList& dl, ScreenBox b, float t, Color c) {
    screen_box(dl, {b.x, b.y, b.w, t}, c);
    screen_box(dl, {b.x, b.y + b.h - t, b.w, t}, c);
    screen_box(dl, {b.x, b.y, t, b.h}, c);
    screen_box(dl, {b.x + b.w - t, b.y, t, b.h}, c);
}

void screen_text(WorldImpl& w, ScreenLabel& l, const std::string& s, int size, ScreenBox where, Color c, bool right) {
    DrawList& dl = w.system<DrawList>();
    const float scale = dl.viewport.scale > 0 ? dl.viewport.scale : 1.0f;
    // The key is stored before rendering, so a failed render is logged once and not tried again
    // until the key changes.
    if (l.text != s || l.size != size || l.scale != scale) {
        l.text = s;
        l.size = size;
        l.scale = scale;
        UiSystem& ui = ui_system(w.world);
        if (!ui.text().render(s, size, scale, l.slot)) w.log.error("screen text: " + ui.text().error());
    }
    if (l.slot.w == 0 || !textures(w.world).valid(l.slot.texture)) return;
    ScreenQuad q;
    q.texture = l.slot.texture;
    q.src = {0, 0, l.slot.w, l.slot.h};
    // The slot is measured in screen pixels: 300 of them at scale 1.5 cover 200 canvas units.
    q.w = static_cast<float>(l.slot.w) / scale;
    q.h = static_cast<float>(l.slot.h) / scale;
    // The spare width goes wholly to the left for right-aligned text, half to each side otherwise.
    q.x = where.x + (where.w - q.w) * (right ? 1.0f : 0.5f);
    q.y = where.y + (where.h - q.h) * 0.5f;
    q.tint = c;
    dl.add(q);
    dl.items.push_back({&l.text, q.x, q.y, q.w, q.h, false});
}

void screen_button(WorldImpl& w, ScreenLabel& label, const std::string& text, int size, ScreenBox b, bool usable) {
    DrawList& dl = w.system<DrawList>();
    ScreenQuad q;
    q.x = b.x;
    q.y = b.y;
    q.w = b.w;
    q.h = b.h;
    q.tint = usable ? Color{1, 1, 1, 1} : Color{0.45f, 0.45f, 0.5f, 0.6f};
    if (const SpriteDef* button = textures(w.world).sprite("ui/button_wide")) {
        q.texture = button->texture;
        q.src = {button->x, button->y, button->w, button->h};
    } else {
        q.tint = {q.tint.r * 0.4f, q.tint.g * 0.42f, q.tint.b * 0.6f, q.tint.a};
    }
    dl.add(q);
    screen_text(w, label, text, size, b, usable ? Color{1, 1, 1, 1} : Color{0.6f, 0.6f, 0.65f, 1});
    dl.items.push_back({&label.text, b.x, b.y, b.w, b.h, true});
}

}  // namespace ek
