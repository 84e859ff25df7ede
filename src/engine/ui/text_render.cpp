#include "engine/ui/text_render.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/log.h"

namespace ek {

TextRenderer::~TextRenderer() {
    for (auto& [size, f] : fonts_) TTF_CloseFont(f);
    if (ttf_up_) TTF_Quit();  // SDL_ttf counts its users
}

TTF_Font* TextRenderer::font(int size) {
    if (auto it = fonts_.find(size); it != fonts_.end()) return it->second;
    const std::string& file = font_file_();
    if (file.empty()) {
        error_ = "no font found for \"DejaVu Sans\"";
        return nullptr;
    }
    if (!ttf_up_) {
        if (TTF_Init() != 0) {
            error_ = std::string("TTF_Init: ") + TTF_GetError();
            return nullptr;
        }
        ttf_up_ = true;
    }
    TTF_Font* f = TTF_OpenFont(file.c_str(), size);
    if (!f) {
        error_ = file + ": " + TTF_GetError();
        return nullptr;
    }
    fonts_.emplace(size, f);
    return f;
}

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
        } else if (!pixel_.load(pixel_font_file_, err) && log_) {
            log_->error(err + "; text is drawn in DejaVu Sans instead");
        }
    }
    // A line is at most a few screens tall: a file asking for more is held to that.
    const float screen = std::clamp(static_cast<float>(size) * scale, 1.0f, 2048.0f);
    if (pixel_.covers(text)) {
        pixel_.render(text, static_cast<int>(screen / static_cast<float>(pixel_.line_height()) + 0.5f), textures_, slot);
        return true;
    }
    const int px = static_cast<int>(screen + 0.5f);
    TTF_Font* f = font(px < 1 ? 1 : px);
    if (!f) return false;
    SDL_Surface* rendered = TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!rendered) {
        const char* why = TTF_GetError();
        error_ = "a line of " + std::to_string(text.size()) + " bytes at " + std::to_string(px) +
                 " pixels cannot be rendered" + (why && *why ? std::string(": ") + why : std::string());
        return false;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(rendered);
    if (!rgba) {
        error_ = std::string("SDL_ConvertSurfaceFormat: ") + SDL_GetError();
        return false;
    }
    int w = rgba->w, h = rgba->h;
    if (w > Textures::max_side || h > Textures::max_side) {
        SDL_FreeSurface(rgba);
        error_ = "a line of " + std::to_string(w) + " x " + std::to_string(h) + " pixels is too large to show";
        return false;
    }
    if (!textures_.valid(slot.texture) || w > slot.cap_w || h > slot.cap_h) {
        // Textures live as long as the world: grow in steps so a changing label makes few.
        int cw = 64, ch = 32;
        while (cw < w) cw *= 2;
        while (ch < h) ch *= 2;
        if (slot.cap_w > cw) cw = slot.cap_w;
        if (slot.cap_h > ch) ch = slot.cap_h;
        slot.texture = textures_.create(cw, ch, false, "text");
        slot.cap_w = cw;
        slot.cap_h = ch;
    }
    std::uint8_t* dst = textures_.pixels(slot.texture);
    const auto* src = static_cast<const std::uint8_t*>(rgba->pixels);
    const auto row = static_cast<std::size_t>(w) * 4;
    for (int y = 0; y < h; ++y)
        std::memcpy(dst + static_cast<std::size_t>(y) * static_cast<std::size_t>(slot.cap_w) * 4,
                    src + static_cast<std::size_t>(y) * static_cast<std::size_t>(rgba->pitch), row);
    SDL_FreeSurface(rgba);
    textures_.apply(slot.texture);
    slot.w = w;
    slot.h = h;
    return true;
}

}  // namespace ek
