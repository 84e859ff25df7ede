#include "platform/log.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/data/json_read.h"

namespace ek {

namespace {
// Distinct lines whose repeats are tracked at once; past it the ones seen only a few
// times are forgotten (they would be written again, as new).
constexpr std::size_t kTrackedLines = 4096;

// 10, 100, 1000...
bool milestone(std::uint64_t n) {
    if (n < 10) return false;
    while (n % 10 == 0) n /= 10;
    return n == 1;
}
}  // namespace

// Lines carry names and values from data files: whatever bytes those held, a line is
// valid UTF-8 on one line, for the terminal, the overlay and the event dump alike.
void Log::write(LogLevel level, std::string text) {
    text = printable(text);
    if (capture_ && level == LogLevel::error) capture_->push_back(text);
    std::string key = (level == LogLevel::error ? "E" : "I") + text;
    auto it = repeats_.find(key);
    if (it == repeats_.end()) {
        if (repeats_.size() >= kTrackedLines) {
            std::erase_if(repeats_, [](const auto& e) { return e.second.seen <= repeats_shown; });
            if (repeats_.size() >= kTrackedLines) {
                report_left_out();
                repeats_.clear();
            }
        }
        it = repeats_.emplace(std::move(key), Repeats{}).first;
    }
    Repeats& r = it->second;
    if (++r.seen <= repeats_shown) {
        emit(level, std::move(text));
        return;
    }
    if (milestone(r.seen - repeats_shown)) report(it->first, r, "so far");
}

void Log::report(const std::string& key, Repeats& r, const char* how) {
    const std::uint64_t left_out = r.seen - repeats_shown;
    r.reported = left_out;
    emit(key[0] == 'E' ? LogLevel::error : LogLevel::info,
         "left out " + std::to_string(left_out) + (left_out == 1 ? " repeat " : " repeats ") + how + " of: " +
             key.substr(1));
}

void Log::report_left_out() {
    // In the order the lines first came would need more bookkeeping; by text is as
    // deterministic.
    std::vector<std::pair<const std::string*, Repeats*>> due;
    for (auto& [key, r] : repeats_)
        if (r.seen > repeats_shown && r.seen - repeats_shown > r.reported) due.emplace_back(&key, &r);
    std::sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
    for (auto& [key, r] : due) report(*key, *r, "in all");
}

void Log::emit(LogLevel level, std::string text) {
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
