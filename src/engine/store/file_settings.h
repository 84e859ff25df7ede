#pragma once
// Settings kept in one JSON file:
//   {"version": 1, "values": {"Key": {"int": 5}, "Other": {"float": 100.0}}}
// The game flushes every frame, so a flush with nothing changed returns at once;
// a real write goes to a temporary file that is synced and renamed over the
// target, so a crash leaves either the old file or the new one.
#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/log.h"
#include "platform/settings.h"

namespace ek {

// The file's text to a table: "" when it reads cleanly, else why not ("is not valid JSON: ...").
std::string parse_settings(std::string_view text, SettingsTable& table);
// The table as the file's text; parse_settings reads it back to the same table.
std::string serialize_settings(const SettingsTable& table);

class FileSettings final : public Settings {
public:
    // Loads `path`. A missing file is an empty store; an unreadable or corrupt
    // one is moved aside to <path>.corrupt (or .corrupt.N), logged, and the
    // store starts empty. A path that is not a regular file (a directory) is
    // logged and left alone: the store then lives in memory and never writes.
    // Temporary files that an interrupted write left beside `path` are removed.
    FileSettings(std::string path, Log& log);
    ~FileSettings() override;  // flushes what is still pending

    FileSettings(const FileSettings&) = delete;
    FileSettings& operator=(const FileSettings&) = delete;

    int get_int(std::string_view key, int def) const override { return table_.get_int(key, def); }
    float get_float(std::string_view key, float def) const override { return table_.get_float(key, def); }
    bool has(std::string_view key) const override { return table_.has(key); }
    void set_int(std::string_view key, int value) override;
    void set_float(std::string_view key, float value) override;
    void remove(std::string_view key) override;
    // Writes the file when something changed since the last successful write.
    // A failed write is logged and retried on the next flush; it never throws.
    void flush() override;
    nlohmann::json to_json() const override { return table_.to_json(); }

    const std::string& path() const { return path_; }
    std::size_t writes() const { return writes_; }  // files written so far

    // $XDG_DATA_HOME/emberkeep/settings.json, else ~/.local/share/emberkeep/settings.json,
    // else ./emberkeep-settings.json.
    static std::string default_path();

private:
    void remove_stale_temps();
    void load();
    void set_aside(const std::string& problem);
    bool write();  // false after logging why
    void fail(const std::string& message);

    std::string path_;
    Log& log_;
    SettingsTable table_;
    bool dirty_ = false;
    bool refused_ = false;  // the path is not a regular file
    std::size_t writes_ = 0;
    std::string last_failure_;  // a failing disk is logged once, not every frame
};

}  // namespace ek
