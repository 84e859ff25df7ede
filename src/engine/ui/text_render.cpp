#include "engine/ui/text_render.h"

#include <algorithm>
#include <filesystem>

#include "platform/log.h"

namespace ek {

bool TextRenderer::render(const std::string& text, int size, float scale, TextSlot& slot) {
    slot.w = slot.h = 0;
    if (text.empty()) return true;
    if (!pixel_tried_ && !pixel_font_file_.empty()) {
        pixel_tried_ = true;
        std::string err;
        // A data folder may do without the pixel font; one that is there and bad is an error.
        std::error_code ec;
        if (!std::filesystem::exists(pixel_font_file_, ec)) {
            if (log_) log_->info("no pixel font " + pixel_font_file_ + ": text is drawn in DejaVu Sans");
        } else {
            if (!pixel_.load(pixel_font_file_, err) && log_) log_->error(err + "; text is drawn in DejaVu Sans instead");
            if (on_pixel_font_read) on_pixel_font_read();
        }
    }
    // A line is at most a few screens tall: a file asking for more is held to that.
    const float screen = std::clamp(static_cast<float>(size) * scale, 1.0f, 2048.0f);
    // Without a font file the pixel font draws what it lacks as stand-ins (the browser's case).
    if (pixel_.covers(text) || (pixel_.loaded() && font_file_().empty())) {
        pixel_.render(text, static_cast<int>(screen / static_cast<float>(pixel_.line_height()) + 0.5f), textures_, slot);
        return true;
    }
    const std::string& file = font_file_();
    if (file.empty()) {
        error_ = "no font found for \"DejaVu Sans\"";
        return false;
    }
    return ttf_.render(file, text, static_cast<int>(screen + 0.5f), textures_, slot, error_);
}

}  // namespace ek
