/*
 * Reads a font of equally sized glyphs from JSON and draws lines of text with it into a texture
 * that is reused from call to call. load() checks the whole file and sets the members only at its
 * end, and render() relies on the sizes it checked. render() first turns the text into one ASCII
 * character per cell through drawable(), then makes the slot's texture large enough, clears the
 * part it needs and paints shadows and glyphs. What does not fit into the largest texture is cut
 * off at its edges.
 */
#include "engine/ui/pixel_font.h"

#include <algorithm>

#include "engine/data/json_read.h"
#include "platform/graphics.h"
#include "platform/ui.h"

namespace ek {

bool PixelFont::load(const std::string& path, std::string& error) {
    JsonRead r = read_json_file(path);
    if (!r.ok()) {
        error = r.error;
        return false;
    }
    const auto& j = r.doc;
    auto cell = j.find("cell");
    auto glyphs = j.find("glyphs");
    // The order of the tests matters: the type and size of cell are known before its two elements
    // are looked at.
    if (!j.is_object() || cell == j.end() || !cell->is_array() || cell->size() != 2 || !(*cell)[0].is_number_integer() ||
        !(*cell)[1].is_number_integer() || glyphs == j.end() || !glyphs->is_object()) {
        error = path + ": expected {\"cell\": [w, h], \"glyphs\": {\"A\": [rows]}}";
        return false;
    }
    const int cw = (*cell)[0].get<int>(), ch = (*cell)[1].get<int>();
    // A glyph must be smaller than its cell both ways, so a cell of 1 pixel could hold none.
    if (cw < 2 || ch < 2 || cw > 32 || ch > 32) {
        error = path + ": cell: expected 2 to 32 pixels each way";
        return false;
    }
    // Filled in place of glyphs_, so that an error halfway leaves the members as they were.
    std::array<Glyph, 128> out{};
    int rows = 0, cols = 0;
    for (auto& [key, v] : glyphs->items()) {
        const std::string at = path + ": glyph " + json_excerpt(key);
        if (key.size() != 1 || static_cast<unsigned char>(key[0]) < 32 || static_cast<unsigned char>(key[0]) > 126) {
            error = at + ": expected one printable ASCII character";
            return false;
        }
        if (!v.is_array() || v.empty() || static_cast<int>(v.size()) >= ch) {
            error = at + ": expected 1 to " + std::to_string(ch - 1) + " rows";
            return false;
        }
        Glyph& g = out[static_cast<unsigned char>(key[0])];
        const int h = static_cast<int>(v.size());
        const int w = v[0].is_string() ? static_cast<int>(v[0].get_ref<const std::string&>().size()) : 0;
        // The first glyph sets the size for the rest; rows is 0 until then. In a 6 by 9 cell a
        // first glyph 5 wide and 7 tall is accepted, and a later one 4 wide is refused.
        if (w < 1 || w >= cw || (rows && (h != rows || w != cols))) {
            error = at + ": every glyph is " + std::to_string(cols ? cols : cw - 1) + " wide and " +
                    std::to_string(rows ? rows : h) + " tall";
            return false;
        }
        rows = h, cols = w;
        g.bits.assign(static_cast<std::size_t>(w * h), 0);
        for (int y = 0; y < h; ++y) {
            if (!v[static_cast<std::size_t>(y)].is_string() || v[static_cast<std::size_t>(y)].get_ref<const std::string&>().size() != static_cast<std::size_t>(w)) {
                error = at + ": row " + std::to_string(y) + ": expected " + std::to_string(w) + " of '#' and '.'";
                return false;
            }
            const std::string& row = v[static_cast<std::size_t>(y)].get_ref<const std::string&>();
            for (int x = 0; x < w; ++x) g.bits[static_cast<std::size_t>(y * w + x)] = row[static_cast<std::size_t>(x)] == '#';
        }
        g.present = true;
    }
    glyphs_ = std::move(out);
    cell_w_ = cw, cell_h_ = ch, rows_ = rows, cols_ = cols;
    return true;
}

// An empty text is covered as soon as a font is loaded. Bytes from 128 up are tested first, as
// glyphs_ has only 128 entries.
bool PixelFont::covers(std::string_view text) const {
    if (!loaded()) return false;
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        if (u >= 128 || !glyphs_[u].present) return false;
    }
    return true;
}

std::string PixelFont::drawable(std::string_view text) const {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80 && u < 0xC0) continue;  // the rest of a UTF-8 sequence already stood in for
        // The first byte of a UTF-8 sequence gives the one '?' and the bytes after it are skipped
        // above, so a two-byte letter takes one cell. The result is pure ASCII, which lets
        // render() index glyphs_ with it directly.
        out += u < 0x80 && glyphs_[u].present ? c : '?';
    }
    return out;
}

void PixelFont::render(std::string_view original, int px, Textures& textures, TextSlot& slot) const {
    px = std::max(1, px);
    const std::string text = drawable(original);
    // One font pixel of shadow to the right and below.
    const int w = (static_cast<int>(text.size()) * cell_w_ - (cell_w_ - cols_) + 1) * px;
    const int h = (rows_ + 1) * px;
    if (!textures.valid(slot.texture) || w > slot.cap_w || h > slot.cap_h) {
        // Sizes start from the present capacity and double, so a slot whose text keeps changing
        // seldom needs a new texture: from 64, a width of 150 gives 256.
        int cw = std::max(64, slot.cap_w), ch = std::max(32, slot.cap_h);
        while (cw < w) cw *= 2;
        while (ch < h) ch *= 2;
        if (textures.valid(slot.texture)) textures.release(slot.texture);
        slot.texture = textures.create(std::min(cw, Textures::max_side), std::min(ch, Textures::max_side), false, "text");
        // Read back from the texture, since max_side may have made it smaller than the text; the
        // limits below all use these.
        slot.cap_w = textures.width(slot.texture);
        slot.cap_h = textures.height(slot.texture);
    }
    std::uint8_t* dst = textures.pixels(slot.texture);
    // Rows are as long as the texture is wide, not the text, at 4 bytes a pixel.
    const auto stride = static_cast<std::size_t>(slot.cap_w) * 4;
    // Only the area of this text is cleared. Pixels of an earlier, longer text may remain outside
    // it, so users of the slot must keep to slot.w and slot.h.
    for (int y = 0; y < std::min(h, slot.cap_h); ++y)
        std::fill(dst + static_cast<std::size_t>(y) * stride, dst + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(std::min(w, slot.cap_w)) * 4, std::uint8_t{0});
    // Fills one font pixel, a square of px by px screen pixels, and stops at the texture's edges.
    auto block = [&](int fx, int fy, std::uint8_t v, std::uint8_t a) {
        for (int y = fy * px; y < (fy + 1) * px && y < slot.cap_h; ++y)
            for (int x = fx * px; x < (fx + 1) * px && x < slot.cap_w; ++x) {
                std::uint8_t* p = dst + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 4;
                if (a < p[3]) continue;  // a glyph pixel is never covered by a shadow
                p[0] = p[1] = p[2] = v;
                p[3] = a;
            }
    };
    for (int pass = 0; pass < 2; ++pass)  // shadows first, then the glyphs over them
        for (std::size_t i = 0; i < text.size(); ++i) {
            const Glyph& g = glyphs_[static_cast<unsigned char>(text[i])];
            if (!g.present) continue;  // a font without '?'
            const int ox = static_cast<int>(i) * cell_w_;
            for (int y = 0; y < rows_; ++y)
                for (int x = 0; x < cols_; ++x)
                    if (g.bits[static_cast<std::size_t>(y * cols_ + x)]) {
                        // One font pixel right and down, in black at alpha 170; the extra column
                        // and row in w and h hold it for the outermost pixels.
                        if (pass == 0) block(ox + x + 1, y + 1, 0, 170);
                        else block(ox + x, y, 255, 255);
                    }
        }
    textures.apply(slot.texture);
    slot.w = std::min(w, slot.cap_w);
    slot.h = std::min(h, slot.cap_h);
}

}  // namespace ek
