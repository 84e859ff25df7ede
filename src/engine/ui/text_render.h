#pragma once
// Text rendered into CPU textures at the screen's own resolution: in the game's pixel
// font where it has every character, else with SDL2_ttf in the font file it is given
// (DejaVu Sans, which the host finds through fontconfig on the desktop; the browser has
// none, and the runner hands the answer to the world). With no font file the pixel font
// draws the line anyway, a '?' for each character it lacks.
#include <functional>
#include <string>

#include "engine/ui/pixel_font.h"
#include "engine/ui/ttf_font.h"
#include "platform/ui.h"

namespace ek {

class Log;

class TextRenderer {
public:
    // `pixel_font`: the pixel font's file, "" for none; a file that does not load is
    // said once on `log` (when given), and `font` draws everything. `font` gives a TTF
    // file, "" for none (then only what the pixel font covers is drawn); it is asked the
    // first time a text needs it.
    using FontFile = std::function<const std::string&()>;
    TextRenderer(Textures& t, std::string pixel_font, FontFile font, Log* log = nullptr)
        : textures_(t), pixel_font_file_(std::move(pixel_font)), font_file_(std::move(font)), log_(log) {}
    // Told once, when the pixel font's file is first read.
    std::function<void()> on_pixel_font_read;
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // Renders `text` in white (tinted when drawn) into the slot, for a line `size` canvas
    // pixels tall shown at `scale` screen pixels a canvas pixel; the slot then holds
    // screen pixels. False (and an empty slot) when no font could be opened.
    bool render(const std::string& text, int size, float scale, TextSlot& slot);
    const std::string& error() const { return error_; }

private:
    Textures& textures_;
    std::string pixel_font_file_;
    FontFile font_file_;
    Log* log_;
    PixelFont pixel_;
    bool pixel_tried_ = false;
    TtfFont ttf_;
    std::string error_;
};

}  // namespace ek
