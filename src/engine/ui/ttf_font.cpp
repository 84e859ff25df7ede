/*
 * Renders a line of UTF-8 text with SDL_ttf and copies it into a texture that the caller's slot
 * keeps for reuse. A font is opened at the first use of its size and stays open until the TtfFont
 * is destroyed. The slot's w and h are set only after the pixels are applied, so a failed render
 * leaves them as they were and gives its reason in error.
 */
#include "engine/ui/ttf_font.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstring>

namespace ek {

bool start_ttf(std::string& error) {
    // TTF_Init counts its calls, so the check keeps repeated starts from adding to the count.
    if (TTF_WasInit() || TTF_Init() == 0) return true;
    error = TTF_GetError();
    return false;
}

void stop_ttf() {
    if (TTF_WasInit()) TTF_Quit();
}

TtfFont::~TtfFont() {
    // Fonts must be closed before TTF_Quit, which may shut the library down.
    for (auto& [size, f] : fonts_) TTF_CloseFont(f);
    if (up_) TTF_Quit();  // SDL_ttf counts its users
}

TTF_Font* TtfFont::font(const std::string& file, int size, std::string& error) {
    // Size alone is the key, so one TtfFont must keep to one font file.
    if (auto it = fonts_.find(size); it != fonts_.end()) return it->second;
    if (!up_) {
        if (TTF_Init() != 0) {
            error = std::string("TTF_Init: ") + TTF_GetError();
            return nullptr;
        }
        up_ = true;
    }
    TTF_Font* f = TTF_OpenFont(file.c_str(), size);
    if (!f) {
        error = file + ": " + TTF_GetError();
        return nullptr;
    }
    fonts_.emplace(size, f);
    return f;
}

bool TtfFont::render(const std::string& file, const std::string& text, int px, Textures& textures, TextSlot& slot,
                     std::string& error) {
    TTF_Font* f = font(file, px < 1 ? 1 : px, error);
    if (!f) return false;
    SDL_Surface* rendered = TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!rendered) {
        const char* why = TTF_GetError();
        error = "a line of " + std::to_string(text.size()) + " bytes at " + std::to_string(px) +
                " pixels cannot be rendered" + (why && *why ? std::string(": ") + why : std::string());
        return false;
    }
    // RGBA32 fixes the byte order as R, G, B, A on every platform.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(rendered);
    if (!rgba) {
        error = std::string("SDL_ConvertSurfaceFormat: ") + SDL_GetError();
        return false;
    }
    int w = rgba->w, h = rgba->h;
    if (w > Textures::max_side || h > Textures::max_side) {
        SDL_FreeSurface(rgba);
        error = "a line of " + std::to_string(w) + " x " + std::to_string(h) + " pixels is too large to show";
        return false;
    }
    if (!textures.valid(slot.texture) || w > slot.cap_w || h > slot.cap_h) {
        // Grow in steps, so that a changing label makes few textures.
        int cw = 64, ch = 32;
        while (cw < w) cw *= 2;
        while (ch < h) ch *= 2;
        // Neither side ever shrinks: a 300 x 20 line in a 128 x 64 slot gets 512 x 64.
        if (slot.cap_w > cw) cw = slot.cap_w;
        if (slot.cap_h > ch) ch = slot.cap_h;
        if (textures.valid(slot.texture)) textures.release(slot.texture);
        slot.texture = textures.create(cw, ch, false, "text");
        slot.cap_w = cw;
        slot.cap_h = ch;
    }
    std::uint8_t* dst = textures.pixels(slot.texture);
    const auto* src = static_cast<const std::uint8_t*>(rgba->pixels);
    const auto row = static_cast<std::size_t>(w) * 4;
    // Rows are copied singly because the texture's stride is cap_w * 4 while the surface has its
    // own pitch. Pixels beyond w x h keep older content, so drawing must crop to the slot's size.
    for (int y = 0; y < h; ++y)
        std::memcpy(dst + static_cast<std::size_t>(y) * static_cast<std::size_t>(slot.cap_w) * 4,
                    src + static_cast<std::size_t>(y) * static_cast<std::size_t>(rgba->pitch), row);
    SDL_FreeSurface(rgba);
    textures.apply(slot.texture);
    slot.w = w;
    slot.h = h;
    return true;
}

}  // namespace ek
