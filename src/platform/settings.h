#pragma once
// Persistent player settings as game code sees them: a flat map of keys to one
// typed number each. A key holds either an int or a float; setting one kind
// replaces the other, and reading the other kind gives the default.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace ek {

using SettingValue = std::variant<int, float>;
// Every key and its value, sorted by key.
using SettingsMap = std::map<std::string, SettingValue, std::less<>>;

class Settings {
public:
    virtual ~Settings() = default;

    virtual int get_int(std::string_view key, int def) const = 0;
    virtual float get_float(std::string_view key, float def) const = 0;
    virtual bool has(std::string_view key) const = 0;
    virtual void set_int(std::string_view key, int value) = 0;
    // A NaN or infinity is not stored (the file format has no place for it);
    // the key keeps what it had.
    virtual void set_float(std::string_view key, float value) = 0;
    virtual void remove(std::string_view key) = 0;
    // Makes the values durable where the store has somewhere to keep them. A store that
    // takes time to write (a file, with its syncs) may write aside: the caller does not
    // wait for it, and changes that come faster than writes are written together.
    virtual void flush() = 0;
    // Flushes and returns once the values are kept (or the write failed and said so):
    // what the engine does at every scene load and at the end of the program.
    virtual void flush_and_wait() = 0;
    // What the store holds now (the state dump shows it).
    virtual const SettingsMap& values() const = 0;
};

// The typed map behind every store. The mutators report whether they changed
// anything, which is what lets a file store skip writes.
class SettingsTable {
public:
    int get_int(std::string_view key, int def) const;
    float get_float(std::string_view key, float def) const;
    bool has(std::string_view key) const { return values_.find(key) != values_.end(); }
    // Whether the key is there with this very value (a float to the bit): set would change nothing.
    bool holds(std::string_view key, const SettingValue& value) const;
    bool set(std::string_view key, SettingValue value);
    bool remove(std::string_view key);
    const SettingsMap& values() const { return values_; }

private:
    SettingsMap values_;
};

// Settings that live only as long as the process: tests, the browser build.
class MemorySettings final : public Settings {
public:
    MemorySettings() = default;
    // Starting with these values (a recorded run's, as it began).
    explicit MemorySettings(const SettingsMap& values) {
        for (const auto& [key, value] : values) table_.set(key, value);
    }
    int get_int(std::string_view key, int def) const override { return table_.get_int(key, def); }
    float get_float(std::string_view key, float def) const override { return table_.get_float(key, def); }
    bool has(std::string_view key) const override { return table_.has(key); }
    void set_int(std::string_view key, int value) override { table_.set(key, value); }
    void set_float(std::string_view key, float value) override { table_.set(key, value); }
    void remove(std::string_view key) override { table_.remove(key); }
    void flush() override {}
    void flush_and_wait() override {}
    const SettingsMap& values() const override { return table_.values(); }

private:
    SettingsTable table_;
};

// Applies a command-line "KEY=VALUE". The value is a float when it has a '.'
// or an exponent, else an int. Keys use [A-Za-z0-9_.-]. On a bad assignment
// nothing is set, `error` gets a one-line reason and the result is false.
bool apply_assignment(Settings& settings, std::string_view text, std::string& error);

}  // namespace ek
