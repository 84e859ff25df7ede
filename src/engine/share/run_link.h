#pragma once
// A run as a link to the game's page: PAGE#run=TEXT, where TEXT is the packed run
// (run.h), deflated in the zlib format and written in base64url. It rides in the
// address's fragment, which a browser never sends to a server. #race=TEXT is the same
// run, to be raced rather than watched.
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/share/run.h"

namespace ek {

struct LinkLimits {
    static constexpr std::size_t text = std::size_t{64} << 10;  // characters of TEXT
};

std::string base64url(std::string_view bytes);
// Unpadded base64url; false with `error` naming the first character that is not one.
bool from_base64url(std::string_view text, std::string& bytes, std::string& error);

// What a link asks for.
enum class LinkMode { watch, race };

// The link of `run` on `page` (the game's address), or "" with `error` set.
std::string run_link(const RunRecord& run, std::string_view page, std::string& error, LinkMode mode = LinkMode::watch);
// The part of a link after '#' (or the whole text when it has none), "run=..." or
// "race=...", split: false with `error` when it is neither.
bool split_link(std::string_view link, LinkMode& mode, std::string_view& text, std::string& error);
// A whole link (or its fragment) to a run: each layer's fault is named, the packed run's
// by its field.
bool read_link(std::string_view link, RunRecord& run, LinkMode& mode, std::string& error);

// Where --share's links open: $EMBERKEEP_PAGE, else the address the game's own server
// (scripts/serve_web.py) serves it at on this machine.
std::string default_page();

}  // namespace ek
