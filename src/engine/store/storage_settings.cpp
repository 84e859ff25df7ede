#include "engine/store/storage_settings.h"

#include "engine/store/file_settings.h"

namespace ek {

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
    if (!text) return;
    std::string problem = parse_settings(*text, table_);
    if (problem.empty()) return;
    table_ = SettingsTable{};
    set_aside(*text, problem);
}

void StorageSettings::set_aside(const std::string& text, const std::string& problem) {
    std::string aside = key_ + ".corrupt";
    std::optional<std::string> taken;
    std::string error;
    for (int n = 1; store_->get(aside, taken, error) && taken; ++n) aside = key_ + ".corrupt." + std::to_string(n);
    std::string line = "settings: stored " + key_ + " " + problem + "; ";
    if (store_->put(aside, text, error) && store_->erase(key_, error))
        line += "kept it as " + aside + " and starting empty";
    else
        line += "could not keep it as " + aside + " (" + error + "), starting empty";
    log_.error(std::move(line));
}

bool StorageSettings::write_text(const std::string& text) {
    std::string error;
    if (store_->put(key_, text, error)) return true;
    fail(failure_prefix() + ": " + error);
    return false;
}

}  // namespace ek
