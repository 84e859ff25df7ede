#pragma once
// The game's own pixel font, text art in data/fonts/pixel.json: each glyph a few rows of
// '#' and '.', drawn at a whole number of screen pixels per font pixel with a one-pixel
// shadow, so that text matches the pixel art at every window size.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ek {

class Textures;
struct TextSlot;

class PixelFont {
public:
    // False (and the reason) when the file is missing or bad; the font is empty then.
    bool load(const std::string& path, std::string& error);
    bool loaded() const { return cell_h_ > 0; }
    // Every character of `text` has a glyph (the rest of Unicode goes to the fallback font).
    bool covers(std::string_view text) const;
    // Font pixels a line is tall: a label `size` canvas pixels tall drawn at `scale`
    // screen pixels a canvas pixel uses round(size * scale / line_height()) screen pixels
    // a font pixel.
    int line_height() const { return cell_h_; }
    // Renders white glyphs over a dark shadow into the slot, `px` screen pixels a font
    // pixel; a character it lacks (a byte or a whole UTF-8 sequence) shows as '?'.
    void render(std::string_view text, int px, Textures& textures, TextSlot& slot) const;

private:
    std::string drawable(std::string_view text) const;
    struct Glyph {
        std::vector<std::uint8_t> bits;  // cell_w x rows, 1 where the glyph is
        bool present = false;
    };
    std::array<Glyph, 128> glyphs_{};
    int cell_w_ = 0, cell_h_ = 0, rows_ = 0, cols_ = 0;
};

}  // namespace ek
