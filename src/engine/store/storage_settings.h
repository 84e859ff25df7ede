#pragma once
// Settings kept as one text in a store of named texts (the browser's localStorage), in
// the settings file's own format and with its rules: a flush writes only when a value
// changed; a stored text that does not read cleanly is set aside under <key>.corrupt
// (or .corrupt.N), logged, and the store starts empty.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/store/stored_settings.h"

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

class StorageSettings final : public StoredSettings {
public:
    StorageSettings(std::unique_ptr<TextStore> store, std::string key, Log& log);
    ~StorageSettings() override { flush_quietly(); }

private:
    bool write_text(const std::string& text) override;
    std::string failure_prefix() const override { return "settings: cannot store " + key_; }
    void load();
    void set_aside(const std::string& text, const std::string& problem);

    std::unique_ptr<TextStore> store_;
    std::string key_;
};

}  // namespace ek
