#include "engine/store/stored_settings.h"

#include <cmath>
#include <exception>
#include <system_error>
#include <utility>

#include "engine/data/json_read.h"
#include "engine/host/host.h"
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
    report_writes();
    if (!dirty_ || !writable_) return;
    std::string text;
    if (!text_to_write(text)) return;
    dirty_ = false;
    if (start_writer()) {
        writer_->hand_over(std::move(text), ++handed_over_);
        return;
    }
    if (write_text(text))
        written();
    else
        dirty_ = true;
}

void StoredSettings::flush_and_wait() {
    flush();
    wait_for_writes();
}

void StoredSettings::wait_for_writes() {
    if (!writer_) return;
    writer_->wait();
    report_writes();
}

bool StoredSettings::text_to_write(std::string& text) {
    // What the next start could not read is not written: the medium keeps what it had,
    // and the next change tries again. Keys alone can tell, without making the text.
    std::size_t at_least = 0;
    for (const auto& entry : table_.values()) at_least += entry.first.size() + sizeof R"("":{"int":0},)" - 1;
    if (at_least <= kJsonMaxBytes) {
        try {
            text = serialize_settings(table_);
        } catch (const std::exception& e) {
            fail(failure_prefix() + ": " + e.what());
            return false;
        }
    }
    if (at_least > kJsonMaxBytes || text.size() > kJsonMaxBytes) {
        fail(failure_prefix() + ": the settings would take more than the " + std::to_string(kJsonMaxBytes) +
             " bytes a settings text may hold; what is stored is left as it was");
        dirty_ = false;
        return false;
    }
    return true;
}

bool StoredSettings::start_writer() {
    if (writer_) return true;
    if (!aside_ || !host::has_threads()) return false;
    try {
        writer_ = std::make_unique<SettingsWriter>(aside_, hold_);
    } catch (const std::system_error&) {
        aside_ = nullptr;  // no thread to be had: every write is done here, as without threads
        return false;
    }
    return true;
}

void StoredSettings::report_writes() {
    if (!writer_) return;
    for (const SettingsWriter::Finished& f : writer_->take_finished()) {
        if (!f.result.problem.empty()) fail(f.result.problem);
        if (f.result.written)
            written();
        else if (f.ticket == handed_over_)
            dirty_ = true;  // nothing newer is on its way: the values are written again
    }
}

void StoredSettings::written() {
    ++writes_;
    last_failure_.clear();
}

void StoredSettings::flush_quietly() noexcept {
    try {
        flush_and_wait();
    } catch (...) {  // nothing may escape a destructor; flush logs its own failures
    }
}

void StoredSettings::fail(const std::string& message) {
    if (message == last_failure_) return;
    last_failure_ = message;
    log_.error(message);
}

}  // namespace ek
