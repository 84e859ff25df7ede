/*
 * Folds bytes one at a time into a 64-bit number and writes it as hex digits. A file is read whole
 * and hashed as text. A folder gets one running hash over its sorted .json paths and their
 * contents, so renaming a file changes the input as editing it does.
 */
#include "engine/data/data_hash.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace ek {

namespace {
constexpr std::uint64_t kFnvStart = 1469598103934665603ull, kFnvPrime = 1099511628211ull;

std::uint64_t fnv(std::uint64_t h, std::string_view bytes) {
    // The cast keeps a byte above 127 from being sign-extended into the upper bits where char is
    // signed.
    for (char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * kFnvPrime;
    return h;
}

std::string hex(std::uint64_t h) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

bool read_all(const std::filesystem::path& p, std::string& out) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(p, ec)) return false;
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}
}  // namespace

std::string text_hash(std::string_view bytes) { return hex(fnv(kFnvStart, bytes)); }

std::string file_hash(const std::string& path) {
    std::string text;
    return read_all(path, text) ? text_hash(text) : std::string();
}

std::string folder_hash(const std::string& dir) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".json" && it->is_regular_file(ec))
            files.push_back(it->path().lexically_relative(dir).generic_string());  // links not followed
    // The iterator promises no order, so without the sort two equal folders could give different
    // hashes.
    std::sort(files.begin(), files.end());
    std::uint64_t h = kFnvStart;
    std::string text;
    for (const std::string& f : files) {
        h = fnv(h, f);
        // A zero byte marks where the path ends and the contents begin; its length is given
        // because string_view would measure a bare "\0" as empty.
        h = fnv(h, std::string_view("\0", 1));
        if (read_all(fs::path(dir) / f, text)) h = fnv(h, text);
        h = fnv(h, std::string_view("\0", 1));
    }
    return hex(h);
}

}  // namespace ek
