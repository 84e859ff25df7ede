/*
 * Keeps the settings table in step with one named text that other pages may write too. The
 * constructor calls load(), which fills table_ and base_ from the text, or moves a corrupt text
 * aside and starts empty. Later write_text() reads the text again, merges it if it is not the one
 * this page knows, and puts the result. base_text_ and base_ hold the state last read or written;
 * comparing table_ with base_ shows which changes are this page's own.
 */
#include "engine/store/storage_settings.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "engine/data/json_read.h"
#include "engine/store/file_settings.h"

namespace ek {

namespace {

// A null stands for a key its table lacks: two nulls are the same, one null is a change. The type
// counts too, so int 1 and float 1.0 differ.
bool same(const SettingValue* a, const SettingValue* b) {
    if (!a || !b) return a == b;
    if (a->index() != b->index()) return false;
    if (const int* i = std::get_if<int>(a)) return *i == std::get<int>(*b);
    const float x = std::get<float>(*a), y = std::get<float>(*b);
    return std::memcmp(&x, &y, sizeof x) == 0;  // -0.0 is a change
}

const SettingValue* find(const SettingsTable& t, const std::string& key) {
    auto it = t.values().find(key);
    return it == t.values().end() ? nullptr : &it->second;
}

// 0 for "<key>.corrupt", N for "<key>.corrupt.N", -1 for anything else.
long long copy_number(const std::string& name, const std::string& key) {
    const std::string base = key + ".corrupt";
    if (name == base) return 0;
    if (name.size() <= base.size() + 1 || name.compare(0, base.size() + 1, base + ".") != 0) return -1;
    long long n = 0;
    for (std::size_t i = base.size() + 1; i < name.size(); ++i) {
        // The bound is tested before the digit is added, so n is at most 10'000'000'009, which
        // leaves room in a long long for the + 1 that numbers the next copy.
        if (name[i] < '0' || name[i] > '9' || n > 1'000'000'000) return -1;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

}  // namespace

bool own_storage_entry(const std::string& key) {
    const std::string head = "emberkeep/", tail = ".json";
    // At least one character must stand between head and tail: "emberkeep/.json", 15 characters,
    // is refused, while "emberkeep/a.json" passes.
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
        keep_in_memory_only();
        log_.error("settings: the browser's storage cannot be read (" + error +
                   "); settings are kept in memory only and not saved");
        return;
    }
    base_text_ = text;
    if (!text) return;
    std::string problem = parse_settings(*text, table_);
    if (problem.empty()) {
        base_ = table_;
        return;
    }
    // A parse that failed may have left some values behind; the table must start empty.
    table_ = SettingsTable{};
    std::string line = "settings: stored " + key_ + " " + problem + "; ";
    if (keep_aside(line)) {
        // Once the entry is gone base_text_ must be empty too, or the first write would take the
        // absence for another page's change. If the erase fails, base_text_ still holds the
        // corrupt text, so the first write finds it unchanged and goes over it; the copy is
        // already made.
        if (store_->erase(key_, error)) base_text_.reset();
        line += " and starting empty";
    } else {
        keep_in_memory_only();  // writing would put an empty table over the only copy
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
    // A new copy gets the highest number plus one, so the front is the oldest. With 0, 4 and 5
    // taken, the new one is .corrupt.6 and the loop below erases .corrupt, leaving room for 4, 5
    // and 6.
    std::sort(taken.begin(), taken.end());
    auto name_of = [&](long long k) { return k == 0 ? key_ + ".corrupt" : key_ + ".corrupt." + std::to_string(k); };
    const std::string aside = name_of(taken.empty() ? 0 : taken.back() + 1);
    // Room first: only the newest copies are kept, so that old ones cannot fill the store.
    std::string ignored;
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

bool StorageSettings::merge_with_stored(std::string& text) {
    std::optional<std::string> now;
    std::string error;
    if (!store_->get(key_, now, error)) {
        fail(failure_prefix() + ": cannot read it first: " + error);
        return false;
    }
    // No other page wrote, so the caller's text stands. Two empty optionals are equal as well,
    // which covers the first write into an empty store.
    if (now == base_text_) return true;
    SettingsTable theirs;
    if (now) {
        if (std::string problem = parse_settings(*now, theirs); !problem.empty()) {
            // Not a text this game wrote: kept aside before this page's goes over it.
            std::string line = "settings: stored " + key_ + " " + problem + ", written meanwhile by something else; ";
            if (!keep_aside(line)) {
                fail(line);
                return false;
            }
            log_.error(line + "; this page's settings go in its place");
            return true;
        }
    }
    // The other page's values, with this page's own changes since it last read or wrote
    // the text put over them.
    std::set<std::string, std::less<>> keys;
    // Keys come from both tables because one that this page removed is found only in base_.
    for (const auto& entry : table_.values()) keys.insert(entry.first);
    for (const auto& entry : base_.values()) keys.insert(entry.first);
    for (const std::string& k : keys) {
        const SettingValue* ours = find(table_, k);
        // A key not changed here stays as the other page has it, even if that page removed it.
        // With base a=1 b=2, ours a=5 b=2 and theirs a=1 b=7, only a is put over: a=5 b=7.
        if (same(ours, find(base_, k))) continue;
        if (ours) theirs.set(k, *ours);
        else theirs.remove(k);
    }
    // From here on the game reads the other page's values too. The caller's text was made before
    // the merge, so it is made again from the new table.
    table_ = std::move(theirs);
    text = serialize_settings(table_);
    if (!told_of_merge_) {
        told_of_merge_ = true;
        log_.info("settings: " + key_ + " was changed by another page of the game (another tab?); its values are kept, "
                  "with this page's changes over them, key by key");
    }
    return true;
}

bool StorageSettings::write_text(const std::string& text) {
    std::string merged = text;
    if (!merge_with_stored(merged)) return false;
    std::string error;
    // The merge can bring in keys, so a text that passed the size check in flush() may be too long
    // by now.
    if (merged.size() > kJsonMaxBytes) {
        fail(failure_prefix() + ": the settings would take more than the " + std::to_string(kJsonMaxBytes) +
             " bytes a settings text may hold; what is stored is left as it was");
        return false;
    }
    if (!store_->put(key_, merged, error)) {
        fail(failure_prefix() + ": " + error);
        return false;
    }
    // Both are set only after the put succeeded, and together: the next merge needs them to
    // describe the same stored text.
    base_text_ = std::move(merged);
    base_ = table_;
    return true;
}

}  // namespace ek
