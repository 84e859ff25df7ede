#include "engine/render/screenshot.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ek {

namespace {

// An SDL stream that collects what is written, so that the file itself is written here
// with every error checked (SDL_image reports a full disk as success).
struct Collected {
    std::vector<std::uint8_t> bytes;
};

Sint64 SDLCALL collected_size(SDL_RWops* rw) {
    return static_cast<Sint64>(static_cast<Collected*>(rw->hidden.unknown.data1)->bytes.size());
}
Sint64 SDLCALL collected_seek(SDL_RWops* rw, Sint64 offset, int whence) {
    // Appending only: the PNG encoder writes front to back.
    const Sint64 end = collected_size(rw);
    const Sint64 at = whence == RW_SEEK_SET ? offset : end + offset;
    return at == end ? end : -1;
}
std::size_t SDLCALL collected_read(SDL_RWops*, void*, std::size_t, std::size_t) { return 0; }
std::size_t SDLCALL collected_write(SDL_RWops* rw, const void* p, std::size_t size, std::size_t n) {
    auto& bytes = static_cast<Collected*>(rw->hidden.unknown.data1)->bytes;
    const auto* b = static_cast<const std::uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + size * n);
    return n;
}
int SDLCALL collected_close(SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
}

}  // namespace

bool save_png(const std::string& path, const std::vector<std::uint8_t>& rgba, int w, int h, std::string& error) {
    if (w <= 0 || h <= 0 || rgba.size() < static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4) {
        error = "no picture to write";
        return false;
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba.data()), w, h, 32, w * 4,
                                                        SDL_PIXELFORMAT_RGBA32);
    SDL_RWops* rw = s ? SDL_AllocRW() : nullptr;
    if (!s || !rw) {
        error = SDL_GetError();
        if (s) SDL_FreeSurface(s);
        return false;
    }
    Collected png;
    rw->size = collected_size;
    rw->seek = collected_seek;
    rw->read = collected_read;
    rw->write = collected_write;
    rw->close = collected_close;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &png;
    const bool encoded = IMG_SavePNG_RW(s, rw, 1) == 0;
    SDL_FreeSurface(s);
    if (!encoded) {
        error = path + ": " + IMG_GetError();
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(png.bytes.data(), 1, png.bytes.size(), f) == png.bytes.size() && std::fflush(f) == 0;
    int err = ok ? 0 : errno;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) error = path + ": " + std::strerror(err);
    return ok;
}

bool load_png(const std::string& path, std::vector<std::uint8_t>& rgba, int& w, int& h, std::string& error) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) {
        error = path + ": " + IMG_GetError();
        return false;
    }
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!s) {
        error = path + ": " + SDL_GetError();
        return false;
    }
    w = s->w;
    h = s->h;
    rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    SDL_LockSurface(s);
    for (int y = 0; y < h; ++y)
        std::memcpy(rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * 4,
                    static_cast<const std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch,
                    static_cast<std::size_t>(w) * 4);
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    return true;
}

}  // namespace ek
