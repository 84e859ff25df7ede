#pragma once
// Describe tables: per component type, its fields (for scene data, template copies and
// the state dump) and its no-argument methods (for UI events, animation events and
// delayed calls). The engine reads and writes fields through these descriptions only.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/math.h"
#include "platform/ref.h"

namespace ek {

class Component;
class Object;
class Behaviour;

enum class FieldKind { Bool, Int, Float, Double, String, Vec2, Vec3, Color, Ref, List, Record };

struct FieldType;
// One named member of a Record field type (a small struct written in data as a JSON object).
struct RecordMember {
    const char* name;
    const FieldType* type;
    void* (*at)(void* record);
};

// How the engine handles one C++ field type.
struct FieldType {
    FieldKind kind;
    // Ref: finds the target on an object (the object itself for Ref<Object>), and checks
    // that a handle is of the right kind.
    Handled* (*target_on)(Object&) = nullptr;
    bool (*accepts)(Handled*) = nullptr;
    const char* ref_kind = "";
    bool ref_to_object = false;
    // List: the element type and the vector's size, resize and element access.
    const FieldType* element = nullptr;
    std::size_t (*size)(const void*) = nullptr;
    void (*resize)(void*, std::size_t) = nullptr;
    void* (*at)(void*, std::size_t) = nullptr;
    // Record: its members, all optional in data.
    const RecordMember* members = nullptr;
    std::size_t member_count = 0;
};

struct FieldInfo {
    std::string name;
    bool settable = true;  // scene data may set it (public); false: state only
    const FieldType* type = nullptr;
    std::function<void*(Component&)> access;
    // Names for an enum stored as int, in order of value.
    std::vector<std::string> enum_names;
};

struct MethodInfo {
    std::string name;
    std::function<void(Component&)> call;
};

struct TypeInfo {
    std::string name;
    std::function<std::unique_ptr<Component>()> make;
    bool is_behaviour = false;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;

    const FieldInfo* field(std::string_view n) const {
        for (const auto& f : fields)
            if (f.name == n) return &f;
        return nullptr;
    }
    const MethodInfo* method(std::string_view n) const {
        for (const auto& m : methods)
            if (m.name == n) return &m;
        return nullptr;
    }
};

namespace detail {
template <class M>
struct FieldTypeOf;

#define EK_SIMPLE_FIELD(T, K)                            \
    template <>                                          \
    struct FieldTypeOf<T> {                              \
        static const FieldType* get() {                  \
            static const FieldType t{FieldKind::K};      \
            return &t;                                   \
        }                                                \
    };
EK_SIMPLE_FIELD(bool, Bool)
EK_SIMPLE_FIELD(int, Int)
EK_SIMPLE_FIELD(float, Float)
EK_SIMPLE_FIELD(double, Double)
EK_SIMPLE_FIELD(std::string, String)
EK_SIMPLE_FIELD(Vec2, Vec2)
EK_SIMPLE_FIELD(Vec3, Vec3)
EK_SIMPLE_FIELD(Color, Color)
#undef EK_SIMPLE_FIELD

template <class T>
Handled* ref_target_on(Object& o);  // defined in object.h

template <class T>
struct FieldTypeOf<Ref<T>> {
    static const FieldType* get() {
        static const FieldType t{FieldKind::Ref, &ref_target_on<T>,
                                 [](Handled* h) { return h == nullptr || dynamic_cast<T*>(h) != nullptr; },
                                 "", std::is_same_v<T, Object>};
        return &t;
    }
};

template <class E>
struct FieldTypeOf<std::vector<E>> {
    static const FieldType* get() {
        static const FieldType t{
            FieldKind::List, nullptr, nullptr, "", false, FieldTypeOf<E>::get(),
            [](const void* v) { return static_cast<const std::vector<E>*>(v)->size(); },
            [](void* v, std::size_t n) { static_cast<std::vector<E>*>(v)->resize(n); },
            [](void* v, std::size_t i) -> void* { return &(*static_cast<std::vector<E>*>(v))[i]; }};
        return &t;
    }
};
}  // namespace detail

template <class T>
class Describe {
public:
    explicit Describe(TypeInfo& info) : info_(info) {}

    // A field that scene data may set.
    template <class M, class C>
    Describe& field(const char* name, M C::*member) {
        return add(name, member, true);
    }
    // A field of the behaviour's own state: copied with templates and dumped, never set by data.
    template <class M, class C>
    Describe& state(const char* name, M C::*member) {
        return add(name, member, false);
    }
    // An enum kept as int-sized values 0..n-1, written in data by name.
    template <class E, class C>
    Describe& enumeration(const char* name, E C::*member, std::vector<std::string> names) {
        static_assert(std::is_enum_v<E> && sizeof(E) == sizeof(int));
        static_assert(std::is_base_of_v<C, T>);
        FieldInfo f;
        f.name = name;
        f.type = detail::FieldTypeOf<int>::get();
        f.access = [member](Component& c) -> void* { return &(static_cast<T&>(c).*member); };
        f.enum_names = std::move(names);
        info_.fields.push_back(std::move(f));
        return *this;
    }
    template <class C>
    Describe& method(const char* name, void (C::*fn)()) {
        static_assert(std::is_base_of_v<C, T>);
        info_.methods.push_back({name, [fn](Component& c) { (static_cast<T&>(c).*fn)(); }});
        return *this;
    }

private:
    template <class M, class C>
    Describe& add(const char* name, M C::*member, bool settable) {
        static_assert(std::is_base_of_v<C, T>);
        FieldInfo f;
        f.name = name;
        f.settable = settable;
        f.type = detail::FieldTypeOf<M>::get();
        f.access = [member](Component& c) -> void* { return &(static_cast<T&>(c).*member); };
        info_.fields.push_back(std::move(f));
        return *this;
    }
    TypeInfo& info_;
};

// Every component and behaviour type, by name. Types are code, not state: the table is
// filled once at start-up by register_engine_types and the game's registration.
class Registry {
public:
    static Registry& types();

    template <class T>
    TypeInfo& add(std::string name) {
        auto info = std::make_unique<TypeInfo>();
        info->name = std::move(name);
        info->make = [] { return std::unique_ptr<Component>(new T()); };
        info->is_behaviour = std::is_base_of_v<Behaviour, T>;
        Describe<T> d(*info);
        T::describe(d);
        TypeSlot<T>::info = info.get();
        return insert(std::move(info));
    }
    const TypeInfo* find(std::string_view name) const;

private:
    TypeInfo& insert(std::unique_ptr<TypeInfo> info);
    std::vector<std::unique_ptr<TypeInfo>> types_;
};

template <class T>
const TypeInfo* type_of() {
    return TypeSlot<T>::info;
}

}  // namespace ek

namespace ek {
// A program-wide value the game defines (a score counter, a pause flag), shown in the
// state dump.
struct StaticInfo {
    std::string name;
    const FieldType* type;
    void* value;
};

class Statics {
public:
    static Statics& all();
    template <class M>
    void add(std::string name, M* value) {
        list_.push_back({std::move(name), detail::FieldTypeOf<M>::get(), value});
    }
    const std::vector<StaticInfo>& list() const { return list_; }

private:
    std::vector<StaticInfo> list_;
};
}  // namespace ek
