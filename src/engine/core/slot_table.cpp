// The program's list of live slot tables, which Refs reach their tables through.
#include <mutex>
#include <stdexcept>
#include <vector>

#include "platform/ref.h"

namespace ek {
namespace {

std::mutex places_lock;
std::vector<std::uint32_t> free_places;  // left by tables that have gone
std::uint32_t fresh_places = 0;          // places never used yet: [fresh_places, kMaxTables)

}  // namespace

SlotTable::SlotTable() {
    std::lock_guard lock(places_lock);
    std::uint32_t i;
    if (!free_places.empty()) {
        i = free_places.back();
        free_places.pop_back();
    } else if (fresh_places < kMaxTables) {
        i = fresh_places++;
    } else {
        throw std::length_error("too many worlds at once");  // kMaxTables
    }
    detail::TablePlace& p = detail::table_places[i];
    p.table.store(this, std::memory_order_relaxed);
    const std::uint32_t gen = next_gen(p.gen.load(std::memory_order_relaxed));
    p.gen.store(gen, std::memory_order_release);
    key_ = {i, gen};
}

SlotTable::~SlotTable() {
    std::lock_guard lock(places_lock);
    detail::TablePlace& p = detail::table_places[key_.index];
    p.gen.store(next_gen(key_.gen), std::memory_order_release);  // stale Refs fail at once
    p.table.store(nullptr, std::memory_order_relaxed);
    free_places.push_back(key_.index);
}

}  // namespace ek
