// The browser's side: no TTF is bundled, so nothing is drawn this way (the text renderer
// falls back to the pixel font with a stand-in for each character it lacks).
#include "engine/ui/ttf_font.h"

namespace ek {

bool start_ttf(std::string&) { return true; }
void stop_ttf() {}

TtfFont::~TtfFont() = default;

bool TtfFont::render(const std::string&, const std::string&, int, Textures&, TextSlot& slot, std::string& error) {
    slot.w = slot.h = 0;
    error = "this build draws only the pixel font";
    return false;
}

}  // namespace ek
