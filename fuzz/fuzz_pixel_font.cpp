// The pixel font's file: whatever it holds, it loads or is refused with a reason, and a
// font that loads draws any text within its slot's texture at every size.
#include "engine/ui/pixel_font.h"
#include "fuzz_support.h"
#include "platform/graphics.h"
#include "platform/ui.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& dir = ek::fuzz::scratch_data({});
    const std::string file = dir + "/pixel.json";
    ek::fuzz::write_file(file, ek::fuzz::text_of(data, size));
    ek::PixelFont font;
    std::string error;
    if (!font.load(file, error)) {
        if (error.empty() || font.loaded()) std::abort();  // refused, and said why
        return 0;
    }
    ek::fuzz::QuietWorld q("");
    ek::Textures& t = ek::textures(q.world);
    ek::TextSlot slot;
    for (int px : {1, 3, 8}) {
        font.render("Wave 2 of 4: \xc3\xa9\xff?", px, t, slot);
        if (slot.w > slot.cap_w || slot.h > slot.cap_h || !t.valid(slot.texture) || slot.cap_w > t.width(slot.texture))
            std::abort();
    }
    return 0;
}
