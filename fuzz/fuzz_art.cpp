// Art files: palette, rows, generators, packing, limits.
#include "engine/render/art.h"
#include "fuzz_support.h"
#include "platform/graphics.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ek::fuzz::QuietWorld q("");  // no data folder: only this text is read
    ek::ArtReport rep = ek::load_art_text(q.world, "fuzz", ek::fuzz::text_of(data, size));
    if (rep.pixels > ek::kMaxArtPixels) std::abort();
    ek::Textures& t = ek::textures(q.world);
    for (const std::string& name : t.sprite_names()) {
        const ek::SpriteDef* d = t.sprite(name);
        if (!d || !t.valid(d->texture) || d->x < 0 || d->y < 0 || d->x + d->w > t.width(d->texture) ||
            d->y + d->h > t.height(d->texture))
            std::abort();  // a sprite outside its atlas
    }
    return 0;
}
