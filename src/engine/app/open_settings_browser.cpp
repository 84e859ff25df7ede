/*
 * Checks the name of the settings' storage entry, an empty path standing for the default one,
 * before opening anything; `refused` is written only when null is returned.
 */
#include "engine/app/open_settings.h"
#include "engine/store/local_storage.h"

namespace ek {

std::unique_ptr<Settings> open_settings(const std::string& path, Log& log, std::string& refused) {
    const std::string key = path.empty() ? "emberkeep/settings.json" : path;
    if (!own_storage_entry(key)) {
        refused = "'" + key + "' is not one of the game's own entries of the browser's storage (emberkeep/NAME.json)";
        return nullptr;
    }
    return std::make_unique<StorageSettings>(std::make_unique<LocalStorage>(), key, log);
}

}  // namespace ek
