/*
 * Tracks the keys that still have to reach the medium. A set or removal puts a key in changed_, a
 * write moves it to in_flight_ under a ticket, and the result drops it or puts it back for another
 * try. Writes go to a SettingsWriter when a thread can be used and are otherwise done in the
 * flush; both ways end in finished(), which also schedules retries, records why saving stopped and
 * takes in another game's values. This bookkeeping stays on the caller's thread, while
 * write_changes may run on the writer's.
 */
#include "engine/store/stored_settings.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/host/host.h"

namespace ek {

void apply_changes(SettingsTable& table, const SettingChanges& changes) {
    for (const auto& [key, value] : changes) {
        // A full table still takes new values for keys it has; only additional keys are dropped.
        if (!value) table.remove(key);
        else if (table.has(key) || table.values().size() < kMaxSettingKeys) table.set(key, *value);
    }
}

StoredSettings::StoredSettings(Log& log)
    : log_(log), clock_([] {
          return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
      }) {}

bool StoredSettings::may_set(std::string_view key) {
    if (table_.has(key) || (key.size() <= kMaxSettingKey && table_.values().size() < kMaxSettingKeys)) return true;
    if (!told_of_keys_) {
        told_of_keys_ = true;
        log_.error("settings: a new key was refused: the settings hold at most " + std::to_string(kMaxSettingKeys) +
                   " keys of at most " + std::to_string(kMaxSettingKey) + " bytes");
    }
    return false;
}

void StoredSettings::changed(std::string_view key) {
    if (changed_.find(key) == changed_.end()) changed_.emplace(key);
}

// A value set again unchanged, as the game does every frame, costs one lookup.
void StoredSettings::set_int(std::string_view key, int value) {
    if (!table_.holds(key, value) && may_set(key) && table_.set(key, value)) changed(key);
}

void StoredSettings::set_float(std::string_view key, float value) {
    if (!std::isfinite(value)) {
        log_.error("settings: refused non-finite value for \"" + std::string(key) + "\"");
        return;
    }
    if (!table_.holds(key, value) && may_set(key) && table_.set(key, value)) changed(key);
}

void StoredSettings::remove(std::string_view key) {
    if (table_.remove(key)) changed(key);
}

void StoredSettings::flush() {
    // Reported first because a result can put failed keys back in changed_ and move retry_at_,
    // both of which the next test reads.
    report_writes();
    if (changed_.empty() || !writable_ || clock_() < retry_at_) return;
    write_now();
}

void StoredSettings::flush_and_wait() {
    report_writes();
    if (!changed_.empty() && writable_) write_now();
    wait_for_writes();
}

void StoredSettings::write_now() {
    Handover h;
    for (const std::string& key : changed_) {
        // Values are read now, not when they were set, so several sets between flushes send just
        // the last; a key no longer in the table goes out as a removal.
        auto it = table_.values().find(key);
        h.changes.emplace(key, it == table_.values().end() ? std::nullopt : std::optional<SettingValue>(it->second));
    }
    const std::uint64_t ticket = ++handed_over_;
    // A newer ticket replaces the older one: a key sent with 1 and again with 2 stays in flight
    // when 1 finishes.
    for (const std::string& key : changed_) in_flight_[key] = ticket;
    changed_.clear();
    if (start_writer()) {
        writer_->hand_over(std::move(h), ticket);
        return;
    }
    finished(ticket, write_changes(h));
}

void StoredSettings::wait_for_writes() {
    if (!writer_) return;
    writer_->wait();
    report_writes();
}

bool StoredSettings::start_writer() {
    if (writer_) return true;
    if (!aside_ || !host::has_threads()) return false;
    try {
        writer_ = std::make_unique<SettingsWriter>([this](const Handover& h) { return write_changes(h); });
    } catch (const std::system_error&) {
        aside_ = false;  // no thread to be had: every write is done here, as without threads
        return false;
    }
    return true;
}

void StoredSettings::report_writes() {
    if (!writer_) return;
    for (const SettingsWriter::Finished& f : writer_->take_finished()) finished(f.ticket, f.result);
}

void StoredSettings::finished(std::uint64_t ticket, const WriteResult& r) {
    if (!r.problem.empty()) fail(r.problem);
    // The keys this write carried, and those of earlier writes that it took with it.
    std::vector<std::string> carried;
    for (const auto& [key, t] : in_flight_)
        if (t <= ticket) carried.push_back(key);
    for (const std::string& key : carried) {
        in_flight_.erase(key);
        // A set, so a key changed again meanwhile stays there once, and the retry picks up its
        // current value from the table.
        if (!r.written && r.retry) changed_.insert(key);  // written again with the next try
    }
    if (!r.written) {
        if (!r.retry) return;  // what could never be read back waits for the next change
        // Starting from 0, the waits run 1, 2, 4, 8, 16, 32 and then 60 seconds; a success resets
        // them.
        retry_wait_ = std::clamp(retry_wait_ * 2, kFirstRetry, kLastRetry);
        retry_at_ = clock_() + retry_wait_;
        set_unsaved(r.for_player.empty() ? "the disk said no" : r.for_player);
        return;
    }
    ++writes_;
    last_failure_.clear();
    retry_wait_ = retry_at_ = 0;
    set_unsaved("");
    if (!r.others_wrote) return;
    // The other game's values, wherever this one has not changed a key since.
    auto ours = [&](const std::string& key) { return changed_.count(key) || in_flight_.count(key); };
    // Collected first, because removing while looping over the table would invalidate the
    // iterator. The table is changed directly, without changed(), so that the other game's values
    // are not sent back as this one's.
    std::vector<std::string> gone;
    for (const auto& entry : table_.values())
        if (!r.now.count(entry.first) && !ours(entry.first)) gone.push_back(entry.first);
    for (const std::string& key : gone) table_.remove(key);
    for (const auto& [key, value] : r.now)
        if (!ours(key)) table_.set(key, value);
    if (!told_of_others_) {
        told_of_others_ = true;
        log_.info("settings: " + medium() +
                  " was changed by another game meanwhile (a second window or tab): its values are kept, with this "
                  "game's changes over them, key by key");
    }
}

void StoredSettings::flush_quietly() noexcept {
    try {
        flush_and_wait();
    } catch (...) {  // nothing may escape a destructor; flush logs its own failures
    }
    // Destroying the writer joins its thread. This has to happen in the derived destructor, while
    // the members that write_changes uses still exist.
    writer_.reset();  // no write may run on once the medium is gone
}

void StoredSettings::fail(const std::string& message) {
    // A success clears last_failure_, so the same message is logged again if saving breaks anew.
    if (message == last_failure_) return;
    last_failure_ = message;
    log_.error(message);
}

void StoredSettings::keep_in_memory_only(const std::string& for_player) {
    writable_ = false;
    if (!for_player.empty()) set_unsaved(for_player);
}

void StoredSettings::set_unsaved(const std::string& why) {
    if (why == unsaved_) return;
    // Only the step from saved to unsaved counts; a change of reason during one outage replaces
    // the text without raising the count.
    if (unsaved_.empty()) ++unsaved_count_;
    unsaved_ = why;
}

}  // namespace ek
