/*
 * Checks one field of a parsed JSON object at a time for presence, type and range, and writes the
 * caller's variable only after the value has passed. Each failure goes through error(), which logs
 * and counts it, so a caller can read on after a fault and ask ok() at the end. On a value that is
 * no object find() gives end(), so its fields read as absent.
 */
#include "engine/data/field_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/data/json_read.h"

namespace ek {

using nlohmann::json;

std::string format_number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

void FieldReader::error(const std::string& where, const std::string& what) {
    ++errors_;
    log_.error(file_ + (where.empty() ? "" : ": " + where) + ": " + what);
}

bool FieldReader::object(const json& j, const std::string& where, std::initializer_list<const char*> keys) {
    if (!j.is_object()) {
        error(where, "expected a JSON object, got " + json_excerpt(j));
        return false;
    }
    // Unknown keys are reported one by one but leave the result true.
    for (auto it = j.begin(); it != j.end(); ++it)
        if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return it.key() == k; }))
            error(where, "unknown key '" + printable(it.key()) + "'");
    return true;
}

bool FieldReader::string(const json& j, const char* key, const std::string& where, std::string& out, bool required) {
    auto it = j.find(key);
    if (it == j.end()) {
        // An optional string that is absent also returns false, without an error, so the result
        // alone does not tell absence from a fault.
        if (required) error(where, std::string("missing \"") + key + "\"");
        return false;
    }
    if (!it->is_string() || it->get<std::string>().empty()) {
        error(where, std::string(key) + ": expected a non-empty string, got " + json_excerpt(*it));
        return false;
    }
    out = it->get<std::string>();
    return true;
}

bool FieldReader::number(const json& j, const char* key, const std::string& where, float& out, double min, double max,
                         bool required) {
    auto it = j.find(key);
    if (it == j.end()) {
        if (required) error(where, std::string("missing \"") + key + "\"");
        return !required;
    }
    // A value of another type becomes NaN, which fails every comparison, so the negated test below
    // refuses it together with numbers out of range. 1e39 is refused by the fabs test, as no float
    // holds it.
    const double v = it->is_number() ? it->get<double>() : std::nan("");
    // Compared as the float it is stored as: bounds are floats too (0.001f), and the text
    // "0.001" is their own value, not a little below it.
    const float f = static_cast<float>(v);
    if (!(std::fabs(v) <= std::numeric_limits<float>::max() && f >= static_cast<float>(min) &&
          f <= static_cast<float>(max))) {
        error(where, std::string(key) + ": expected a number from " + format_number(min) + " to " + format_number(max) +
                         ", got " + json_excerpt(*it));
        return false;
    }
    out = f;
    return true;
}

bool FieldReader::boolean(const json& j, const char* key, const std::string& where, bool& out) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_boolean()) {
        error(where, std::string(key) + ": expected true or false, got " + json_excerpt(*it));
        return false;
    }
    out = it->get<bool>();
    return true;
}

}  // namespace ek
