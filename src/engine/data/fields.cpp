#include "engine/data/fields.h"

#include <cmath>
#include <limits>

#include "platform/object.h"

namespace ek {

namespace {
std::string want(const char* what, const nlohmann::json& j) { return std::string("expected ") + what + ", got " + j.dump(); }

bool read_floats(const nlohmann::json& j, std::size_t min, std::size_t max, float* out) {
    if (!j.is_array() || j.size() < min || j.size() > max) return false;
    for (std::size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) return false;
        out[i] = j[i].get<float>();
    }
    return true;
}

bool read_color(const nlohmann::json& j, Color& c) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
        unsigned v[4] = {0, 0, 0, 255};
        for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
            char* end = nullptr;
            std::string byte = s.substr(i + 1, 2);
            unsigned long b = std::strtoul(byte.c_str(), &end, 16);
            if (*end) return false;
            v[i / 2] = static_cast<unsigned>(b);
        }
        c = {static_cast<float>(v[0]) / 255.0f, static_cast<float>(v[1]) / 255.0f, static_cast<float>(v[2]) / 255.0f,
             static_cast<float>(v[3]) / 255.0f};
        return true;
    }
    float f[4] = {1, 1, 1, 1};
    if (!read_floats(j, 3, 4, f)) return false;
    c = {f[0], f[1], f[2], f[3]};
    return true;
}
}  // namespace

std::string load_value(const FieldType& t, void* value, const nlohmann::json& j, const FieldInfo* info,
                       std::vector<RefRequest>& refs, const std::string& where, Object* tree_root) {
    switch (t.kind) {
    case FieldKind::Bool:
        if (!j.is_boolean()) return want("true or false", j);
        *static_cast<bool*>(value) = j.get<bool>();
        return {};
    case FieldKind::Int:
        if (info && !info->enum_names.empty()) {
            if (j.is_string())
                for (std::size_t i = 0; i < info->enum_names.size(); ++i)
                    if (info->enum_names[i] == j.get<std::string>()) {
                        *static_cast<int*>(value) = static_cast<int>(i);
                        return {};
                    }
            std::string names;
            for (const auto& n : info->enum_names) names += (names.empty() ? "" : ", ") + n;
            return "expected one of " + names + ", got " + j.dump();
        }
        if (!j.is_number_integer()) return want("a whole number", j);
        if (j.get<std::int64_t>() < std::numeric_limits<int>::min() ||
            j.get<std::int64_t>() > std::numeric_limits<int>::max())
            return "number out of range: " + j.dump();
        *static_cast<int*>(value) = j.get<int>();
        return {};
    case FieldKind::Float:
        if (!j.is_number()) return want("a number", j);
        *static_cast<float*>(value) = j.get<float>();
        return {};
    case FieldKind::Double:
        if (!j.is_number()) return want("a number", j);
        *static_cast<double*>(value) = j.get<double>();
        return {};
    case FieldKind::String:
        if (!j.is_string()) return want("a string", j);
        *static_cast<std::string*>(value) = j.get<std::string>();
        return {};
    case FieldKind::Vec2: {
        float f[2];
        if (!read_floats(j, 2, 2, f)) return want("[x, y]", j);
        *static_cast<Vec2*>(value) = {f[0], f[1]};
        return {};
    }
    case FieldKind::Vec3: {
        float f[3] = {0, 0, 0};
        if (!read_floats(j, 2, 3, f)) return want("[x, y] or [x, y, z]", j);
        *static_cast<Vec3*>(value) = {f[0], f[1], f[2]};
        return {};
    }
    case FieldKind::Color:
        if (!read_color(j, *static_cast<Color*>(value))) return want("[r, g, b(, a)] or \"#rrggbb(aa)\"", j);
        return {};
    case FieldKind::Ref: {
        auto* slot = static_cast<RefBase*>(value);
        if (j.is_null()) {
            slot->set_handled(nullptr);
            return {};
        }
        if (!j.is_string()) return want("an object path, a \"@template\" or null", j);
        refs.push_back({slot, &t, j.get<std::string>(), where, tree_root});
        return {};
    }
    case FieldKind::List: {
        if (!j.is_array()) return want("a list", j);
        t.resize(value, j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            std::string e = load_value(*t.element, t.at(value, i), j[i], nullptr, refs, where, tree_root);
            if (!e.empty()) return "item " + std::to_string(i) + ": " + e;
        }
        return {};
    }
    case FieldKind::Record: {
        if (!j.is_object()) return want("an object", j);
        for (auto& [key, v] : j.items()) {
            const RecordMember* m = nullptr;
            for (std::size_t i = 0; i < t.member_count; ++i)
                if (key == t.members[i].name) m = &t.members[i];
            if (!m) return "unknown key '" + key + "'";
            std::string e = load_value(*m->type, m->at(value), v, nullptr, refs, where, tree_root);
            if (!e.empty()) return key + ": " + e;
        }
        return {};
    }
    }
    return "unsupported field";
}

void copy_value(const FieldType& t, void* dst, const void* src, const HandleMap& map) {
    switch (t.kind) {
    case FieldKind::Bool: *static_cast<bool*>(dst) = *static_cast<const bool*>(src); break;
    case FieldKind::Int: *static_cast<int*>(dst) = *static_cast<const int*>(src); break;
    case FieldKind::Float: *static_cast<float*>(dst) = *static_cast<const float*>(src); break;
    case FieldKind::Double: *static_cast<double*>(dst) = *static_cast<const double*>(src); break;
    case FieldKind::String: *static_cast<std::string*>(dst) = *static_cast<const std::string*>(src); break;
    case FieldKind::Vec2: *static_cast<Vec2*>(dst) = *static_cast<const Vec2*>(src); break;
    case FieldKind::Vec3: *static_cast<Vec3*>(dst) = *static_cast<const Vec3*>(src); break;
    case FieldKind::Color: *static_cast<Color*>(dst) = *static_cast<const Color*>(src); break;
    case FieldKind::Ref: {
        Handled* h = static_cast<const RefBase*>(src)->handled();
        auto it = map.find(h);
        static_cast<RefBase*>(dst)->set_handled(it != map.end() ? it->second : h);
        break;
    }
    case FieldKind::List: {
        std::size_t n = t.size(src);
        t.resize(dst, n);
        for (std::size_t i = 0; i < n; ++i)
            copy_value(*t.element, t.at(dst, i), t.at(const_cast<void*>(src), i), map);
        break;
    }
    case FieldKind::Record:
        for (std::size_t i = 0; i < t.member_count; ++i) {
            const RecordMember& m = t.members[i];
            copy_value(*m.type, m.at(dst), m.at(const_cast<void*>(src)), map);
        }
        break;
    }
}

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
    case FieldKind::Bool: return *static_cast<const bool*>(value);
    case FieldKind::Int:
        if (info && !info->enum_names.empty()) {
            int v = *static_cast<const int*>(value);
            if (v >= 0 && static_cast<std::size_t>(v) < info->enum_names.size())
                return info->enum_names[static_cast<std::size_t>(v)];
        }
        return *static_cast<const int*>(value);
    case FieldKind::Float: {
        float f = *static_cast<const float*>(value);
        if (!std::isfinite(f)) return nullptr;
        return f;
    }
    case FieldKind::Double: return *static_cast<const double*>(value);
    case FieldKind::String: return *static_cast<const std::string*>(value);
    case FieldKind::Vec2: {
        auto v = *static_cast<const Vec2*>(value);
        return nlohmann::json::array({v.x, v.y});
    }
    case FieldKind::Vec3: {
        auto v = *static_cast<const Vec3*>(value);
        return nlohmann::json::array({v.x, v.y, v.z});
    }
    case FieldKind::Color: {
        auto c = *static_cast<const Color*>(value);
        return nlohmann::json::array({c.r, c.g, c.b, c.a});
    }
    case FieldKind::Ref: {
        Handled* h = static_cast<const RefBase*>(value)->handled();
        if (!h) return nullptr;
        return describe_handle(h);
    }
    case FieldKind::List: {
        auto arr = nlohmann::json::array();
        std::size_t n = t.size(value);
        for (std::size_t i = 0; i < n; ++i) arr.push_back(dump_value(*t.element, t.at(const_cast<void*>(value), i), nullptr));
        return arr;
    }
    case FieldKind::Record: {
        auto obj = nlohmann::json::object();
        for (std::size_t i = 0; i < t.member_count; ++i) {
            const RecordMember& m = t.members[i];
            obj[m.name] = dump_value(*m.type, m.at(const_cast<void*>(value)), nullptr);
        }
        return obj;
    }
    }
    return nullptr;
}

}  // namespace ek
