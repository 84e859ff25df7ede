#pragma once
// Deflate in the zlib format, as a link carries a run: zlib on the desktop; the browser's
// page does its own with the browser's CompressionStream (web/index.html), so there these
// say so and fail.
#include <cstddef>
#include <string>
#include <string_view>

namespace ek {

bool deflate_bytes(std::string_view in, std::string& out, std::string& error);
// Refuses to make more than `most` bytes (a small link that inflates to gigabytes).
bool inflate_bytes(std::string_view in, std::size_t most, std::string& out, std::string& error);

}  // namespace ek
