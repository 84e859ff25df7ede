#pragma once
// Describe tables: per component type, its fields (for scene data, template copies and
// the state dump), its no-argument methods and routines (for the calls that data binds
// by name: UI events, animation events) and the program-wide values it owns. The engine
// reads and writes fields through these descriptions only.
//
// A behaviour names itself and each member once, through the member:
//
//     class Movement : public ek::Behaviour {
//         EK_TYPE(Movement);
//         float speed = 5;
//         ...
//     };
//     void Movement::describe(ek::Describe<Movement>& d) {
//         d.about("walks the knight on the touch buttons")
//             .field(EK_MEMBER(speed)).help("how fast the knight walks", "units/s")
//             .state(EK_MEMBER(isMoveLef)).own(EK_MEMBER(rb))
//             .method(EK_MEMBER(PointerDownLeft));
//     }
//
// For level makers, about() says what the type is for and help() what the field described
// last does, with its unit. The workbench shows them beside the fields, and docs/levels.md
// (made by build/dev/levels_doc) lists them with each field's default, the value of a newly
// made component. Every field that data sets has its line: a test holds it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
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
class Routine;
template <class T>
class Describe;
struct BindContext;

// Declares the type's registered name (the class's own) and its describe table.
#define EK_TYPE(T)                                \
public:                                           \
    using Self = T;                               \
    static constexpr const char* type_name = #T;  \
    static void describe([[maybe_unused]] ::ek::Describe<T>& d)

// A member's data name and address, spelled once: the name is the member's own.
#define EK_MEMBER(m) #m, &Self::m

// The C++ type of a field (a trailing _ where the type's own name is a keyword).
enum class FieldKind { bool_, int_, float_, double_, string, vec2, vec3, color, ref, list, call, layer_mask };

// How the engine handles one C++ field type.
struct FieldType {
    FieldKind kind;
    // Ref: finds the target on an object (the object itself for Ref<Object>), and checks
    // that a handle is of the right kind.
    Handled* (*target_on)(Object&) = nullptr;
    bool (*accepts)(Handled*) = nullptr;
    bool ref_to_object = false;
    // List: the element type and the vector's size, resize and element access.
    const FieldType* element = nullptr;
    std::size_t (*size)(const void*) = nullptr;
    void (*resize)(void*, std::size_t) = nullptr;
    void* (*at)(void*, std::size_t) = nullptr;
    // Ref: what the target must carry, for level makers ("object", "Enemy").
    std::string (*target_kind)() = nullptr;
};

// What a text field (or a list of texts) names, so that data naming nothing of that kind
// is an error where it is written, with the nearest names that exist. An empty text names
// nothing, on purpose.
enum class NameKind {
    none,
    sprite,         // of the art: "knight/idle_0"
    sorting_layer,  // "Background", "Characters"...
    controller,     // an animator file: "soldier"
    sound,          // of sounds.json
    scene,          // a scene file
    template_,      // a stored template (data/templates/NAME.json)
};

struct FieldInfo {
    std::string name;
    bool settable = true;  // scene data may set it (public); false: state only
    const FieldType* type = nullptr;
    std::function<void*(Component&)> access;
    // Names for an enum stored as int, in order of value.
    std::vector<std::string> enum_names;
    // For level makers: what the field does, and its unit ("s", "units/s"; "" for none).
    std::string help;
    std::string unit;
    NameKind names = NameKind::none;
};

struct MethodInfo {
    std::string name;
    std::function<void(Component&)> call;
};

// The steps of a behaviour type that the frame calls: those it overrides, found when the
// type is registered. A step left out is never called (an override may still call the
// base's empty one).
enum StepBits : std::uint8_t { fixed_step_bit = 1, frame_bit = 2, late_step_bit = 4 };

// Where a behaviour stands in the course of its level, as named numbers (a spawner's
// {"wave": 2, "pause": 1.5}). A scene built again (a file saved while the game runs) hands
// it on to the new behaviour of the same place whose data did not change, and the
// workbench starts a level further on by handing one ({"wave": 3}).
using Progress = std::map<std::string, double, std::less<>>;

struct TypeInfo {
    std::string name;
    std::uint32_t index = 0;  // its place in the registry, from 0
    std::string about;  // for level makers: what the type is for, in a line
    std::function<std::unique_ptr<Component>()> make;
    bool is_behaviour = false;
    std::uint8_t steps = 0;  // StepBits
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    std::vector<std::size_t> own_fields;  // indices of the fields described with own()
    // Checks and binds what only the whole loaded document can tell (animation events);
    // set by types that need it.
    void (*bind)(Component&, BindContext&) = nullptr;
    // Takes in fields written from outside the game's code while the component runs (the
    // workbench), for a type that reads them only when it starts (a body is made anew).
    void (*changed)(Component&) = nullptr;
    // Its progress (see Progress), read from it and handed to it before it starts.
    std::function<Progress(const Component&)> progress;
    std::function<void(Component&, const Progress&)> resume;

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

// What a loaded document's bind step reports to: errors name the file and object path.
struct BindContext {
    std::function<void(const Component&, const std::string& field, const std::string& what)> error;
};

// A no-argument method bound to its target component when the data loads
// ({"target": "Flow", "method": "Pause"}). A target destroyed since ends the call with
// a BrokenRef, which the loop logs.
struct Call {
    Ref<Component> target;
    const MethodInfo* method = nullptr;
    void operator()() const;
    explicit operator bool() const { return method != nullptr; }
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
EK_SIMPLE_FIELD(bool, bool_)
EK_SIMPLE_FIELD(int, int_)
EK_SIMPLE_FIELD(float, float_)
EK_SIMPLE_FIELD(double, double_)
EK_SIMPLE_FIELD(std::string, string)
EK_SIMPLE_FIELD(Vec2, vec2)
EK_SIMPLE_FIELD(Vec3, vec3)
EK_SIMPLE_FIELD(Color, color)
EK_SIMPLE_FIELD(Call, call)
#undef EK_SIMPLE_FIELD

template <class T>
Handled* ref_target_on(Object& o);  // defined in object.h

template <class T>
struct FieldTypeOf<Ref<T>> {
    static const FieldType* get() {
        static const FieldType t{FieldKind::ref,
                                 &ref_target_on<T>,
                                 [](Handled* h) { return h == nullptr || dynamic_cast<T*>(h) != nullptr; },
                                 std::is_same_v<T, Object>,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 &Ref<T>::kind};
        return &t;
    }
};

template <class E>
struct FieldTypeOf<std::vector<E>> {
    static const FieldType* get() {
        static const FieldType t{
            FieldKind::list, nullptr, nullptr, false, FieldTypeOf<E>::get(),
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
    // A component of the behaviour's own object, taken at its first-frame set-up (before
    // on_start; null when the object has none): state that data never sets.
    template <class U, class C>
    Describe& own(const char* name, Ref<U> C::*member) {
        static_assert(!std::is_same_v<U, Object>, "own() names a component of the behaviour's own object");
        info_.own_fields.push_back(info_.fields.size());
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
    // The type's own line for level makers: what it is for.
    Describe& about(const char* what) {
        info_.about = what;
        return *this;
    }
    // The line of help of the field described last: what it does, and its unit.
    Describe& help(const char* what, const char* unit = "") {
        if (info_.fields.empty()) throw std::logic_error(info_.name + ": help() before any field");
        info_.fields.back().help = what;
        info_.fields.back().unit = unit;
        return *this;
    }
    template <class C>
    Describe& method(const char* name, void (C::*fn)()) {
        static_assert(std::is_base_of_v<C, T>);
        info_.methods.push_back({name, [fn](Component& c) { (static_cast<T&>(c).*fn)(); }});
        return *this;
    }
    // A timed routine by name: calling it starts a new one on the behaviour.
    template <class C>
    Describe& method(const char* name, Routine (C::*fn)()) {
        static_assert(std::is_base_of_v<C, T> && std::is_base_of_v<Behaviour, T>);
        info_.methods.push_back({name, [fn](Component& c) {
                                     T& b = static_cast<T&>(c);
                                     b.start_routine((b.*fn)());
                                 }});
        return *this;
    }
    // A static member: one value for the whole program, dumped as "Type.name" and put
    // back to the value it has now by Statics::reset().
    template <class M>
    Describe& shared(const char* name, M* value);
    // The field described last names something of this kind (see NameKind):
    // d.field(EK_MEMBER(sound)).names(NameKind::sound).
    Describe& names(NameKind kind) {
        if (info_.fields.empty()) throw std::logic_error(info_.name + ": names() before any field");
        info_.fields.back().names = kind;
        return *this;
    }
    // Checks run once the whole document is loaded (see TypeInfo::bind).
    Describe& bind(void (*fn)(Component&, BindContext&)) {
        info_.bind = fn;
        return *this;
    }
    // How far it has come in its level, and how it goes on from there (see Progress).
    template <class C>
    Describe& progress(Progress (C::*get)() const, void (C::*set)(const Progress&)) {
        static_assert(std::is_base_of_v<C, T>);
        info_.progress = [get](const Component& c) { return (static_cast<const T&>(c).*get)(); };
        info_.resume = [set](Component& c, const Progress& p) { (static_cast<T&>(c).*set)(p); };
        return *this;
    }
    // What takes in fields written while the component runs (see TypeInfo::changed).
    Describe& on_change(void (*fn)(Component&)) {
        info_.changed = fn;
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
// filled once at start-up by register_engine_types and the game's registration. Two
// types under one name are a programming error, thrown at start-up.
class Registry {
public:
    static Registry& types();

    template <class T>
    TypeInfo& add() {
        auto info = std::make_unique<TypeInfo>();
        info->name = T::type_name;
        info->make = [] { return std::unique_ptr<Component>(new T()); };
        info->is_behaviour = std::is_base_of_v<Behaviour, T>;
        if constexpr (std::is_base_of_v<Behaviour, T>) info->steps = steps_of<T>();
        TypeInfo& r = insert(std::move(info));
        Describe<T> d(r);
        T::describe(d);
        TypeSlot<T>::info = &r;
        return r;
    }
    const TypeInfo* find(std::string_view name) const;
    // Every type, in the order registered.
    const std::vector<std::unique_ptr<TypeInfo>>& list() const { return types_; }

private:
    // A step the type does not declare itself, nor a base between it and Behaviour, names
    // Behaviour's own.
    template <class T>
    static constexpr std::uint8_t steps_of() {
        using Base = void (Behaviour::*)();
        return (std::is_same_v<decltype(&T::on_fixed_step), Base> ? 0 : fixed_step_bit) |
               (std::is_same_v<decltype(&T::on_frame), Base> ? 0 : frame_bit) |
               (std::is_same_v<decltype(&T::on_late_step), Base> ? 0 : late_step_bit);
    }
    TypeInfo& insert(std::unique_ptr<TypeInfo> info);
    std::vector<std::unique_ptr<TypeInfo>> types_;
};

template <class T>
const TypeInfo* type_of() {
    return TypeSlot<T>::info;
}

// The program-wide values the game defines (a score counter, a pause flag): shown in the
// state dump, and put back to their start-up values by reset() (tests, a new run). A world
// stepped beside another (a race's ghost) keeps its own: keep() takes them as they are,
// put_back() restores what it took.
struct StaticInfo {
    std::string name;
    const FieldType* type;
    void* value;
    std::function<void()> reset;
    std::function<std::function<void()>()> keep;  // a call that puts the value back as it is now
};

class Statics {
public:
    static Statics& all();
    template <class M>
    void add(std::string name, M* value) {
        list_.push_back({std::move(name), detail::FieldTypeOf<M>::get(), value, [value, start = *value] { *value = start; },
                         [value] { return std::function<void()>([value, now = *value] { *value = now; }); }});
    }
    const std::vector<StaticInfo>& list() const { return list_; }
    void reset() {
        for (auto& s : list_) s.reset();
    }
    using Kept = std::vector<std::function<void()>>;
    Kept keep() const {
        Kept kept;
        for (const auto& s : list_) kept.push_back(s.keep());
        return kept;
    }
    static void put_back(const Kept& kept) {
        for (const auto& k : kept) k();
    }

private:
    std::vector<StaticInfo> list_;
};

template <class T>
template <class M>
Describe<T>& Describe<T>::shared(const char* name, M* value) {
    Statics::all().add(std::string(T::type_name) + "." + name, value);
    return *this;
}

}  // namespace ek
