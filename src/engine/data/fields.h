#pragma once
// Reading, copying and writing described fields, whatever their C++ type.
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/describe.h"

namespace ek {

using HandleMap = std::unordered_map<const Handled*, Handled*>;

// A ref field waiting for the rest of its document to exist.
struct RefRequest {
    RefBase* slot;
    const FieldType* type;
    std::string text;   // as written in data
    std::string where;  // "file: object 'path': Type.field"
    Object* tree_root;  // what "." means
};

// Sets *value from json; on a ref, queues a request instead. An error text is returned
// (empty when fine).
std::string load_value(const FieldType& t, void* value, const nlohmann::json& j, const FieldInfo* info,
                       std::vector<RefRequest>& refs, const std::string& where, Object* tree_root);
void copy_value(const FieldType& t, void* dst, const void* src, const HandleMap& map);
nlohmann::json dump_value(const FieldType& t, const void* value, const FieldInfo* info);
std::string describe_handle(const Handled* h);

}  // namespace ek
