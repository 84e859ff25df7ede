#pragma once
// Settings kept as one text in a store of named texts (the browser's localStorage), in
// the settings file's own format and with its rules: a flush writes only when a value
// changed; a stored text that does not read cleanly is copied aside to <key>.corrupt (or
// .corrupt.N; the last few are kept), logged, and the store starts empty. When the copy
// cannot be made (the store is full), the text is left as it is and the settings live in
// memory only until the game is closed.
//
// Two pages of the game (two tabs) share the text: a write that finds it changed since
// this page last read or wrote it keeps the other page's values and puts its own changes
// over them, key by key, and says so once (see stored_settings.h).
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
    // Puts the text under `from` under `to` too, exactly as stored (it need not be text
    // this program could hold).
    virtual bool copy(const std::string& from, const std::string& to, std::string& error) = 0;
    // The keys that begin with `prefix`.
    virtual bool keys(const std::string& prefix, std::vector<std::string>& out, std::string& error) = 0;
};

// The game's own entries: "emberkeep/NAME.json", NAME of letters, digits, '_' and '-'.
// The origin's other entries (another page's, the game's own .corrupt copies) are not
// settings to read, move aside or write over.
bool own_storage_entry(const std::string& key);

class StorageSettings final : public StoredSettings {
public:
    // Copies of corrupt texts kept: the newest, and the ones before it.
    static constexpr std::size_t kCorruptCopies = 3;

    StorageSettings(std::unique_ptr<TextStore> store, std::string key, Log& log);
    ~StorageSettings() override { flush_quietly(); }

private:
    WriteResult write_changes(const Handover& h) override;
    std::string failure_prefix() const override { return "settings: cannot store " + key_; }
    std::string medium() const override { return key_; }
    void load();
    // Copies the stored text aside (pruning older copies first); false when it could not.
    bool keep_aside(std::string& line);

    std::unique_ptr<TextStore> store_;
    std::string key_;
    std::optional<std::string> mine_;  // the stored text as this page last read or wrote it
};

}  // namespace ek
