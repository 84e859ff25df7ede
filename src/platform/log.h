#pragma once
// The debug log: plain and error lines, echoed to stderr and kept in a small ring
// that tests and the debug overlay read. A sink (the event dump) may listen too.
//
// A line that comes again unchanged (same level, same text) is written its first
// repeats_shown times only; after that its repeats are counted, and a line says how many
// were left out when the count reaches 10, 100, 1000... and at report_left_out() (the end
// of a run). The ring, the echo and the sink see the same lines, so a run's event dump is
// the same every time.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ek {

enum class LogLevel { info, error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    static constexpr std::uint64_t repeats_shown = 3;

    explicit Log(std::size_t capacity = 256) : capacity_(capacity) {}

    void info(std::string text) { write(LogLevel::info, std::move(text)); }
    void error(std::string text) { write(LogLevel::error, std::move(text)); }
    void write(LogLevel level, std::string text);
    // One line for each line whose repeats were left out since the last line about them.
    void report_left_out();

    const std::deque<LogLine>& recent() const { return lines_; }
    // Forgets the lines and their repeats.
    void clear() {
        lines_.clear();
        repeats_.clear();
    }
    bool contains(const std::string& fragment) const;
    std::size_t count_containing(const std::string& fragment) const;

    void set_echo(bool echo) { echo_ = echo; }
    // While set, every error line is also added here, repeats included (a reload gathers
    // the faults of its file); null stops it. Returns the one set before.
    std::vector<std::string>* capture_errors(std::vector<std::string>* into) { return std::exchange(capture_, into); }
    void set_sink(std::function<void(const LogLine&)> sink) { sink_ = std::move(sink); }

private:
    struct Repeats {
        std::uint64_t seen = 0;      // times written or left out
        std::uint64_t reported = 0;  // left out ones already told of
    };
    void emit(LogLevel level, std::string text);
    void report(const std::string& key, Repeats& r, const char* how);

    std::size_t capacity_;
    std::deque<LogLine> lines_;
    // By level and text; bounded (kept small by forgetting lines seen only a few times).
    std::unordered_map<std::string, Repeats> repeats_;
    std::function<void(const LogLine&)> sink_;
    std::vector<std::string>* capture_ = nullptr;
    bool echo_ = true;
};

}  // namespace ek
