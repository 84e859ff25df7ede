#pragma once
// The world's timed routines, delayed calls and delayed destructions. Each task sits in a
// slot of its own; a waiting one is in a heap by its wake time, so a frame looks only at
// the tasks that are due, and runs them in the order they were started. One whose time
// has already come when it is armed (a routine waiting for the next frame) waits in a
// plain list instead: the game clock never goes back, so only its frame is left to come.
// A task is found by its id (slot and generation) and a behaviour's tasks by a list
// through their slots, so a stop walks nothing but what it stops.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/behaviour.h"
#include "platform/ref.h"
#include "platform/routine.h"

namespace ek {

struct Task {
    // What a frame reads of every due task comes first, together.
    enum class Kind : std::uint8_t { routine, call, destroy } kind = Kind::routine;
    bool dead = false;
    bool running = false;        // a routine in its step
    std::uint64_t seq = 0;       // start order
    Routine::Handle handle{};    // routine
    double wake_time = 0;
    std::uint64_t wake_frame = 0;
    Behaviour* owner = nullptr;  // routine and call
    detail::MemberCall<Behaviour> call;
    Ref<Object> target;  // destroy
};

class TaskQueue {
public:
    using Id = std::uint64_t;  // 0: none

    ~TaskQueue();

    // Adds a task (dead: false) that waits as its wake time and frame say; its id.
    Id add(Task t);
    // The task of a live id, or null.
    Task* find(Id id) {
        const std::uint32_t slot = slot_of(id);
        if (id == 0 || slot >= slots_.size()) return nullptr;
        Slot& s = slots_[slot];
        return s.used && s.generation == static_cast<std::uint32_t>(id >> 32) && !s.task.dead ? &s.task : nullptr;
    }
    Task& at(Id id) { return slots_[slot_of(id)].task; }
    // Puts a live task back to wait, with its new wake time and frame.
    void rearm(Id id) {
        const std::uint32_t slot = slot_of(id);
        Slot& s = slots_[slot];
        if (s.task.wake_time <= now_) next_.push_back({slot, ++s.arm});  // every frame's routines
        else push_heap(slot);
    }
    // Gives the slot back once its task is dead and holds no routine frame.
    void release_if_done(Id id);
    // The ids of an owner's live tasks, oldest first (a copy: stopping them changes the list).
    void owned_by(const Behaviour& b, std::vector<Id>& out) const;

    // The tasks due at `clock`, in the order they were started: those whose wake time has
    // come, armed before this frame.
    void take_due(const RoutineClock& clock, std::vector<Id>& out);

    bool empty() const { return live_ == 0; }
    std::size_t size() const { return live_; }
    // Every live task, for the world's end.
    template <class F>
    void each(F&& f) {
        for (Slot& s : slots_)
            if (s.used) f(s.task);
    }
    void clear();

private:
    // What a frame reads of a due task first, the owner's list last.
    struct Slot {
        std::uint32_t generation = 1;
        std::uint32_t arm = 0;  // which entry, of the heap or the list, is this task's own
        bool used = false;
        Task task;
        std::uint32_t prev = kNone, next = kNone;  // the owner's list
    };
    struct Entry {
        double wake_time;
        std::uint64_t seq;
        std::uint32_t slot, generation, arm;
    };
    static constexpr std::uint32_t kNone = 0xffffffffu;
    static std::uint32_t slot_of(Id id) { return static_cast<std::uint32_t>(id & 0xffffffffu) - 1; }
    Id id_of(std::uint32_t slot) const {
        return (static_cast<Id>(slots_[slot].generation) << 32) | (static_cast<Id>(slot) + 1);
    }
    void push(std::uint32_t slot);
    void push_heap(std::uint32_t slot);
    void link(std::uint32_t slot);
    void unlink(std::uint32_t slot);

    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
    std::vector<Entry> heap_;  // a min-heap by wake time, then start order
    std::vector<Entry> later_;  // due by time, but armed in the frame being run
    std::vector<Entry> due_;
    // One waiting for its frame only: its slot and which arming of the slot it is (a slot's
    // armings are counted through all its tasks, so an old one never matches a new task).
    struct Soon {
        std::uint32_t slot, arm;
    };
    std::vector<Soon> next_;    // due by time when armed: waiting for their frame
    std::vector<Soon> taking_;  // next_ being sorted out
    std::vector<Id> listed_;    // the list's due ones, while the heap's are merged in
    double now_ = -1e300;       // the clock's time at the last take_due
    using Heads = std::unordered_map<const Behaviour*, std::uint32_t>;
    Heads heads_;  // an owner's newest task
    std::vector<Heads::node_type> spare_heads_;  // nodes of owners gone, for the next ones
    std::size_t live_ = 0;
};

}  // namespace ek
