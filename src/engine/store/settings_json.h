#pragma once
// The settings as one JSON object, {key: number} sorted by key, ints as JSON integers
// and floats as JSON floats: the state dump's "settings".
#include <nlohmann/json.hpp>

#include "platform/settings.h"

namespace ek {

nlohmann::json settings_json(const SettingsMap& values);

}  // namespace ek
