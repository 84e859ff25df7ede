#pragma once
// Settings kept as one text in a store of named texts (the browser's localStorage), in
// the settings file's own format and with its rules: a flush writes only when a value
// changed; a stored text that does not read cleanly is set aside under <key>.corrupt
// (or .corrupt.N), logged, and the store starts empty.
#include <cstddef>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/log.h"
#include "platform/settings.h"

namespace ek {

// Named texts that outlive the program. Each call gives false and a reason when the
// store refuses (full, switched off by the user).
class TextStore {
public:
    virtual ~TextStore() = default;
    // The text under `key`, or nullopt when there is none.
    virtual bool get(const std::string& key, std::optional<std::string>& text, std::string& error) = 0;
    virtual bool put(const std::string& key, const std::string& text, std::string& error) = 0;
    virtual bool erase(const std::string& key, std::string& error) = 0;
};

class StorageSettings final : public Settings {
public:
    StorageSettings(std::unique_ptr<TextStore> store, std::string key, Log& log);
    ~StorageSettings() override;  // flushes what is still pending

    StorageSettings(const StorageSettings&) = delete;
    StorageSettings& operator=(const StorageSettings&) = delete;

    int get_int(std::string_view key, int def) const override { return table_.get_int(key, def); }
    float get_float(std::string_view key, float def) const override { return table_.get_float(key, def); }
    bool has(std::string_view key) const override { return table_.has(key); }
    void set_int(std::string_view key, int value) override;
    void set_float(std::string_view key, float value) override;
    void remove(std::string_view key) override;
    // Writes the text when something changed since the last successful write. A refused
    // write is logged (once while it keeps failing the same way) and retried next time.
    void flush() override;
    nlohmann::json to_json() const override { return table_.to_json(); }

    std::size_t writes() const { return writes_; }

private:
    void load();
    void set_aside(const std::string& text, const std::string& problem);
    void fail(const std::string& message);

    std::unique_ptr<TextStore> store_;
    std::string key_;
    Log& log_;
    SettingsTable table_;
    bool dirty_ = false;
    bool unreadable_ = false;  // the store could not be read: memory only, never written
    std::size_t writes_ = 0;
    std::string last_failure_;
};

}  // namespace ek
