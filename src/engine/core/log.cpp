#include "platform/log.h"

#include <cstdio>

namespace ek {

void Log::write(LogLevel level, std::string text) {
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
