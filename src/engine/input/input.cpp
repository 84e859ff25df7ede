/*
 * Turns the events queued since the last frame into what the game asks about: keys held, keys that
 * went down this frame, the primary pointer and a smoothed horizontal axis. begin() drops what
 * lasted one frame, takes the queue over as the frame's events, applies them in order and then
 * moves the axis. claim() has to run after begin(), since it searches those same events for
 * another pointer to promote. Names and pointers leave the sets as whole nodes, kept in spare
 * lists for the next insert.
 */
#include <algorithm>

#include "engine/input/input_system.h"

namespace ek {

namespace {
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = KeyNameLess::lower(c);
    return out;
}

// Puts `v` into the set (once into a set, again into a multiset) in a spare node if there is one.
template <class Set, class Node, class V>
void put(Set& set, std::vector<Node>& spare, V&& v) {
    // A set's insert returns a pair with `.second`, a multiset's returns an iterator, so the
    // duplicate check is compiled for sets alone. Without it a duplicate would use up a spare node
    // for nothing.
    if constexpr (requires { set.insert(std::forward<V>(v)).second; })
        if (set.find(v) != set.end()) return;
    if (spare.empty()) {
        set.insert(std::forward<V>(v));
        return;
    }
    Node node = std::move(spare.back());
    spare.pop_back();
    node.value() = std::forward<V>(v);
    set.insert(std::move(node));
}

template <class Set, class Node>
void take_out(Set& set, std::vector<Node>& spare, typename Set::const_iterator at) {
    spare.push_back(set.extract(at));
}

template <class Set, class Node>
void empty_into(Set& set, std::vector<Node>& spare) {
    while (!set.empty()) take_out(set, spare, set.begin());
}
}  // namespace

Input& input(World& w) { return impl_of(w).system<InputSystem>().input(); }

bool Input::key(std::string_view name) const {
    return (!held_.empty() && held_.find(name) != held_.end()) ||
           (!holds_.empty() && holds_.find(name) != holds_.end());
}
// A release does not touch went_down_, so a key pressed and released within one frame reads true
// here and false from key().
bool Input::key_down(std::string_view name) const {
    return !went_down_.empty() && went_down_.find(name) != went_down_.end();
}

bool Input::button(std::string_view name) const {
    if (name == "Jump") return key("Space");
    return key(name);
}

bool Input::button_down(std::string_view name) const {
    if (name == "Jump") return key_down("Space");
    return key_down(name);
}

float Input::axis(std::string_view name) const { return name == "Horizontal" ? horizontal_ : 0.0f; }

void Input::apply(const InputEvent& e) {
    switch (e.type) {
    case InputEvent::Type::key_down: {
        std::string k = lower(e.key);
        // The copy goes in first, because the next line moves `k` away.
        put(went_down_, spare_names_, k);
        put(held_, spare_names_, std::move(k));
        break;
    }
    case InputEvent::Type::key_up:
        if (auto it = held_.find(e.key); it != held_.end()) take_out(held_, spare_names_, it);
        break;
    case InputEvent::Type::pointer_down:
        put(pointers_, spare_pointers_, e.pointer);
        // While one pointer is primary, others are only added to pointers_. With 1 then 2 down,
        // lifting 1 leaves no primary until another press; 2 is not promoted.
        if (primary_ < 0) {
            primary_ = e.pointer;
            primary_went_down_ = true;
            primary_down_ = e.pointer;
        }
        break;
    case InputEvent::Type::pointer_up:
        if (auto it = pointers_.find(e.pointer); it != pointers_.end()) take_out(pointers_, spare_pointers_, it);
        if (primary_ == e.pointer) primary_ = -1;
        break;
    case InputEvent::Type::pointer_move:
    case InputEvent::Type::focus_lost: break;
    }
}

void Input::hold(std::string_view name, bool down) {
    std::string k = lower(name);
    if (down) {
        put(went_down_, spare_names_, k);
        put(holds_, spare_names_, std::move(k));
    } else if (auto it = holds_.find(k); it != holds_.end()) {
        take_out(holds_, spare_names_, it);
    }
}

void Input::release_holds() { empty_into(holds_, spare_names_); }
void Input::forget_went_down() { empty_into(went_down_, spare_names_); }

void Input::claim(int pointer) {
    claimed_now_.push_back(pointer);
    if (primary_ == pointer) primary_ = -1;
    if (primary_down_ != pointer) return;
    primary_went_down_ = false;
    primary_down_ = -1;
    // Another pointer that came down in this frame, not on a button, is the game's.
    for (const InputEvent& e : frame_)
        if (e.type == InputEvent::Type::pointer_down &&
            std::find(claimed_now_.begin(), claimed_now_.end(), e.pointer) == claimed_now_.end()) {
            primary_went_down_ = true;
            primary_down_ = e.pointer;
            if (primary_ < 0 && pointers_.count(e.pointer)) primary_ = e.pointer;
            return;
        }
}

void Input::begin(float unscaled_dt) {
    forget_went_down();
    primary_went_down_ = false;
    primary_down_ = -1;
    claimed_now_.clear();
    // The swap hands last frame's vector back as the queue, so its storage is used again.
    frame_.swap(pending_);
    pending_.clear();
    for (const InputEvent& e : frame_) apply(e);

    float target = 0;
    if (key("Left") || key("A")) target -= 1;
    if (key("Right") || key("D")) target += 1;
    float step = axis_rate * unscaled_dt;
    // min and max stop the axis at the target: from 0.9 towards 1 with a step of 0.3 it lands on
    // 1, not 1.2.
    if (horizontal_ < target) horizontal_ = std::min(target, horizontal_ + step);
    else if (horizontal_ > target) horizontal_ = std::max(target, horizontal_ - step);
}

}  // namespace ek
