#include "engine/store/storage_settings.h"

#include <cmath>

#include "engine/store/file_settings.h"

namespace ek {

StorageSettings::StorageSettings(std::unique_ptr<TextStore> store, std::string key, Log& log)
    : store_(std::move(store)), key_(std::move(key)), log_(log) {
    load();
}

StorageSettings::~StorageSettings() {
    try {
        flush();
    } catch (...) {  // nothing may escape a destructor; flush logs its own failures
    }
}

void StorageSettings::load() {
    std::optional<std::string> text;
    std::string error;
    if (!store_->get(key_, text, error)) {
        unreadable_ = true;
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

void StorageSettings::set_int(std::string_view key, int value) { dirty_ |= table_.set(key, value); }

void StorageSettings::set_float(std::string_view key, float value) {
    if (!std::isfinite(value)) {
        log_.error("settings: refused non-finite value for \"" + std::string(key) + "\"");
        return;
    }
    dirty_ |= table_.set(key, value);
}

void StorageSettings::remove(std::string_view key) { dirty_ |= table_.remove(key); }

void StorageSettings::fail(const std::string& message) {
    if (message == last_failure_) return;
    last_failure_ = message;
    log_.error(message);
}

void StorageSettings::flush() {
    if (!dirty_ || unreadable_) return;
    std::string error, text;
    try {
        text = serialize_settings(table_);
    } catch (const std::exception& e) {
        fail("settings: cannot store " + key_ + ": " + e.what());
        return;
    }
    if (!store_->put(key_, text, error)) {
        fail("settings: cannot store " + key_ + ": " + error);
        return;
    }
    dirty_ = false;
    ++writes_;
    last_failure_.clear();
}

}  // namespace ek
