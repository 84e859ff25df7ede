#pragma once
// Listeners: what the engine calls back is always a member function of a component, held
// with a Ref to that component, its owner. A listener whose owner is gone is dropped
// unheard, so a callback never runs on a behaviour that no longer exists.
//
//     button->add_listener(ek::UiButton::Event::click, {*this, &ADs::ShowAd});
#include <cstring>
#include <type_traits>

#include "platform/object.h"

namespace ek {

namespace detail {
// A member function of a component type, kept without its type and without the heap.
template <class Owner, class... Args>
class MemberCall {
public:
    MemberCall() = default;
    template <class T>
    explicit MemberCall(void (T::*fn)(Args...)) : invoke_(&invoke<T>) {
        static_assert(std::is_base_of_v<Owner, T>);
        static_assert(sizeof fn <= sizeof raw_);
        std::memcpy(raw_, &fn, sizeof fn);
    }
    // `on` must be a T, the class the member function was taken from.
    void operator()(Owner& on, Args... args) const { invoke_(on, raw_, args...); }
    explicit operator bool() const { return invoke_ != nullptr; }

private:
    template <class T>
    static void invoke(Owner& on, const unsigned char* raw, Args... args) {
        void (T::*fn)(Args...);
        std::memcpy(&fn, raw, sizeof fn);
        (static_cast<T&>(on).*fn)(args...);
    }
    void (*invoke_)(Owner&, const unsigned char*, Args...) = nullptr;
    alignas(void*) unsigned char raw_[2 * sizeof(void*)]{};
};
}  // namespace detail

template <class... Args>
class Listener {
public:
    Listener() = default;
    // Not explicit: {owner, &Owner::method} is how a listener is written.
    template <class T>
    Listener(T& owner, void (T::*method)(Args...)) : owner_(&owner), call_(method) {
        static_assert(std::is_base_of_v<Component, T>, "a listener's owner is a component");
    }

    // Calls the owner's method if the owner still lives.
    void operator()(Args... args) const {
        if (Component* c = owner_.get()) call_(*c, args...);
    }
    const Ref<Component>& owner() const { return owner_; }
    // Made from an owner and a method (it may be gone since).
    explicit operator bool() const { return static_cast<bool>(call_); }

private:
    Ref<Component> owner_;
    detail::MemberCall<Component, Args...> call_;
};

}  // namespace ek
