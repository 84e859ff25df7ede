#pragma once
// Reading, copying and writing described fields, whatever their C++ type.
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/describe.h"

namespace ek {

using HandleMap = std::unordered_map<const Handled*, Handled*>;

// What one data file may ask for. Beyond these a file is refused with an error that names
// the file, the object and the field, before the values reach the physics or the drawing.
constexpr int kMaxObjectDepth = 64;           // objects nested in "children"
constexpr std::size_t kMaxComponents = 256;   // components on one object
constexpr double kMaxCoordinate = 1e6;        // every [x, y(, z)] value: world units or canvas pixels
// What one scene load may make, templates and their copies included, counted as they are
// made: a small file of templates copying templates (ten of ten of ten...) asks for
// millions. A template loaded on its own (while the game runs) has a budget of its own.
constexpr std::size_t kMaxLoadObjects = 10000;
constexpr std::size_t kMaxLoadComponents = 50000;

// A ref or a call waiting for the rest of its document to exist.
struct RefRequest {
    RefBase* slot = nullptr;  // a ref field (null for a call)
    const FieldType* type = nullptr;
    std::string text;   // the target as written in data
    std::string where;  // "file: object 'path': Type.field"
    Object* tree_root = nullptr;  // what "." means
    Call* call = nullptr;  // a call field: bound to `method` of the target's components
    std::string method;
    std::string behaviour;  // the component type that must have it ("" for the first that has)
};

// Where the values of a data file's field go as they load: a ref or a call waits in
// `refs` for the rest of its document ("./child" starting at `tree_root`), a layer mask
// reads the physics layers' names.
struct FieldPlace {
    std::vector<RefRequest>* refs = nullptr;  // null: the value may hold no ref or call
    std::string where;                        // "file: object 'path': Type.field", for the refs' errors
    Object* tree_root = nullptr;
    const std::vector<std::string>* layers = nullptr;
};

// Sets *value from json, or queues its refs and calls; an error text is returned (empty
// when fine). `info` is the field's own description (enum names), null for list items.
std::string load_value(const FieldType& t, void* value, const nlohmann::json& j, const FieldInfo* info,
                       const FieldPlace& at);
// A value that holds no ref, call or layer mask (an object's position, rotation, scale).
std::string load_value(const FieldType& t, void* value, const nlohmann::json& j);
void copy_value(const FieldType& t, void* dst, const void* src, const HandleMap& map);
nlohmann::json dump_value(const FieldType& t, const void* value, const FieldInfo* info);
std::string describe_handle(const Handled* h);

}  // namespace ek
