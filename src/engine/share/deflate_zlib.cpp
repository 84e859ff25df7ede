#include <zlib.h>

#include "engine/share/deflate.h"

namespace ek {

bool deflate_bytes(std::string_view in, std::string& out, std::string& error) {
    uLongf size = compressBound(static_cast<uLong>(in.size()));
    out.resize(size);
    const int r = compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(in.data()),
                            static_cast<uLong>(in.size()), Z_BEST_COMPRESSION);
    if (r != Z_OK) {
        error = std::string("deflate: ") + zError(r);
        return false;
    }
    out.resize(size);
    return true;
}

bool inflate_bytes(std::string_view in, std::size_t most, std::string& out, std::string& error) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        error = "inflate: cannot start";
        return false;
    }
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    out.clear();
    char chunk[16384];
    int r = Z_OK;
    while (r == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        r = inflate(&z, Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - z.avail_out);
        if (out.size() > most) {
            inflateEnd(&z);
            error = "it unpacks to more than " + std::to_string(most) + " bytes";
            return false;
        }
        if (r == Z_BUF_ERROR && z.avail_in == 0) break;  // the input ended early
    }
    const bool whole = r == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    if (!whole) {
        error = r == Z_STREAM_END ? "bytes after its end" : (r == Z_BUF_ERROR ? "it is cut short" : "its packing is broken");
        return false;
    }
    return true;
}

}  // namespace ek
