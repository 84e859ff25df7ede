/*
 * Measures the start-up as a row of named phases and a single stamp for the first frame, then
 * writes them as one line. At most one phase is open: begin() closes the one before it, and time
 * between an end() and the next begin() counts for none. line() reports closed phases only, so one
 * still under way is missing from it.
 */
#include "engine/app/timings.h"

#include <algorithm>
#include <cstdio>

#include "engine/host/host.h"

namespace ek {

namespace {
const StartTimings::Clock::time_point g_start = StartTimings::Clock::now();

double ms(StartTimings::Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
}  // namespace

StartTimings::Clock::time_point StartTimings::program_start() { return g_start; }

void StartTimings::begin(const char* phase) {
    end();
    // Only the pointer is kept, here and later in phases_, so the name must outlive this object; a
    // string literal does.
    current_ = phase;
    since_ = Clock::now();
    host::mark_phase(phase);
}

void StartTimings::end() {
    if (!current_) return;
    phases_.push_back({current_, ms(Clock::now() - since_)});
    current_ = nullptr;
    host::mark_phase(nullptr);
}

void StartTimings::first_frame() {
    end();
    // Later calls still close an open phase but leave the first stamp as it was.
    if (!first_frame_done()) first_ = Clock::now();
}

std::string StartTimings::line(bool windowed) const {
    char buf[128];
    std::string out = "timings: ";
    if (first_frame_done()) {
        std::snprintf(buf, sizeof buf, "first frame %s %.1f ms after the start", windowed ? "shown" : "done",
                      ms(first_ - g_start));
        out += buf;
    } else {
        out += "no frame ran";
    }
    // Sorted as a copy, so phases_ keeps the order in which the phases ran.
    std::vector<Phase> top = phases_;
    std::sort(top.begin(), top.end(), [](const Phase& a, const Phase& b) { return a.ms > b.ms; });
    if (top.size() > 6) top.resize(6);
    out += top.empty() ? "" : "; the longest phases:";
    for (std::size_t i = 0; i < top.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%s %s %.1f ms", i ? "," : "", top[i].name, top[i].ms);
        out += buf;
    }
    if (first_frame_done()) {
        std::snprintf(buf, sizeof buf, "; first_frame_ns=%lld",
                      static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(first_.time_since_epoch()).count()));
        out += buf;
    }
    std::snprintf(buf, sizeof buf, "; peak_memory_kib=%llu", static_cast<unsigned long long>(host::peak_memory_kib()));
    return out + buf;
}

}  // namespace ek
