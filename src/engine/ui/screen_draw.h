#pragma once
// What the engine's own screens (the test ad, a shared run's controls) draw over the
// game: boxes, frames, lines of text and wide buttons on the 1920 x 1080 canvas.
#include <string>

#include "engine/core/world_impl.h"
#include "platform/graphics.h"
#include "platform/ui.h"

namespace ek {

class DrawList;

struct ScreenBox {
    float x = 0, y = 0, w = 0, h = 0;
    bool contains(float px, float py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

// A line of text, rendered again only when its text, size or the screen's scale change.
struct ScreenLabel {
    std::string text;
    int size = 0;
    float scale = 0;
    TextSlot slot;
};

void screen_box(DrawList& dl, ScreenBox b, Color c);
void screen_frame(DrawList& dl, ScreenBox b, float thickness, Color c);
// `text` centred in `where` (or against its right edge); a font that cannot be opened is one error line.
void screen_text(WorldImpl& w, ScreenLabel& label, const std::string& text, int size, ScreenBox where, Color c,
                 bool right = false);
// The game's wide button ("ui/button_wide", or a plain box without it) with its label;
// dimmed when it cannot be used.
void screen_button(WorldImpl& w, ScreenLabel& label, const std::string& text, int size, ScreenBox b, bool usable);

}  // namespace ek
