/*
 * Holds int and float settings in memory, turns them into JSON and reads KEY=VALUE text into a
 * Settings. A lookup treats a value of the other type as missing and gives the default, while a
 * set may change a key's type. Setting and removing return whether the table really changed, which
 * lets a store above mark just those keys for writing. One character test serves both the
 * whole-key check and the assignment parser.
 */
#include "platform/settings.h"

#include "engine/store/settings_json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "platform/float_chars.h"

namespace ek {

namespace {

// Floats compare by bits so that -0.0 replaces 0.0 and a NaN never sits in the table.
bool same(const SettingValue& a, const SettingValue& b) {
    // The type is part of the value: int 1 and float 1.0 differ, so a set that changes just the
    // type counts as a change.
    if (a.index() != b.index()) return false;
    if (const int* i = std::get_if<int>(&a)) return *i == std::get<int>(b);
    const float x = std::get<float>(a), y = std::get<float>(b);
    return std::memcmp(&x, &y, sizeof x) == 0;
}


// Quotes user text for an error line, with control characters blanked so the line stays one line.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    return out + "\"";
}

}  // namespace

bool key_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == '-';
}

bool valid_settings_key(std::string_view key) {
    return !key.empty() && std::all_of(key.begin(), key.end(), key_char);
}

int SettingsTable::get_int(std::string_view key, int def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : def;
}

float SettingsTable::get_float(std::string_view key, float def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    const float* v = std::get_if<float>(&it->second);
    return v ? *v : def;
}

bool SettingsTable::holds(std::string_view key, const SettingValue& value) const {
    auto it = values_.find(key);
    return it != values_.end() && same(it->second, value);
}

bool SettingsTable::set(std::string_view key, SettingValue value) {
    // A non-finite float gives false, the same answer as an unchanged value, so false alone does
    // not say which it was.
    if (const float* f = std::get_if<float>(&value); f && !std::isfinite(*f)) return false;
    auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), value);
        return true;
    }
    if (same(it->second, value)) return false;
    it->second = value;
    return true;
}

bool SettingsTable::remove(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return false;
    values_.erase(it);
    return true;
}

nlohmann::json settings_json(const SettingsMap& values) {
    nlohmann::json out = nlohmann::json::object();
    // The visit stores the held type itself; a float is widened to JSON's double, so 0.1f is
    // dumped as 0.10000000149011612.
    for (const auto& entry : values) std::visit([&](auto v) { out[entry.first] = v; }, entry.second);
    return out;
}

bool apply_assignment(Settings& settings, std::string_view text, std::string& error) {
    // The first '=' splits the text, so "a=1=2" has the value "1=2", which then fails as a number.
    const auto eq = text.find('=');
    if (eq == std::string_view::npos) {
        error = "expected KEY=VALUE, got " + quoted(text);
        return false;
    }
    const std::string_view key = text.substr(0, eq);
    const std::string_view value = text.substr(eq + 1);
    if (key.empty()) {
        error = "empty key in " + quoted(text);
        return false;
    }
    for (char c : key) {
        if (!key_char(c)) {
            error = "key " + quoted(key) + " may only use letters, digits, '_', '.' and '-'";
            return false;
        }
    }
    const char* first = value.data();
    const char* last = value.data() + value.size();
    // The spelling picks the type: "2" is an int, "2.0" and "2e0" are floats, and "inf" or "nan"
    // goes to the int parser and fails there.
    const bool is_float = value.find_first_of(".eE") != std::string_view::npos;
    int i = 0;
    float f = 0.0f;
    std::errc ec{};
    const char* end = last;
    if (is_float) {
        ec = parse_float(value, f);
    } else {
        const auto r = std::from_chars(first, last, i);
        end = r.ptr;
        ec = r.ec;
    }
    // Tested before the general failure so that 99999999999 is called out of range and not "not an
    // int".
    if (ec == std::errc::result_out_of_range) {
        error = "value " + quoted(value) + " for " + quoted(key) + " is out of range for " +
                (is_float ? "a float" : "an int");
        return false;
    }
    // For an int, end is where the digits stopped, so "12x" fails here; for a float it stays at
    // last and ec alone decides.
    if (value.empty() || ec != std::errc() || end != last) {
        error = "value " + quoted(value) + " for " + quoted(key) + " is not " + (is_float ? "a float" : "an int");
        return false;
    }
    // Nothing is set before this point, so a refused assignment leaves the settings as they were.
    if (is_float)
        settings.set_float(key, f);
    else
        settings.set_int(key, i);
    error.clear();
    return true;
}

}  // namespace ek
