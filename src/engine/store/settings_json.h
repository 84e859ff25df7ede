#pragma once
// The settings as one JSON object, {key: number} sorted by key, ints as JSON integers
// and floats as JSON floats: the state dump's "settings". Keys use [A-Za-z0-9_.-].
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/settings.h"

namespace ek {

nlohmann::json settings_json(const SettingsMap& values);
bool key_char(char c);
bool valid_settings_key(std::string_view key);

}  // namespace ek
