/*
 * Moves field values between JSON and the memory of objects, guided by a FieldType that says what
 * kind of value a void pointer leads to. load_value() checks and writes one value and returns an
 * error text, empty when all went well; copy_value() carries a value from one object to its copy;
 * dump_value() turns one into JSON. A ref or call may name something further on in its document,
 * so loading only queues it in the place's refs, with a pointer to the slot to fill. That slot
 * must stay where it is until the queue is worked off.
 */
#include "engine/data/fields.h"

#include <cmath>
#include <limits>

#include "engine/core/names.h"
#include "engine/data/json_read.h"
#include "platform/object.h"
#include "platform/physics.h"

namespace ek {

namespace {
std::string want(const char* what, const nlohmann::json& j) { return std::string("expected ") + what + ", got " + json_excerpt(j); }

// A number that a float holds: finite and within `limit`.
bool read_float(const nlohmann::json& j, double limit, float& out) {
    if (!j.is_number()) return false;
    double d = j.get<double>();
    // The limit is checked before the cast because a double beyond the float range has no defined
    // conversion. On a refusal `out` keeps its value.
    if (!std::isfinite(d) || std::fabs(d) > limit) return false;
    out = static_cast<float>(d);
    return true;
}

// `out` needs room for `max` numbers. When the array is shorter, the rest keep what the caller put
// there, which is how z defaults to 0 and alpha to 1.
bool read_floats(const nlohmann::json& j, std::size_t min, std::size_t max, float* out) {
    if (!j.is_array() || j.size() < min || j.size() > max) return false;
    for (std::size_t i = 0; i < j.size(); ++i)
        if (!read_float(j[i], kMaxCoordinate, out[i])) return false;
    return true;
}

constexpr double kFloatMax = static_cast<double>(std::numeric_limits<float>::max());

bool read_color(const nlohmann::json& j, Color& c) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
        auto hex = [](char ch) -> int {
            if (ch >= '0' && ch <= '9') return ch - '0';
            if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
            if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
            return -1;
        };
        unsigned v[4] = {0, 0, 0, 255};
        // The digit pairs start at 1, 3, 5 and 7, which i / 2 turns into 0 to 3. "#ff8000" gives
        // 255, 128 and 0 and leaves alpha at 255, so the colour is 1, about 0.5, 0, 1.
        for (std::size_t i = 1; i + 1 < s.size(); i += 2) {
            int hi = hex(s[i]), lo = hex(s[i + 1]);
            if (hi < 0 || lo < 0) return false;
            v[i / 2] = static_cast<unsigned>(hi * 16 + lo);
        }
        c = {static_cast<float>(v[0]) / 255.0f, static_cast<float>(v[1]) / 255.0f, static_cast<float>(v[2]) / 255.0f,
             static_cast<float>(v[3]) / 255.0f};
        return true;
    }
    float f[4] = {1, 1, 1, 1};
    // Only the coordinate limit applies to listed components, so a value above 1 gets through.
    if (!read_floats(j, 3, 4, f)) return false;
    c = {f[0], f[1], f[2], f[3]};
    return true;
}

// A whole number of an int field, or one of the names of an enum kept as int.
std::string read_int(const nlohmann::json& j, const FieldInfo* info, int& out) {
    // A field with names takes names only: a number ends in the error below. The value is the
    // name's position, so the third name is stored as 2.
    if (info && !info->enum_names.empty()) {
        if (j.is_string())
            for (std::size_t i = 0; i < info->enum_names.size(); ++i)
                if (info->enum_names[i] == j.get<std::string>()) {
                    out = static_cast<int>(i);
                    return {};
                }
        std::string names;
        for (const auto& n : info->enum_names) names += (names.empty() ? "" : ", ") + n;
        return "expected one of " + names + ", got " + json_excerpt(j);
    }
    if (!j.is_number_integer()) return want("a whole number", j);
    // An unsigned number is compared as unsigned: read as signed, 18446744073709551615 would wrap
    // to -1 and pass the range check.
    if (j.is_number_unsigned() ? j.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<int>::max())
                               : (j.get<std::int64_t>() < std::numeric_limits<int>::min() ||
                                  j.get<std::int64_t>() > std::numeric_limits<int>::max()))
        return "number out of range: " + json_excerpt(j);
    out = static_cast<int>(j.get<std::int64_t>());
    return {};
}

// The mask is built aside and written only once every name is found. An empty array gives an empty
// mask, and a name given twice sets its bit once. Without a list of layers no name can match.
std::string read_layer_mask(const nlohmann::json& j, const std::vector<std::string>* layers, LayerMask& out) {
    if (!j.is_array()) return want("a list of layer names", j);
    std::uint32_t bits = 0;
    for (const auto& n : j) {
        int index = -1;
        if (n.is_string() && layers)
            for (std::size_t i = 0; i < layers->size(); ++i)
                if (index < 0 && !(*layers)[i].empty() && (*layers)[i] == n.get<std::string>())
                    index = static_cast<int>(i);  // the first of a name, as for an object's layer
        if (index < 0)
            return "no layer " + json_excerpt(n) + " in layers.json" +
                   (n.is_string() && layers ? did_you_mean(n.get<std::string>(), *layers) : std::string());
        // Bit i stands for layer i: with the layers "a", "" and "b", the list ["b"] gives 1 << 2,
        // which is 4.
        bits |= 1u << index;
    }
    out = LayerMask{bits};
    return {};
}

// A ref waits for the rest of its document, where its target may stand.
std::string queue_ref(const FieldType& t, RefBase& slot, const nlohmann::json& j, const FieldPlace& at) {
    // Null needs no lookup and clears the slot at once; a path leaves the slot as it is until the
    // queue is worked off.
    if (j.is_null()) {
        slot.set_handled(nullptr);
        return {};
    }
    if (!j.is_string()) return want("an object path, a \"@template\" or null", j);
    RefRequest r;
    r.slot = &slot;
    r.type = &t;
    r.text = j.get<std::string>();
    r.where = at.where;
    r.tree_root = at.tree_root;
    at.refs->push_back(std::move(r));
    return {};
}

// A call waits for its target as a ref does, and is bound to the method then.
std::string queue_call(const FieldType& t, Call& call, const nlohmann::json& j, const FieldPlace& at) {
    if (j.is_null()) {
        call = Call{};
        return {};
    }
    if (!j.is_object()) return want("{\"target\": object path, \"method\": name}", j);
    RefRequest r;
    r.type = &t;
    r.where = at.where;
    r.tree_root = at.tree_root;
    r.call = &call;
    for (auto& [key, v] : j.items()) {
        std::string* into = key == "target"      ? &r.text
                            : key == "method"    ? &r.method
                            : key == "behaviour" ? &r.behaviour
                                                 : nullptr;
        if (!into) return "unknown key '" + key + "'";
        if (!v.is_string()) return key + ": " + want("a string", v);
        *into = v.get<std::string>();
    }
    if (r.text.empty() || r.method.empty()) return want("{\"target\": object path, \"method\": name}", j);
    // Queued last, so a refused call leaves no request behind.
    at.refs->push_back(std::move(r));
    return {};
}

std::string load_list(const FieldType& t, void* value, const nlohmann::json& j, const FieldPlace& at) {
    if (!j.is_array()) return want("a list", j);
    // The list gets its full size before any item is read: a ref item queues the address of its
    // slot, and growing the list later could move it.
    t.resize(value, j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
        const std::string item = "item " + std::to_string(i);
        FieldPlace in_item = at;
        // The item is named in `where` for a request that is settled later, and in front of the
        // returned text for a fault found now. In a list of lists that text reads "item 1: item 0:
        // expected ...".
        in_item.where += ": " + item;
        std::string e = load_value(*t.element, t.at(value, i), j[i], nullptr, in_item);
        if (!e.empty()) return item + ": " + e;
    }
    return {};
}
}  // namespace

// `value` must really be of the type that t.kind names, as the casts check nothing. A refused
// value is left as it was, except for a list with a faulty item: it already has its new size and
// the items before that one.
std::string load_value(const FieldType& t, void* value, const nlohmann::json& j, const FieldInfo* info,
                       const FieldPlace& at) {
    switch (t.kind) {
    case FieldKind::bool_:
        if (!j.is_boolean()) return want("true or false", j);
        *static_cast<bool*>(value) = j.get<bool>();
        return {};
    case FieldKind::int_: return read_int(j, info, *static_cast<int*>(value));
    case FieldKind::float_:
        // The limit is the largest float, so 1e39 is refused here though the double case below
        // takes it.
        if (!read_float(j, kFloatMax, *static_cast<float*>(value))) return want("a finite number", j);
        return {};
    case FieldKind::double_:
        if (!j.is_number() || !std::isfinite(j.get<double>())) return want("a finite number", j);
        *static_cast<double*>(value) = j.get<double>();
        return {};
    case FieldKind::string:
        if (!j.is_string()) return want("a string", j);
        *static_cast<std::string*>(value) = j.get<std::string>();
        return {};
    case FieldKind::vec2: {
        float f[2];
        if (!read_floats(j, 2, 2, f)) return want("[x, y] within 1e6", j);
        *static_cast<Vec2*>(value) = {f[0], f[1]};
        return {};
    }
    case FieldKind::vec3: {
        float f[3] = {0, 0, 0};
        if (!read_floats(j, 2, 3, f)) return want("[x, y] or [x, y, z] within 1e6", j);
        *static_cast<Vec3*>(value) = {f[0], f[1], f[2]};
        return {};
    }
    case FieldKind::color:
        if (!read_color(j, *static_cast<Color*>(value))) return want("[r, g, b(, a)] or \"#rrggbb(aa)\"", j);
        return {};
    case FieldKind::ref:
        if (!at.refs) break;
        return queue_ref(t, *static_cast<RefBase*>(value), j, at);
    case FieldKind::list: return load_list(t, value, j, at);
    case FieldKind::layer_mask: return read_layer_mask(j, at.layers, *static_cast<LayerMask*>(value));
    case FieldKind::call:
        if (!at.refs) break;
        return queue_call(t, *static_cast<Call*>(value), j, at);
    }
    return "unsupported field";
}

// For a value read outside a document. The empty place brings no queue, so a ref or a call ends as
// "unsupported field", and no layer list, so a mask can name no layers.
std::string load_value(const FieldType& t, void* value, const nlohmann::json& j) {
    return load_value(t, value, j, nullptr, FieldPlace{});
}

void copy_value(const FieldType& t, void* dst, const void* src, const HandleMap& map) {
    switch (t.kind) {
    case FieldKind::bool_: *static_cast<bool*>(dst) = *static_cast<const bool*>(src); break;
    case FieldKind::int_: *static_cast<int*>(dst) = *static_cast<const int*>(src); break;
    case FieldKind::float_: *static_cast<float*>(dst) = *static_cast<const float*>(src); break;
    case FieldKind::double_: *static_cast<double*>(dst) = *static_cast<const double*>(src); break;
    case FieldKind::string: *static_cast<std::string*>(dst) = *static_cast<const std::string*>(src); break;
    case FieldKind::vec2: *static_cast<Vec2*>(dst) = *static_cast<const Vec2*>(src); break;
    case FieldKind::vec3: *static_cast<Vec3*>(dst) = *static_cast<const Vec3*>(src); break;
    case FieldKind::color: *static_cast<Color*>(dst) = *static_cast<const Color*>(src); break;
    case FieldKind::ref: {
        // A target that was copied too is swapped for its copy, and one that is not in the map
        // stays shared. A copied gun's ref to its own barrel leads to the new barrel, its ref to
        // the player still to the same player.
        Handled* h = static_cast<const RefBase*>(src)->handled();
        auto it = map.find(h);
        static_cast<RefBase*>(dst)->set_handled(it != map.end() ? it->second : h);
        break;
    }
    case FieldKind::list: {
        std::size_t n = t.size(src);
        t.resize(dst, n);
        // Items are copied with the same map, so refs inside a list are swapped too. The
        // const_cast is only there to call at(); the source is just read.
        for (std::size_t i = 0; i < n; ++i)
            copy_value(*t.element, t.at(dst, i), t.at(const_cast<void*>(src), i), map);
        break;
    }
    case FieldKind::layer_mask: *static_cast<LayerMask*>(dst) = *static_cast<const LayerMask*>(src); break;
    case FieldKind::call: {
        const auto& from = *static_cast<const Call*>(src);
        auto& to = *static_cast<Call*>(dst);
        Handled* h = from.target.handled();
        auto it = map.find(h);
        to.target.set_handled(it != map.end() ? it->second : h);
        to.method = from.method;
        break;
    }
    }
}

// An object is given by its path, a component by its object's path, '#' and its type name, and a
// template has '@' in front. A component of type "C" on the template object at "A/B" gives
// "@A/B#C"; null gives an empty string.
std::string describe_handle(const Handled* h) {
    if (!h) return {};
    const auto* c = dynamic_cast<const Component*>(h);
    const Object* o = c ? &c->object() : dynamic_cast<const Object*>(h);
    if (!o) return "?";
    std::string s;
    if (o->is_template()) s += '@';
    s += o->path();
    if (c) {
        s += '#';
        s += c->type().name;
    }
    return s;
}

nlohmann::json dump_value(const FieldType& t, const void* value, const FieldInfo* info) {
    switch (t.kind) {
    case FieldKind::bool_: return *static_cast<const bool*>(value);
    case FieldKind::int_:
        if (info && !info->enum_names.empty()) {
            int v = *static_cast<const int*>(value);
            // A number outside the names is written as it stands instead of being used as an
            // index.
            if (v >= 0 && static_cast<std::size_t>(v) < info->enum_names.size())
                return info->enum_names[static_cast<std::size_t>(v)];
        }
        return *static_cast<const int*>(value);
    case FieldKind::float_: {
        float f = *static_cast<const float*>(value);
        // JSON has no way to write infinity or NaN.
        if (!std::isfinite(f)) return nullptr;
        return f;
    }
    case FieldKind::double_: return *static_cast<const double*>(value);
    case FieldKind::string: return *static_cast<const std::string*>(value);
    case FieldKind::vec2: {
        auto v = *static_cast<const Vec2*>(value);
        return nlohmann::json::array({v.x, v.y});
    }
    case FieldKind::vec3: {
        auto v = *static_cast<const Vec3*>(value);
        return nlohmann::json::array({v.x, v.y, v.z});
    }
    case FieldKind::color: {
        auto c = *static_cast<const Color*>(value);
        return nlohmann::json::array({c.r, c.g, c.b, c.a});
    }
    case FieldKind::ref: {
        Handled* h = static_cast<const RefBase*>(value)->handled();
        if (!h) return nullptr;
        return describe_handle(h);
    }
    case FieldKind::list: {
        auto arr = nlohmann::json::array();
        std::size_t n = t.size(value);
        for (std::size_t i = 0; i < n; ++i) arr.push_back(dump_value(*t.element, t.at(const_cast<void*>(value), i), nullptr));
        return arr;
    }
    // The raw bits, as no layer names are passed in here: a number, where load_value() takes a
    // list of names.
    case FieldKind::layer_mask: return static_cast<const LayerMask*>(value)->bits;
    case FieldKind::call: {
        const auto& c = *static_cast<const Call*>(value);
        // A call without a method becomes null, which loads as an empty call; one without a target
        // keeps its method beside a null target.
        if (!c.method) return nullptr;
        return nlohmann::json{{"target", c.target ? nlohmann::json(describe_handle(c.target.handled())) : nlohmann::json()},
                              {"method", c.method->name}};
    }
    }
    return nullptr;
}

}  // namespace ek
