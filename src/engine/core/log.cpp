#include "platform/log.h"

#include <cstdio>

#include "engine/data/json_read.h"

namespace ek {

// Lines carry names and values from data files: whatever bytes those held, a line is
// valid UTF-8 on one line, for the terminal, the overlay and the event dump alike.
void Log::write(LogLevel level, std::string text) {
    text = printable(text);
    if (echo_) std::fprintf(stderr, "%s%s\n", level == LogLevel::error ? "error: " : "", text.c_str());
    if (sink_) sink_(LogLine{level, text});
    lines_.push_back(LogLine{level, std::move(text)});
    while (lines_.size() > capacity_) lines_.pop_front();
}

bool Log::contains(const std::string& fragment) const { return count_containing(fragment) > 0; }

std::size_t Log::count_containing(const std::string& fragment) const {
    std::size_t n = 0;
    for (const auto& l : lines_)
        if (l.text.find(fragment) != std::string::npos) ++n;
    return n;
}

}  // namespace ek
