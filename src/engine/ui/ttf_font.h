#pragma once
// Lines of text drawn with SDL2_ttf from a font file, for what the pixel font lacks. The
// browser build has no TTF at all (every text the game shows is in the pixel font), so
// its side of this class draws nothing and says so.
#include <map>
#include <string>

#include "platform/ui.h"

typedef struct _TTF_Font TTF_Font;

namespace ek {

// SDL_ttf started with SDL's video (false and the reason when it cannot be) and stopped
// with it; both do nothing in the browser.
bool start_ttf(std::string& error);
void stop_ttf();

class TtfFont {
public:
    TtfFont() = default;
    ~TtfFont();
    TtfFont(const TtfFont&) = delete;
    TtfFont& operator=(const TtfFont&) = delete;

    // Renders `text` in white from `file` at `px` pixels into the slot. False (and the
    // reason in `error`) when the font cannot be opened or the line drawn.
    bool render(const std::string& file, const std::string& text, int px, Textures& textures, TextSlot& slot,
                std::string& error);

private:
    TTF_Font* font(const std::string& file, int size, std::string& error);
    std::map<int, TTF_Font*> fonts_;
    bool up_ = false;
};

}  // namespace ek
