#include "engine/app/open_settings.h"
#include "engine/store/file_settings.h"

namespace ek {

std::unique_ptr<Settings> open_settings(const std::string& path, Log& log, std::string& refused) {
    // The player's own file is ours to set aside when it is corrupt; a file named on the
    // command line only when it holds settings.
    auto s = std::make_unique<FileSettings>(path.empty() ? FileSettings::default_path() : path, log, path.empty());
    refused = s->refusal();
    if (!refused.empty()) return nullptr;
    return s;
}

}  // namespace ek
