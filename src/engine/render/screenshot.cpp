// PNG files through stb's two headers, the same on the desktop and in the browser: no
// image library (and its dozen of its own) to load at every start.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/render/screenshot.h"

namespace ek {

namespace {
// stb may hand over the file in several pieces, so each is appended to the vector passed as
// context.
void collect(void* context, void* data, int size) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* b = static_cast<const std::uint8_t*>(data);
    bytes->insert(bytes->end(), b, b + size);
}
}  // namespace

bool save_png(const std::string& path, const std::vector<std::uint8_t>& rgba, int w, int h, std::string& error) {
    // Widened before multiplying, so a large picture cannot overflow int.
    if (w <= 0 || h <= 0 || rgba.size() < static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4) {
        error = "no picture to write";
        return false;
    }
    std::vector<std::uint8_t> png;
    // Encoded in memory before the file is opened, so a failed encoding leaves an existing file
    // untouched.
    if (!stbi_write_png_to_func(collect, &png, w, h, 4, rgba.data(), w * 4)) {
        error = path + ": cannot encode the picture";
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size() && std::fflush(f) == 0;
    // fclose stands first so that it runs even after a failed write, and its own failure counts
    // too.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) error = path + ": " + std::strerror(errno);
    return ok;
}

bool load_png(const std::string& path, std::vector<std::uint8_t>& rgba, int& w, int& h, std::string& error) {
    int channels = 0;
    // The 4 asks for RGBA whatever the file holds; `channels` only receives the file's own count.
    stbi_uc* px = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!px) {
        error = path + ": " + stbi_failure_reason();
        return false;
    }
    // Copied out because the buffer belongs to stb and is freed next.
    rgba.assign(px, px + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    stbi_image_free(px);
    return true;
}

}  // namespace ek
