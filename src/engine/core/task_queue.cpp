/*
 * Keeps tasks in reusable slots and hands out, at each take_due, those whose time and frame have
 * come. Adding a task fills a slot, links it to its owner if it has one, and arms it with an entry
 * in the heap or the plain list. Entries are not searched for when a task dies or is armed again:
 * take_due drops the stale ones as it meets them. The caller marks a task dead and clears its
 * handle before release_if_done frees the slot.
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
    next_.clear();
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
        // Growth may move every slot, so a Task pointer or reference must not be kept across an
        // add; the id can be.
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

void TaskQueue::push(std::uint32_t slot) { rearm(id_of(slot)); }

void TaskQueue::push_heap(std::uint32_t slot) {
    Slot& s = slots_[slot];
    // Counting up arm makes any earlier entry for this slot stale.
    heap_.push_back({s.task.wake_time, s.task.seq, slot, s.generation, ++s.arm});
    std::push_heap(heap_.begin(), heap_.end(), [](const Entry& a, const Entry& b) { return later(a, b); });
}

void TaskQueue::link(std::uint32_t slot) {
    Slot& s = slots_[slot];
    auto it = heads_.find(s.task.owner);
    const bool fresh = it == heads_.end();
    if (fresh && !spare_heads_.empty()) {
        Heads::node_type node = std::move(spare_heads_.back());
        spare_heads_.pop_back();
        // A map key can change only while its node is outside the map; reusing the node saves an
        // allocation.
        node.key() = s.task.owner;
        node.mapped() = slot;
        it = heads_.insert(std::move(node)).position;
    } else if (fresh) {
        it = heads_.emplace(s.task.owner, slot).first;
    }
    s.prev = kNone;
    s.next = fresh ? kNone : it->second;
    // The new task becomes the head: slot 4 then slot 7 gives head 7, 7.next = 4, 4.prev = 7.
    if (!fresh) {
        slots_[it->second].prev = slot;
        it->second = slot;
    }
}

void TaskQueue::unlink(std::uint32_t slot) {
    Slot& s = slots_[slot];
    if (s.prev != kNone) slots_[s.prev].next = s.next;
    else if (s.next != kNone) heads_[s.task.owner] = s.next;
    else spare_heads_.push_back(heads_.extract(s.task.owner));
    if (s.next != kNone) slots_[s.next].prev = s.prev;
    s.prev = s.next = kNone;
}

void TaskQueue::release_if_done(Id id) {
    const std::uint32_t slot = slot_of(id);
    Slot& s = slots_[slot];
    if (!s.used || s.generation != static_cast<std::uint32_t>(id >> 32) || !s.task.dead || s.task.handle) return;
    // Must come before the task is reset, since unlink looks the head up by its owner.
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
    // Set before any due task runs, so rearm sorts new waits into list or heap by this frame's
    // time.
    now_ = clock.time;
    auto seq_of = [this](Id id) { return slots_[slot_of(id)].task.seq; };
    // The list first: in a steady frame it is all there is, already in start order.
    taking_.swap(next_);
    next_.clear();
    bool in_order = true;
    std::uint64_t last = 0;
    out.resize(taking_.size());  // room for all, cut to those due
    std::size_t n = 0;
    for (const Soon& e : taking_) {
        const Slot& s = slots_[e.slot];
        if (!s.used || s.arm != e.arm || s.task.dead) continue;  // stale
        if (s.task.wake_frame > clock.frame) {  // armed in this very frame
            next_.push_back(e);
            continue;
        }
        // A routine of seq 9 started inside the step of seq 2 is armed first, so the list reads 9,
        // 2 and needs the sort.
        in_order = in_order && s.task.seq > last;
        last = s.task.seq;
        out[n++] = id_of(e.slot);
    }
    out.resize(n);
    taking_.clear();
    if (!in_order) std::sort(out.begin(), out.end(), [&](Id a, Id b) { return seq_of(a) < seq_of(b); });

    auto cmp = [](const Entry& a, const Entry& b) { return later(a, b); };
    std::vector<Entry>& due = due_;
    due.clear();
    while (!heap_.empty() && heap_.front().wake_time <= clock.time) {
        std::pop_heap(heap_.begin(), heap_.end(), cmp);
        const Entry e = heap_.back();
        heap_.pop_back();
        const Slot& s = slots_[e.slot];
        if (!s.used || s.generation != e.generation || s.arm != e.arm || s.task.dead) continue;  // stale
        // Set aside until the loop ends: pushed straight back, it would come to the top again and
        // the loop would not finish.
        if (s.task.wake_frame > clock.frame) later_.push_back(e);  // armed in this very frame
        else due.push_back(e);
    }
    for (const Entry& e : later_) {
        heap_.push_back(e);
        std::push_heap(heap_.begin(), heap_.end(), cmp);
    }
    later_.clear();
    if (due.empty()) return;
    // The heap's in start order, merged with the list's.
    std::sort(due.begin(), due.end(), [](const Entry& a, const Entry& b) { return a.seq < b.seq; });
    listed_.swap(out);
    out.clear();
    auto a = listed_.begin();
    for (const Entry& e : due) {
        // List seqs 2, 5, 9 and heap seqs 4, 7 come out as 2, 4, 5, 7, with 9 appended after the
        // loop.
        for (; a != listed_.end() && seq_of(*a) < e.seq; ++a) out.push_back(*a);
        out.push_back(id_of(e.slot));
    }
    out.insert(out.end(), a, listed_.end());
    listed_.clear();
}

}  // namespace ek
