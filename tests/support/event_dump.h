#pragma once
// The event dump of a stretch of a test, as the runner writes it: a temporary file that
// the world's events go to from the making of this on (or only what the test writes to
// log() itself), read back as text.
#include <cstdio>
#include <stdexcept>
#include <string>

#include "engine/core/events.h"
#include "engine/core/world_impl.h"

namespace ek::test {

class EventDump {
public:
    explicit EventDump(World& w, bool listen = true) : w_(impl_of(w)), file_(open()), log_(w_, file_) {
        if (listen) w_.add_listener(log_);
    }
    ~EventDump() {
        w_.remove_listener(log_);
        std::fclose(file_);
    }
    EventDump(const EventDump&) = delete;
    EventDump& operator=(const EventDump&) = delete;

    EventLog& log() { return log_; }
    // Stops listening; every line written so far. False in `ok` when a write failed.
    std::string text(bool* ok = nullptr) {
        w_.remove_listener(log_);
        const bool finished = log_.finish();
        if (ok) *ok = finished;
        std::rewind(file_);
        std::string out;
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, file_)) > 0;) out.append(buf, n);
        return out;
    }

private:
    static std::FILE* open() {
        std::FILE* f = std::tmpfile();
        if (!f) throw std::runtime_error("no temporary file for the event dump");
        return f;
    }
    WorldImpl& w_;
    std::FILE* file_;
    EventLog log_;
};

}  // namespace ek::test
