#pragma once
// Writes the settings on a thread of its own, so that no frame waits for the disk. The
// frame hands over its changes; changes handed over while a write is in progress join
// any that are still waiting (the newer value of a key wins), so however fast the values
// change the writer is at most one write behind and always ends on the newest. What each
// write did is kept for the frame's thread to report (the log is not thread-safe).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/settings.h"

namespace ek {

// Keys changed since the store last wrote them: the new value, or none for a removal.
using SettingChanges = std::map<std::string, std::optional<SettingValue>, std::less<>>;

// What a write is given: this store's changes, to put over what the medium holds now, key
// by key.
struct Handover {
    SettingChanges changes;
    // The newer changes go over these.
    void join(Handover&& newer);
};

struct WriteResult {
    bool written = false;  // the medium holds the changes
    std::string problem;   // a line to log, or "" (a write can be done and still have one)
    // A failed write is tried again (a full disk may empty); one that could never be
    // read back (too large) is not, until the next change.
    bool retry = true;
    std::string for_player;  // why it failed, in a player's words ("the disk is full")
    SettingsMap now;         // what the medium holds after a write: others' values too
    bool others_wrote = false;  // another game had written the medium since this one did
};

class SettingsWriter {
public:
    // Runs on the writer's thread: it may touch nothing that the frame's thread uses.
    using Write = std::function<WriteResult(const Handover&)>;

    struct Finished {
        std::uint64_t ticket;  // the newest it was handed over with
        WriteResult result;
    };

    // Starts the thread; throws std::system_error when none can be had. `hold` (tests)
    // runs on the writer's thread before each write, once the changes are taken.
    explicit SettingsWriter(Write write, std::function<void()> hold = {});
    // Writes what is still waiting, then stops.
    ~SettingsWriter();
    SettingsWriter(const SettingsWriter&) = delete;
    SettingsWriter& operator=(const SettingsWriter&) = delete;

    void hand_over(Handover h, std::uint64_t ticket);
    // Returns once nothing waits and nothing is being written.
    void wait();
    // The writes finished since the last call, oldest first; nothing to lock when none.
    std::vector<Finished> take_finished();

private:
    void run();

    Write write_;
    std::function<void()> hold_;
    std::mutex mutex_;
    std::condition_variable wake_;  // changes wait, or the writer is to stop
    std::condition_variable idle_;  // nothing waits and nothing is being written
    std::optional<Handover> next_;
    std::uint64_t next_ticket_ = 0;
    bool busy_ = false;
    bool stop_ = false;
    std::vector<Finished> finished_;
    std::atomic<bool> any_finished_{false};
    std::thread thread_;  // last: it starts once everything it uses is there
};

}  // namespace ek
