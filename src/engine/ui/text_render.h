#pragma once
// Text rendered with SDL2_ttf into CPU textures, in a font that fontconfig finds.
#include <map>
#include <string>

#include "platform/ui.h"

typedef struct _TTF_Font TTF_Font;

namespace ek {

// The file of the best match for a family ("DejaVu Sans"), or "" when there is none.
std::string find_font_file(const std::string& family);

class TextRenderer {
public:
    explicit TextRenderer(Textures& t) : textures_(t) {}
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // Renders `text` in white (tinted when drawn) into the slot; false (and an empty
    // slot) when no font could be opened.
    bool render(const std::string& text, int size, TextSlot& slot);
    const std::string& error() const { return error_; }

private:
    TTF_Font* font(int size);
    Textures& textures_;
    std::map<int, TTF_Font*> fonts_;
    std::string error_;
    bool ttf_up_ = false;
};

}  // namespace ek
