#include <algorithm>
#include <cctype>

#include "engine/input/input_system.h"

namespace ek {

namespace {
bool same_key(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}
bool has_key(const std::vector<std::string>& keys, std::string_view k) {
    return std::any_of(keys.begin(), keys.end(), [&](const std::string& s) { return same_key(s, k); });
}
}  // namespace

Input& input(World& w) { return impl_of(w).system<InputSystem>().input(); }

bool Input::key(std::string_view name) const { return has_key(held_, name); }
bool Input::key_down(std::string_view name) const { return has_key(went_down_, name); }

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
    case InputEvent::Type::key_down:
        if (!key(e.key)) held_.push_back(e.key);
        if (!key_down(e.key)) went_down_.push_back(e.key);
        break;
    case InputEvent::Type::key_up:
        held_.erase(std::remove_if(held_.begin(), held_.end(), [&](const std::string& s) { return same_key(s, e.key); }),
                    held_.end());
        break;
    case InputEvent::Type::pointer_down:
        if (std::find(pointers_.begin(), pointers_.end(), e.pointer) == pointers_.end()) pointers_.push_back(e.pointer);
        if (primary_ < 0) {
            primary_ = e.pointer;
            primary_went_down_ = true;
        }
        break;
    case InputEvent::Type::pointer_up:
        pointers_.erase(std::remove(pointers_.begin(), pointers_.end(), e.pointer), pointers_.end());
        if (primary_ == e.pointer) primary_ = -1;
        break;
    case InputEvent::Type::pointer_move: break;
    }
}

void Input::begin(float unscaled_dt) {
    went_down_.clear();
    primary_went_down_ = false;
    frame_.swap(pending_);
    pending_.clear();
    for (const InputEvent& e : frame_) apply(e);

    float target = 0;
    if (key("Left") || key("A")) target -= 1;
    if (key("Right") || key("D")) target += 1;
    float step = axis_rate * unscaled_dt;
    if (horizontal_ < target) horizontal_ = std::min(target, horizontal_ + step);
    else if (horizontal_ > target) horizontal_ = std::max(target, horizontal_ - step);
}

}  // namespace ek
