#pragma once
// Writes the settings' text on a thread of its own, so that no frame waits for the disk.
// The frame hands over the newest text; one handed over while a write is in progress
// takes the place of any that is still waiting, so however fast the values change the
// writer is at most one write behind and always ends on the newest. What each write did
// is kept for the frame's thread to report (the log is not thread-safe).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ek {

struct WriteResult {
    bool written = false;  // the medium holds the text
    std::string problem;   // a line to log, or "" (a write can be done and still have one)
};

class SettingsWriter {
public:
    // Runs on the writer's thread: it may touch nothing that the frame's thread uses.
    using Write = std::function<WriteResult(const std::string& text)>;

    struct Finished {
        std::uint64_t ticket;  // the one it was handed over with
        WriteResult result;
    };

    // Starts the thread; throws std::system_error when none can be had. `hold` (tests)
    // runs on the writer's thread before each write, once the text is taken.
    explicit SettingsWriter(Write write, std::function<void()> hold = {});
    // Writes what is still waiting, then stops.
    ~SettingsWriter();
    SettingsWriter(const SettingsWriter&) = delete;
    SettingsWriter& operator=(const SettingsWriter&) = delete;

    void hand_over(std::string text, std::uint64_t ticket);
    // Returns once nothing waits and nothing is being written.
    void wait();
    // The writes finished since the last call, oldest first; nothing to lock when none.
    std::vector<Finished> take_finished();

private:
    void run();

    Write write_;
    std::function<void()> hold_;
    std::mutex mutex_;
    std::condition_variable wake_;  // a text waits, or the writer is to stop
    std::condition_variable idle_;  // nothing waits and nothing is being written
    std::optional<std::string> next_;
    std::uint64_t next_ticket_ = 0;
    bool busy_ = false;
    bool stop_ = false;
    std::vector<Finished> finished_;
    std::atomic<bool> any_finished_{false};
    std::thread thread_;  // last: it starts once everything it uses is there
};

}  // namespace ek
