// The settings file reader. What it accepts must write back and read back to the same table.
#include "engine/store/file_settings.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ek::SettingsTable table;
    if (!ek::parse_settings(ek::fuzz::text_of(data, size), table).empty()) return 0;
    const std::string written = ek::serialize_settings(table);
    ek::SettingsTable back;
    if (!ek::parse_settings(written, back).empty()) std::abort();
    if (ek::serialize_settings(back) != written || back.values() != table.values()) std::abort();
    return 0;
}
