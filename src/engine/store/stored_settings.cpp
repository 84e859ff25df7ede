#include "engine/store/stored_settings.h"

#include <cmath>
#include <exception>

#include "engine/data/json_read.h"
#include "engine/store/file_settings.h"

namespace ek {

void StoredSettings::set_int(std::string_view key, int value) { dirty_ |= table_.set(key, value); }

void StoredSettings::set_float(std::string_view key, float value) {
    if (!std::isfinite(value)) {
        log_.error("settings: refused non-finite value for \"" + std::string(key) + "\"");
        return;
    }
    dirty_ |= table_.set(key, value);
}

void StoredSettings::remove(std::string_view key) { dirty_ |= table_.remove(key); }

void StoredSettings::flush() {
    if (!dirty_ || !writable_) return;
    // What the next start could not read is not written: the medium keeps what it had,
    // and the next change tries again. Keys alone can tell, without making the text.
    std::size_t at_least = 0;
    for (const auto& entry : table_.values()) at_least += entry.first.size() + sizeof R"("":{"int":0},)" - 1;
    std::string text;
    if (at_least <= kJsonMaxBytes) {
        try {
            text = serialize_settings(table_);
        } catch (const std::exception& e) {
            fail(failure_prefix() + ": " + e.what());
            return;
        }
    }
    if (at_least > kJsonMaxBytes || text.size() > kJsonMaxBytes) {
        fail(failure_prefix() + ": the settings would take more than the " + std::to_string(kJsonMaxBytes) +
             " bytes a settings text may hold; what is stored is left as it was");
        dirty_ = false;
        return;
    }
    if (!write_text(text)) return;
    dirty_ = false;
    ++writes_;
    last_failure_.clear();
}

void StoredSettings::flush_quietly() noexcept {
    try {
        flush();
    } catch (...) {  // nothing may escape a destructor; flush logs its own failures
    }
}

void StoredSettings::fail(const std::string& message) {
    if (message == last_failure_) return;
    last_failure_ = message;
    log_.error(message);
}

}  // namespace ek
