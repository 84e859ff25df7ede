#pragma once
// The faults of the data in use, file by file, for the overlay at the top of the screen:
// a file whose last save did not load (its old version runs on), or one that loaded with
// faults (the first scene included). A file's faults go when it is read again without
// them.
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/world_impl.h"

namespace ek {

class DataFaults : public Subsystem {
public:
    explicit DataFaults(WorldImpl& w) : w_(w) {}
    int order() const override { return 79; }

    struct File {
        std::vector<std::string> faults;  // as the log said them, the data folder's path taken off
        bool kept_old = false;            // a save that did not load: the old version runs
        std::uint64_t when = 0;           // the newest is shown first
    };
    // A file's faults now (none: it is clean).
    void set(const std::string& file, const std::vector<std::string>& lines, bool kept_old);
    // The error lines logged while `file` was read and put to use: each goes to the file
    // it begins with when that is a file of the data folder, the others to `file`. Every
    // file named so, and `file` itself, has these faults from now on (or none).
    void loaded(const std::string& file, const std::vector<std::string>& lines);
    const File* find(const std::string& file) const;
    const std::map<std::string, File, std::less<>>& files() const { return files_; }
    // The files with faults, the newest first.
    std::vector<std::pair<const std::string*, const File*>> newest_first() const;
    std::uint64_t version() const { return version_; }
    // "scenes/Wave.json: ..." for "/home/.../data/scenes/Wave.json: ...".
    std::string relative(const std::string& line) const;

    // A reading inside another (the art a scene's first sprite reads) files its own lines:
    // the outer one leaves them out.
    int reading = 0;
    std::vector<std::string> claimed;

private:
    WorldImpl& w_;
    std::map<std::string, File, std::less<>> files_;
    std::uint64_t version_ = 0, next_when_ = 1;
};

// The error lines `log` is given while `f` runs (an outer capture hears them too).
template <class F>
std::vector<std::string> errors_while(Log& log, F&& f) {
    std::vector<std::string> faults;
    struct Capture {
        Log& log;
        std::vector<std::string>& faults;
        std::vector<std::string>* outer;
        ~Capture() {
            log.capture_errors(outer);
            if (outer) outer->insert(outer->end(), faults.begin(), faults.end());
        }
    } capture{log, faults, log.capture_errors(&faults)};
    f();
    return faults;
}

// Runs `read`, a reading of `file` (relative to the data folder) that puts it to use, and
// files what it logged as that file's faults.
template <class F>
void read_data_file(WorldImpl& w, const std::string& file, F&& read) {
    DataFaults& faults = w.system<DataFaults>();
    w.reach(ReachKind::file, file);
    ++faults.reading;
    std::vector<std::string> lines = errors_while(w.log, read);
    for (const std::string& c : faults.claimed)
        if (auto it = std::find(lines.begin(), lines.end(), c); it != lines.end()) lines.erase(it);
    if (--faults.reading > 0) faults.claimed.insert(faults.claimed.end(), lines.begin(), lines.end());
    else faults.claimed.clear();
    faults.loaded(file, lines);
}

}  // namespace ek
