/*
 * Loads settings from one named text when constructed and merges this page's changes into that
 * text at each write. A text that does not parse is copied aside before it is erased or replaced;
 * if that copy fails, loading falls back to memory only, while a write merely reports failure and
 * may be tried again. Both paths share mine_, the text this page last knew, which each merge is
 * given beside what is stored now. The write path returns its news in a WriteResult instead of
 * logging it.
 */
#include "engine/store/storage_settings.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "engine/data/json_read.h"
#include "engine/store/file_settings.h"

namespace ek {

namespace {

// 0 for "<key>.corrupt", N for "<key>.corrupt.N", -1 for anything else.
long long copy_number(const std::string& name, const std::string& key) {
    const std::string base = key + ".corrupt";
    if (name == base) return 0;
    if (name.size() <= base.size() + 1 || name.compare(0, base.size() + 1, base + ".") != 0) return -1;
    long long n = 0;
    for (std::size_t i = base.size() + 1; i < name.size(); ++i) {
        // The bound is tested before multiplying, so n never passes 10,000,000,009 and cannot
        // overflow.
        if (name[i] < '0' || name[i] > '9' || n > 1'000'000'000) return -1;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

}  // namespace

bool own_storage_entry(const std::string& key) {
    const std::string head = "emberkeep/", tail = ".json";
    if (key.size() <= head.size() + tail.size() || key.compare(0, head.size(), head) != 0 ||
        key.compare(key.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    for (std::size_t i = head.size(); i < key.size() - tail.size(); ++i) {
        const char c = key[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return false;
    }
    return true;
}

StorageSettings::StorageSettings(std::unique_ptr<TextStore> store, std::string key, Log& log)
    : StoredSettings(log), store_(std::move(store)), key_(std::move(key)) {
    load();
}

void StorageSettings::load() {
    std::optional<std::string> text;
    std::string error;
    if (!store_->get(key_, text, error)) {
        keep_in_memory_only("storage is off");
        log_.error("settings: the browser's storage cannot be read (" + error +
                   "); settings are kept in memory only and not saved");
        return;
    }
    mine_ = text;
    if (!text) return;
    std::string problem = parse_settings(*text, table_);
    if (problem.empty()) return;
    table_ = SettingsTable{};
    std::string line = "settings: stored " + key_ + " " + problem + "; ";
    if (keep_aside(line)) {
        // mine_ is cleared only if the erase worked; otherwise the bad text is still stored and
        // mine_ still matches it.
        if (store_->erase(key_, error)) mine_.reset();
        line += " and starting empty";
    } else {
        keep_in_memory_only("storage is full");  // writing would put an empty table over the only copy
    }
    log_.error(std::move(line));
}

bool StorageSettings::keep_aside(std::string& line) {
    std::vector<std::string> names;
    std::string error;
    std::vector<long long> taken;
    if (store_->keys(key_ + ".corrupt", names, error))
        for (const std::string& n : names)
            if (long long k = copy_number(n, key_); k >= 0) taken.push_back(k);
    std::sort(taken.begin(), taken.end());
    auto name_of = [&](long long k) { return k == 0 ? key_ + ".corrupt" : key_ + ".corrupt." + std::to_string(k); };
    // One above the highest number in use, so gaps are not refilled and a higher number means a
    // newer copy: with 2, 3 and 4 taken, the new one is 5 and 2 is pruned below.
    const std::string aside = name_of(taken.empty() ? 0 : taken.back() + 1);
    // Room first: only the newest copies are kept, so that old ones cannot fill the store.
    std::string ignored;
    // Pruning stops at two so that the new copy makes three. The entry leaves taken even if its
    // erase fails, which guarantees that the loop ends.
    while (taken.size() >= kCorruptCopies) {
        store_->erase(name_of(taken.front()), ignored);
        taken.erase(taken.begin());
    }
    if (!store_->copy(key_, aside, error)) {
        line += "could not keep a copy as " + aside + " (" + error +
                "): it is left as it is, and the settings are kept in memory only until the game is closed";
        return false;
    }
    line += "kept it as " + aside;
    return true;
}

WriteResult StorageSettings::write_changes(const Handover& h) {
    WriteResult r;
    std::optional<std::string> current;
    std::string error;
    auto refused = [&](std::string problem) {
        r.problem = std::move(problem);
        r.for_player = error.find("Quota") != std::string::npos ? "storage is full"
                                                                : "the browser said no";
        return r;
    };
    // Read afresh for every write, since another tab may have stored something after this page's
    // last read.
    if (!store_->get(key_, current, error)) return refused(failure_prefix() + ": cannot read it first: " + error);
    MergedSettings m = merge_settings(current, mine_, h);
    std::string aside;
    if (!m.unreadable.empty()) {
        // Not a text this game wrote: kept aside before this page's goes over it.
        aside = "settings: stored " + key_ + " " + m.unreadable + ", written meanwhile by something else; ";
        if (!keep_aside(aside)) return refused(aside);
        aside += "; this page's settings go in its place";
    }
    if (m.text.size() > kSettingsMaxBytes) {
        r.problem = failure_prefix() + ": the settings would take more than the " + std::to_string(kSettingsMaxBytes) +
                    " bytes settings may take; what is stored is left as it was";
        // The same changes would give a text just as large, so trying again on a timer would not
        // help.
        r.retry = false;
        return r;
    }
    if (!store_->put(key_, m.text, error)) return refused(failure_prefix() + ": " + error);
    r.written = true;
    r.problem = std::move(aside);
    // Updated only after the put succeeded, so a refused write leaves the next merge with the text
    // this page really last saw.
    mine_ = std::move(m.text);
    r.now = m.table.values();
    r.others_wrote = m.others_wrote;
    return r;
}

}  // namespace ek
