#pragma once
// What the settings file and the browser's stored entry share: the table in memory, a
// "changed since the last write" flag, refusal of non-finite numbers, and a failing
// medium logged once while it keeps failing the same way, not once a frame. A medium
// that can be written from another thread (a file) is written by a writer thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "engine/store/settings_writer.h"
#include "platform/log.h"
#include "platform/settings.h"

namespace ek {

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
    // Writes when something changed since the last successful write; the game flushes
    // every frame, so a flush with nothing changed returns at once. With a writer thread
    // the write happens there and the flush does not wait for it; the flush reports what
    // the writer did since the last one. A failed write is logged and retried on the next
    // flush; it never throws.
    void flush() final;
    void flush_and_wait() final;
    const SettingsMap& values() const final { return table_.values(); }

    // Waits for what was handed to the writer to be written (or to fail) and reports
    // it; hands over nothing new.
    void wait_for_writes();
    // Successful writes so far (one done by the writer counts once a flush has seen it).
    std::size_t writes() const { return writes_; }
    // Tests: runs on the writer's thread before each write, to hold it there. Set it
    // before the first flush.
    void hold_writes_with(std::function<void()> hold) { hold_ = std::move(hold); }

protected:
    explicit StoredSettings(Log& log) : log_(log) {}
    ~StoredSettings() override = default;

    // Puts the table's text in its medium on this thread; false after logging why
    // through fail().
    virtual bool write_text(const std::string& text) = 0;
    // From here on a thread of its own runs `write` instead of write_text, where the host
    // has threads (else, or when no thread can be had, write_text goes on as before). The
    // thread starts with the first write, so a store that never writes never starts one.
    void write_aside(SettingsWriter::Write write) { aside_ = std::move(write); }
    // "settings: cannot write <where>", the start of every failure line.
    virtual std::string failure_prefix() const = 0;
    // For the destructors of the media, which flush what is still pending.
    void flush_quietly() noexcept;
    void fail(const std::string& message);
    // The medium cannot be read or is not ours: memory only, never written.
    void keep_in_memory_only() { writable_ = false; }

    Log& log_;
    SettingsTable table_;

private:
    // The table's text, or false (logged) when the next start could not read it.
    bool text_to_write(std::string& text);
    bool start_writer();
    void report_writes();
    void written();

    bool dirty_ = false;
    bool writable_ = true;
    std::size_t writes_ = 0;
    std::string last_failure_;
    SettingsWriter::Write aside_;
    std::function<void()> hold_;
    std::uint64_t handed_over_ = 0;  // texts handed to the writer so far
    std::unique_ptr<SettingsWriter> writer_;
};

}  // namespace ek
