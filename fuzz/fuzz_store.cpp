// The browser's settings store over an in-memory localStorage with a quota: the stored
// text is the input (after a first byte for the quota and the changes). Whatever it holds,
// nothing is lost: a text that does not read is copied aside as it was, or left where it
// is and nothing is written; whatever is written reads back cleanly.
#include "engine/store/file_settings.h"
#include "engine/store/memory_text_store.h"
#include "engine/store/storage_settings.h"
#include "fuzz_support.h"

namespace {
constexpr const char* kKey = "emberkeep/settings.json";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t how = data[0];
    const std::string text(ek::fuzz::text_of(data + 1, size - 1));
    ek::MemoryStorage storage;
    storage.items[kKey] = text;
    storage.items[std::string(kKey) + ".corrupt"] = "an older copy";
    // From no room at all to plenty.
    storage.quota = storage.used() + (how & 3) * text.size() / 2 + 200;

    ek::Log log;
    log.set_echo(false);
    ek::SettingsTable read;
    const bool clean = ek::parse_settings(text, read).empty();
    {
        ek::StorageSettings s(std::make_unique<ek::MemoryTextStore>(storage), kKey, log);
        if (clean && s.values() != read.values()) std::abort();
        if (!clean && !s.values().empty()) std::abort();
        bool copied = false;
        for (const auto& [k, v] : storage.items) copied |= k != kKey && v == text;
        // Unread text is never lost: copied aside, or still where it was.
        if (!clean && !copied && storage.items.count(kKey) && storage.items.at(kKey) != text) std::abort();
        if (!clean && !copied && !storage.items.count(kKey)) std::abort();
        // One older copy is not one too many: it stays.
        if (storage.items.at(std::string(kKey) + ".corrupt") != "an older copy") std::abort();
        if (how & 8) s.set_int("HighScore", how);
        if (how & 16) s.set_float("PlayerHealth", static_cast<float>(how) / 3.0f);
        if (how & 32) s.remove("HighScore");
        s.flush();
        if (!clean && !copied && storage.items.at(kKey) != text) std::abort();  // kept, and not written over
    }
    // What is stored under the key now reads back cleanly, unless it is the unread text itself.
    if (auto it = storage.items.find(kKey); it != storage.items.end() && !(it->second == text && !clean)) {
        ek::SettingsTable back;
        if (!ek::parse_settings(it->second, back).empty()) std::abort();
    }
    return 0;
}
