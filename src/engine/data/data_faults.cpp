/*
 * Keeps a map from data file to its current faults, each entry stamped from a rising counter.
 * loaded() groups a reading's log lines by the file they name and hands each group to set(), which
 * is where the map changes. version_ goes up with each such change and not for repeated news, so a
 * reader can compare it to see whether anything is new.
 */
#include "engine/data/data_faults.h"

#include <algorithm>

namespace ek {

std::string DataFaults::relative(const std::string& line) const {
    const std::string prefix = w_.data_dir + "/";
    return !w_.data_dir.empty() && line.starts_with(prefix) ? line.substr(prefix.size()) : line;
}

void DataFaults::set(const std::string& file, const std::vector<std::string>& lines, bool kept_old) {
    if (lines.empty()) {
        if (files_.erase(file)) ++version_;
        return;
    }
    std::vector<std::string> faults;
    for (const std::string& l : lines) faults.push_back(relative(l));
    File& f = files_[file];
    if (f.faults == faults && f.kept_old == kept_old && f.when) return;  // the same news keeps its place
    f.faults = std::move(faults);
    f.kept_old = kept_old;
    f.when = next_when_++;
    ++version_;
}

void DataFaults::loaded(const std::string& file, const std::vector<std::string>& lines) {
    std::map<std::string, std::vector<std::string>> by_file;
    // An empty group for the file itself: a reading without errors then reaches set() with no
    // lines and drops its old faults.
    by_file[file];
    for (const std::string& l : lines) {
        const std::string rel = relative(l);
        const auto colon = rel.find(": ");
        // A changed length means the folder's path was taken off: with the folder "/d",
        // "/d/a.json: bad" becomes "a.json: bad" and goes to "a.json".
        std::string named = rel.size() != l.size() && colon != std::string::npos ? rel.substr(0, colon) : file;
        by_file[named].push_back(l);
    }
    for (const auto& [f, faults] : by_file) set(f, faults, false);
}

const DataFaults::File* DataFaults::find(const std::string& file) const {
    auto it = files_.find(file);
    return it == files_.end() ? nullptr : &it->second;
}

std::vector<std::pair<const std::string*, const DataFaults::File*>> DataFaults::newest_first() const {
    std::vector<std::pair<const std::string*, const File*>> out;
    for (const auto& [name, f] : files_) out.emplace_back(&name, &f);
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second->when > b.second->when; });
    return out;
}

}  // namespace ek
