#pragma once
// Short fingerprints of data as it was read, for a recording to say what its run loaded:
// a replay of other data can then say so instead of going otherwise in silence.
#include <string>
#include <string_view>

namespace ek {

// 16 hex digits (FNV-1a, 64 bits) of the bytes.
std::string text_hash(std::string_view bytes);
// Of a file's bytes; "" when it cannot be read (a file removed).
std::string file_hash(const std::string& path);
// Of every .json file under the folder, each by its path in it and its bytes, in the order
// of the paths.
std::string folder_hash(const std::string& dir);

}  // namespace ek
