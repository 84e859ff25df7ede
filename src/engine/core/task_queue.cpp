/*
 * Keeps tasks in reusable slots and orders the waiting ones through a heap of small entries that
 * name their slot. Entries are not taken out when a task dies or is armed again; take_due drops
 * them as stale by generation and arm count. A task passes through add, then take_due when it
 * falls due, then either rearm to wait again or release_if_done once dead. Since add can move the
 * slots, a Task pointer holds only until the next add, and ids are what to keep.
 */
#include "engine/core/task_queue.h"

#include <algorithm>

namespace ek {

namespace {
// std::push_heap keeps the greatest on top: "greater" puts the soonest there, and of two
// at the same time the one started first.
bool later(const auto& a, const auto& b) { return a.wake_time != b.wake_time ? a.wake_time > b.wake_time : a.seq > b.seq; }
}  // namespace

TaskQueue::~TaskQueue() { clear(); }

void TaskQueue::clear() {
    for (Slot& s : slots_)
        if (s.used && s.task.handle) s.task.handle.destroy();
    slots_.clear();
    free_.clear();
    heap_.clear();
    later_.clear();
    heads_.clear();
    live_ = 0;
}

TaskQueue::Id TaskQueue::add(Task t) {
    std::uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    Slot& s = slots_[slot];
    s.task = std::move(t);
    s.task.dead = false;
    s.used = true;
    ++live_;
    if (s.task.owner) link(slot);
    push(slot);
    return id_of(slot);
}

Task* TaskQueue::find(Id id) {
    const std::uint32_t slot = slot_of(id);
    if (id == 0 || slot >= slots_.size()) return nullptr;
    Slot& s = slots_[slot];
    return s.used && s.generation == static_cast<std::uint32_t>(id >> 32) && !s.task.dead ? &s.task : nullptr;
}

void TaskQueue::push(std::uint32_t slot) {
    Slot& s = slots_[slot];
    // A new arm number makes the task's earlier heap entry stale, so at most one entry counts.
    ++s.arm;
    heap_.push_back({s.task.wake_time, s.task.seq, slot, s.generation, s.arm});
    std::push_heap(heap_.begin(), heap_.end(), [](const Entry& a, const Entry& b) { return later(a, b); });
}

void TaskQueue::rearm(Id id) { push(slot_of(id)); }

void TaskQueue::link(std::uint32_t slot) {
    Slot& s = slots_[slot];
    auto [it, fresh] = heads_.try_emplace(s.task.owner, slot);
    s.prev = kNone;
    s.next = fresh ? kNone : it->second;
    if (!fresh) {
        slots_[it->second].prev = slot;
        it->second = slot;
    }
}

void TaskQueue::unlink(std::uint32_t slot) {
    Slot& s = slots_[slot];
    if (s.prev != kNone) slots_[s.prev].next = s.next;
    else if (s.next != kNone) heads_[s.task.owner] = s.next;
    else heads_.erase(s.task.owner);
    if (s.next != kNone) slots_[s.next].prev = s.prev;
    s.prev = s.next = kNone;
}

void TaskQueue::release_if_done(Id id) {
    const std::uint32_t slot = slot_of(id);
    Slot& s = slots_[slot];
    if (!s.used || s.generation != static_cast<std::uint32_t>(id >> 32) || !s.task.dead || s.task.handle) return;
    // Must come before the task is reset, because unlink finds the list head through the owner.
    if (s.task.owner) unlink(slot);
    s.task = Task{};
    s.used = false;
    ++s.generation;  // its heap entries and its old id go stale
    free_.push_back(slot);
    --live_;
}

void TaskQueue::owned_by(const Behaviour& b, std::vector<Id>& out) const {
    out.clear();
    auto it = heads_.find(&b);
    if (it == heads_.end()) return;
    for (std::uint32_t slot = it->second; slot != kNone; slot = slots_[slot].next)
        if (!slots_[slot].task.dead) out.push_back(id_of(slot));
    std::reverse(out.begin(), out.end());
}

void TaskQueue::take_due(const RoutineClock& clock, std::vector<Id>& out) {
    out.clear();
    auto cmp = [](const Entry& a, const Entry& b) { return later(a, b); };
    std::vector<Entry>& due = due_;
    due.clear();
    while (!heap_.empty() && heap_.front().wake_time <= clock.time) {
        std::pop_heap(heap_.begin(), heap_.end(), cmp);
        const Entry e = heap_.back();
        heap_.pop_back();
        const Slot& s = slots_[e.slot];
        if (!s.used || s.generation != e.generation || s.arm != e.arm || s.task.dead) continue;  // stale
        // Set aside, since pushing it back now would bring it to the top again and the loop would
        // not end. A task armed in frame 7 with wake_frame 8 is put back here in frame 7 and taken
        // in frame 8.
        if (s.task.wake_frame > clock.frame) later_.push_back(e);  // armed in this very frame
        else due.push_back(e);
    }
    for (const Entry& e : later_) {
        heap_.push_back(e);
        std::push_heap(heap_.begin(), heap_.end(), cmp);
    }
    later_.clear();
    // From wake order to start order: if task 5 woke at 1.0 and task 3 at 1.2, both due at 1.25,
    // task 3 runs first.
    std::sort(due.begin(), due.end(), [](const Entry& a, const Entry& b) { return a.seq < b.seq; });
    for (const Entry& e : due) out.push_back((static_cast<Id>(e.generation) << 32) | (static_cast<Id>(e.slot) + 1));
}

}  // namespace ek
