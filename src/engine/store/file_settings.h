#pragma once
// Settings kept in one JSON file:
//   {"version": 1, "values": {"Key": {"int": 5}, "Other": {"float": 100.0}}}
// A write goes to a temporary file that is synced and renamed over the
// target, so a crash leaves either the old file or the new one. Writes run on a
// thread of their own where there is one, so that no frame waits for the syncs.
// Two games on one file take turns: a write holds <path>.lock (an flock, which the
// kernel lets go of when its process ends, however it ends) while it reads the file,
// puts its changes over it and renames the new one in.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "engine/store/stored_settings.h"
#include "platform/settings.h"

namespace ek {

// The file's text to a table: "" when it reads cleanly, else why not ("is not valid JSON: ...").
std::string parse_settings(std::string_view text, SettingsTable& table);
// The table as the file's text; parse_settings reads it back to the same table.
std::string serialize_settings(const SettingsTable& table);

// What a write puts in a medium that holds `current` (nullopt: nothing): the changes over
// what it holds. `mine` is the text this store last read or wrote there: anything else is
// another game's, and where the medium holds nothing that reads, the changes go over
// `mine`, which with them is what the store holds.
struct MergedSettings {
    std::string text;  // to write
    SettingsTable table;
    bool others_wrote = false;
    std::string unreadable;  // why `current` does not read, "" when it does (or is nothing)
};
MergedSettings merge_settings(const std::optional<std::string>& current, const std::optional<std::string>& mine,
                              const Handover& h);

class FileSettings final : public StoredSettings {
public:
    // Loads `path`. A missing file is an empty store; an unreadable or corrupt
    // one is moved aside to <path>.corrupt (or .corrupt.N), logged, and the
    // store starts empty (kept in memory only, and logged, when it cannot be moved).
    // A path that is not a regular file (a directory) is logged and left alone: the
    // store then lives in memory and never writes. Temporary files that an interrupted
    // write left beside `path` are removed.
    // Unless `ours` (the player's own file), a file that holds something other than
    // settings (a data file named by mistake) is not moved either: refusal() says why
    // (nothing is logged) and the store lives in memory only.
    FileSettings(std::string path, Log& log, bool ours = true);
    ~FileSettings() override { flush_quietly(); }

    const std::string& path() const { return path_; }
    const std::string& refusal() const { return refusal_; }

    // $XDG_DATA_HOME/emberkeep/settings.json, else ~/.local/share/emberkeep/settings.json,
    // else ./emberkeep-settings.json.
    static std::string default_path();

private:
    WriteResult write_changes(const Handover& h) override;
    std::string failure_prefix() const override { return "settings: cannot write " + path_; }
    std::string medium() const override { return path_; }
    void remove_stale_temps();
    void load();
    // Moves the unreadable file aside; the line that says what became of it. False when it
    // could not be moved and is still there.
    bool set_aside(const std::string& problem, std::string& line) const;

    std::string path_;
    bool ours_;
    std::string refusal_;
    std::optional<std::string> mine_;  // the text this game last read or wrote (the writer's, once it runs)
};

}  // namespace ek
