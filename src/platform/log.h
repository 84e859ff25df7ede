#pragma once
// The debug log: plain and error lines, echoed to stderr and kept in a small ring
// that tests and the debug overlay read. A sink (the event dump) may listen too.
#include <cstddef>
#include <deque>
#include <functional>
#include <string>

namespace ek {

enum class LogLevel { info, error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    explicit Log(std::size_t capacity = 256) : capacity_(capacity) {}

    void info(std::string text) { write(LogLevel::info, std::move(text)); }
    void error(std::string text) { write(LogLevel::error, std::move(text)); }
    void write(LogLevel level, std::string text);

    const std::deque<LogLine>& recent() const { return lines_; }
    void clear() { lines_.clear(); }
    bool contains(const std::string& fragment) const;
    std::size_t count_containing(const std::string& fragment) const;

    void set_echo(bool echo) { echo_ = echo; }
    void set_sink(std::function<void(const LogLine&)> sink) { sink_ = std::move(sink); }

private:
    std::size_t capacity_;
    std::deque<LogLine> lines_;
    std::function<void(const LogLine&)> sink_;
    bool echo_ = true;
};

}  // namespace ek
