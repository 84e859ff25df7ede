#pragma once
// Generational handles. A Ref<T> names an object or a component through a slot of the
// world's table; it reads as null once the target is destroyed, or its world is, and
// using a null Ref throws BrokenRef, which the frame loop catches and logs around every
// callback.
#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace ek {

class BrokenRef : public std::runtime_error {
public:
    // `ref`: the handle that was used, so that the log can name the field that held it.
    explicit BrokenRef(const std::string& what, const void* ref = nullptr) : std::runtime_error(what), ref_(ref) {}
    const void* ref() const { return ref_; }

private:
    const void* ref_;
};

class Handled;
class Component;
struct TypeInfo;

// The component as a T (object.h).
template <class T>
T* component_cast(Component* c);

// The engine's one door into the private members of the API's classes, which befriend
// this template and name none of the engine's parts. Each part that keeps state inside
// them is an EnginePart<T> of the engine's own making, for the API class T it serves
// (EnginePart<World> is the world's insides, EnginePart<Body> the physics). Game code
// has none.
template <class Serves>
struct EnginePart;

// The registered description of a component type, set when the type is registered.
template <class T>
struct TypeSlot {
    static inline const TypeInfo* info = nullptr;
};

// A world's table of the objects and components Refs may name. A Ref reaches its table
// through the program's list of live tables (a place and its generation, as a slot is
// reached), never through a pointer that could outlive the table.
class SlotTable {
public:
    struct Id {
        std::uint32_t index = 0;
        std::uint32_t gen = 0;  // 0 is never a live generation
    };
    using Key = Id;  // the table's place in the program's list

    SlotTable();   // takes a place in the list (at most kMaxTables tables live at once)
    ~SlotTable();  // leaves it: every Ref into the table reads as null from then on
    SlotTable(const SlotTable&) = delete;
    SlotTable& operator=(const SlotTable&) = delete;
    static constexpr std::uint32_t kMaxTables = 4096;

    Key key() const { return key_; }
    // The live table at that place, or null once it has gone.
    static const SlotTable* at(Key k);

    Id add(Handled* p) {
        std::uint32_t i;
        if (!free_.empty()) {
            i = free_.back();
            free_.pop_back();
        } else {
            i = static_cast<std::uint32_t>(entries_.size());
            entries_.push_back({nullptr, 0});
        }
        Entry& e = entries_[i];
        e.ptr = p;
        e.gen = next_gen(e.gen);
        return {i, e.gen};
    }
    void remove(Id id) {
        if (id.index < entries_.size() && entries_[id.index].gen == id.gen) {
            entries_[id.index].ptr = nullptr;
            entries_[id.index].gen = next_gen(id.gen);  // stale refs fail at once
            free_.push_back(id.index);
        }
    }
    Handled* get(Id id) const {
        if (id.gen == 0 || id.index >= entries_.size()) return nullptr;
        const Entry& e = entries_[id.index];
        return e.gen == id.gen ? e.ptr : nullptr;
    }

private:
    static std::uint32_t next_gen(std::uint32_t g) { return g + 1 == 0 ? 1 : g + 1; }
    struct Entry {
        Handled* ptr;
        std::uint32_t gen;
    };
    std::vector<Entry> entries_;
    std::vector<std::uint32_t> free_;
    Key key_;
};

namespace detail {
// The program's list of tables: a place's table is set before its generation, which a
// reader checks first (worlds may come and go on any thread; each reads its own Refs).
struct TablePlace {
    std::atomic<const SlotTable*> table{nullptr};
    std::atomic<std::uint32_t> gen{0};
};
inline TablePlace table_places[SlotTable::kMaxTables];
}  // namespace detail

inline const SlotTable* SlotTable::at(Key k) {
    if (k.gen == 0 || k.index >= kMaxTables) return nullptr;
    const detail::TablePlace& p = detail::table_places[k.index];
    return p.gen.load(std::memory_order_acquire) == k.gen ? p.table.load(std::memory_order_relaxed) : nullptr;
}

// Base of everything a Ref may name.
class Handled {
public:
    Handled() = default;
    Handled(const Handled&) = delete;
    Handled& operator=(const Handled&) = delete;
    virtual ~Handled() = default;
    SlotTable* slot_table() const { return table_; }
    SlotTable::Id slot_id() const { return id_; }
    // What a BrokenRef names: "Sprite", "object", ...
    virtual std::string handle_kind() const = 0;
    // This one as a component, or null (an object).
    virtual Component* as_component() { return nullptr; }

protected:
    template <class>
    friend struct EnginePart;
    SlotTable* table_ = nullptr;
    SlotTable::Id id_{};
};

// The untyped part of every Ref<T>: the data loader and the template copier use it.
class RefBase {
public:
    Handled* handled() const {
        const SlotTable* t = SlotTable::at(table_);
        return t ? t->get(id_) : nullptr;
    }
    void set_handled(Handled* h) {
        if (h && h->slot_table()) {
            table_ = h->slot_table()->key();
            id_ = h->slot_id();
        } else {
            table_ = {};
            id_ = {};
        }
    }

protected:
    SlotTable::Key table_{};
    SlotTable::Id id_{};
};

// A Ref may also name a component through an interface it implements (a class of the
// game's with virtual functions and no Handled base): it is looked up by dynamic_cast.
template <class T>
class Ref : public RefBase {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) {  // NOLINT: a pointer to a live target converts freely
        if constexpr (std::is_base_of_v<Handled, T>) set_handled(p);
        else set_handled(dynamic_cast<Handled*>(p));
    }
    Ref(T& p) : Ref(&p) {}
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U> && !std::is_same_v<T, U>>>
    Ref(const Ref<U>& o) {
        table_ = o.table_;
        id_ = o.id_;
    }

    // The target, or nullptr when there is none.
    T* get() const {
        Handled* h = handled();
        if constexpr (std::is_base_of_v<Handled, T>) return h ? static_cast<T*>(h) : nullptr;
        else if (Component* c = h ? h->as_component() : nullptr) return component_cast<T>(c);
        else return dynamic_cast<T*>(h);
    }
    T* operator->() const { return &deref(); }
    T& operator*() const { return deref(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }

    // A kind name for messages: the registered name of a component type, else the
    // class's own kind name ("object", an interface's).
    static std::string kind() {
        if constexpr (requires { T::type_name; }) return T::type_name;
        else if constexpr (requires { T::kind_name(); }) return T::kind_name();
        else return "component";
    }

private:
    template <class U>
    friend class Ref;
    T& deref() const {
        T* p = get();
        if (!p) throw BrokenRef("missing " + kind(), this);
        return *p;
    }
};

}  // namespace ek
