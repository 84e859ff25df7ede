#pragma once
// The components a system walks every frame, in the order they were enabled. Each item
// remembers its place (the member `Slot`), so removal is constant time: it leaves a hole
// that the end of the next walk closes. Items added during a walk wait for the next one.
#include <cstddef>
#include <vector>

namespace ek {

template <class T, std::size_t T::*Slot>
class LiveList {
public:
    static constexpr std::size_t none = static_cast<std::size_t>(-1);

    void add(T& item) {
        item.*Slot = items_.size();
        items_.push_back(&item);
    }
    void remove(T& item) {
        std::size_t s = item.*Slot;
        if (s < items_.size() && items_[s] == &item) {
            items_[s] = nullptr;
            holes_ = true;
        }
        item.*Slot = none;
    }
    template <class F>
    void each(F f) {
        const std::size_t n = items_.size();
        for (std::size_t i = 0; i < n; ++i)
            if (T* item = items_[i]) f(*item);
        compact();
    }
    // Live items in order, with holes (null) until the next walk ends.
    const std::vector<T*>& items() const { return items_; }

private:
    void compact() {
        if (!holes_) return;
        holes_ = false;
        std::size_t out = 0;
        for (T* item : items_) {
            if (!item) continue;
            item->*Slot = out;
            items_[out++] = item;
        }
        items_.resize(out);
    }
    std::vector<T*> items_;
    bool holes_ = false;
};

}  // namespace ek
