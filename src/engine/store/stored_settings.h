#pragma once
// What the settings file and the browser's stored entry share: the table in memory, a
// "changed since the last write" flag, refusal of non-finite numbers, and a failing
// medium logged once while it keeps failing the same way, not once a frame.
#include <cstddef>
#include <string>
#include <string_view>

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
    // every frame, so a flush with nothing changed returns at once. A failed write is
    // logged and retried on the next flush; it never throws.
    void flush() final;
    const SettingsMap& values() const final { return table_.values(); }

    std::size_t writes() const { return writes_; }  // successful writes so far

protected:
    explicit StoredSettings(Log& log) : log_(log) {}
    ~StoredSettings() override = default;

    // Puts the table's text in its medium; false after logging why through fail().
    virtual bool write_text(const std::string& text) = 0;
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
    bool dirty_ = false;
    bool writable_ = true;
    std::size_t writes_ = 0;
    std::string last_failure_;
};

}  // namespace ek
