#pragma once
// What the settings file and the browser's stored entry share: the table in memory, the
// keys changed since the last write, refusal of non-finite numbers and of more keys than
// a store may hold, and a failing medium logged once while it keeps failing the same way.
//
// Two games may share a medium (two desktop games on one file, two tabs on one entry):
// each write reads what the medium holds now, keeps the other game's values and puts this
// one's changes over them, key by key, and this game then takes the other's values too.
// A write that fails is tried again after a while, longer each time (a full disk is not
// asked every frame); the player is told, once, that the settings cannot be saved.
// A medium that can be written from another thread (a file) is written by a writer thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "engine/store/settings_writer.h"
#include "platform/log.h"
#include "platform/settings.h"

namespace ek {

// What a settings text may hold: keys of at most kMaxSettingKey bytes, at most
// kMaxSettingKeys of them, in at most kSettingsMaxBytes (which that leaves room for).
// Past these a text is refused as it is read and a new key as it is set, so that a store
// of any file costs little to read and nothing much to change.
constexpr std::size_t kMaxSettingKeys = 1024;
constexpr std::size_t kMaxSettingKey = 256;
constexpr std::size_t kSettingsMaxBytes = std::size_t{1} << 20;

// The table with `changes` put over it, key by key.
void apply_changes(SettingsTable& table, const SettingChanges& changes);

class StoredSettings : public Settings {
public:
    StoredSettings(const StoredSettings&) = delete;
    StoredSettings& operator=(const StoredSettings&) = delete;

    int get_int(std::string_view key, int def) const final { return table_.get_int(key, def); }
    float get_float(std::string_view key, float def) const final { return table_.get_float(key, def); }
    bool has(std::string_view key) const final { return table_.has(key); }
    void set_int(std::string_view key, int value) final;
    void set_float(std::string_view key, float value) final;
    void remove(std::string_view key) final;
    // Writes the keys changed since the last successful write; the game flushes every
    // frame, so a flush with nothing changed returns at once, and so does one while a
    // failed write waits to be tried again. With a writer thread the write happens there
    // and the flush does not wait for it; the flush reports what the writer did since the
    // last one. A failed write is logged; it never throws.
    void flush() final;
    // Writes now whatever the wait after a failure, and returns once it is done.
    void flush_and_wait() final;
    const SettingsMap& values() const final { return table_.values(); }

    // Waits for what was handed to the writer to be written (or to fail) and reports
    // it; hands over nothing new.
    void wait_for_writes();
    // Successful writes so far (one done by the writer counts once a flush has seen it).
    std::size_t writes() const { return writes_; }
    // Tests: runs in each write, on the writer's thread, once the write has the medium to
    // itself (the file's lock), to hold it there. Set it before the first flush.
    void hold_writes_with(std::function<void()> hold) { hold_ = std::move(hold); }
    // Tests: the clock the waits after a failure are counted on, in seconds.
    void set_clock(std::function<double()> seconds) { clock_ = std::move(seconds); }

    // Why the settings are not being saved now, in a player's words, short enough for a line
    // of the screen ("the disk is full"; "" while they are saved):
    // the last write failed, or the medium is not ours to write. `unsaved_count` counts
    // the times saving stopped, so that the player is told once each time.
    const std::string& unsaved() const { return unsaved_; }
    std::uint64_t unsaved_count() const { return unsaved_count_; }

    // The first wait after a failed write, and the longest, in seconds.
    static constexpr double kFirstRetry = 1;
    static constexpr double kLastRetry = 60;

protected:
    explicit StoredSettings(Log& log);
    ~StoredSettings() override = default;

    // Puts `h.changes` over what the medium holds now (or over what this store last read or
    // wrote there, where it now holds nothing that reads) and writes the result. It may run
    // on the writer's thread: it touches nothing the frame's thread uses, and says in the
    // result what the frame's thread should log.
    virtual WriteResult write_changes(const Handover& h) = 0;
    // From here on a thread of its own runs the writes, where the host has threads (else,
    // or when no thread can be had, they run in the flush). The thread starts with the
    // first write, so a store that never writes never starts one.
    void write_aside() { aside_ = true; }
    // "settings: cannot write <where>", the start of every failure line.
    virtual std::string failure_prefix() const = 0;
    // The file or the entry, as lines name it.
    virtual std::string medium() const = 0;
    // Tests: where a write holds, on the writer's thread, once it has the medium to itself.
    void held() const {
        if (hold_) hold_();
    }
    // For the destructors of the media, which flush what is still pending.
    void flush_quietly() noexcept;
    void fail(const std::string& message);
    // The medium cannot be read or is not ours: memory only, never written. `for_player`
    // says why in a player's words ("" when it is no news to them: a file named on purpose).
    void keep_in_memory_only(const std::string& for_player);

    Log& log_;
    SettingsTable table_;

private:
    // A key the table has, or room for a new one; refused (said once) otherwise.
    bool may_set(std::string_view key);
    void changed(std::string_view key);
    bool start_writer();
    void write_now();
    void report_writes();
    void finished(std::uint64_t ticket, const WriteResult& result);
    void set_unsaved(const std::string& why);

    bool writable_ = true;
    std::set<std::string, std::less<>> changed_;  // keys changed and not yet handed over
    // Keys handed over and not yet known written, with the newest ticket that carried each.
    std::map<std::string, std::uint64_t, std::less<>> in_flight_;
    std::size_t writes_ = 0;
    std::string last_failure_;
    std::string unsaved_;
    std::uint64_t unsaved_count_ = 0;
    bool told_of_others_ = false;
    bool told_of_keys_ = false;
    double retry_at_ = 0;  // a failed write waits until then
    double retry_wait_ = 0;
    std::function<double()> clock_;
    bool aside_ = false;
    std::function<void()> hold_;
    std::uint64_t handed_over_ = 0;  // writes handed over so far
    std::unique_ptr<SettingsWriter> writer_;
};

}  // namespace ek
