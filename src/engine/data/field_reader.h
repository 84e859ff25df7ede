#pragma once
// Reads the fields of a data file's JSON objects. Every fault is one error line that names
// the file, the place in it and the field: "data/sounds.json: sound 'hit', layers[0]:
// volume: expected a number from 0 to 1, got 2"; the reader counts them.
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/log.h"

namespace ek {

// A number as error lines show it ("%g": 0.001, 1e+30).
std::string format_number(double v);

class FieldReader {
public:
    FieldReader(std::string file, Log& log) : file_(std::move(file)), log_(log) {}

    void error(const std::string& where, const std::string& what);
    int errors() const { return errors_; }
    bool ok() const { return errors_ == 0; }

    // False, with an error, when `j` is not an object; each of its keys not in `keys` is
    // an error too, but the object is still worth reading for the faults that follow.
    bool object(const nlohmann::json& j, const std::string& where, std::initializer_list<const char*> keys);
    // A non-empty string; absent is an error only when `required`. True when `out` was set.
    bool string(const nlohmann::json& j, const char* key, const std::string& where, std::string& out, bool required);
    // A number in [min, max]; absent keeps `out` and is an error only when `required`.
    // False after an error.
    bool number(const nlohmann::json& j, const char* key, const std::string& where, float& out, double min, double max,
                bool required = false);
    // true or false; absent keeps `out`. False after an error.
    bool boolean(const nlohmann::json& j, const char* key, const std::string& where, bool& out);

private:
    std::string file_;
    Log& log_;
    int errors_ = 0;
};

}  // namespace ek
