#pragma once
// The one way the engine reads JSON text that comes from outside (data files, settings,
// input recordings). Nothing here throws: every fault becomes an error line.
//
// Limits, checked before the text reaches the parser:
//   - at most kJsonMaxBytes bytes of text (a file is not even read past that);
//   - arrays and objects nested at most kJsonMaxDepth deep (the parser and everything
//     that walks a document afterwards recurse once per level).
// Numbers beyond a double (1e400) are errors, not infinities; so are a key written twice
// in one object (the parser would keep one of them) and a NUL byte anywhere (the parser
// would stop there and take what came before as the whole text). Error texts name the
// source and never carry raw bytes that are not UTF-8 (they show as \xNN).
#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace ek {

inline constexpr std::size_t kJsonMaxBytes = std::size_t{16} << 20;
inline constexpr int kJsonMaxDepth = 64;

struct JsonRead {
    nlohmann::json doc;  // null unless ok()
    std::string reason;  // why it failed, without the source: "not valid JSON: ..."
    std::string error;   // "SOURCE: " + reason
    bool ok() const { return reason.empty(); }
};

// Parses `text`; `source` names it in the error (a file path, "line 3").
JsonRead parse_json(std::string_view text, std::string_view source);
// Reads and parses a regular file (a directory or a device is an error).
JsonRead read_json_file(const std::string& path);

// Text fit for a log line: valid UTF-8 kept, other bytes and control characters as \xNN.
std::string printable(std::string_view text);
// A value shown in an error line: compact JSON, cut after about `max` characters.
std::string json_excerpt(const nlohmann::json& value, std::size_t max = 60);

}  // namespace ek
