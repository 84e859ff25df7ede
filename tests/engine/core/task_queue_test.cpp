// The queue under the routines and delayed calls: due tasks only, in start order; ids that
// go stale with their task; an owner's tasks found without a walk.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/task_queue.h"

namespace ek::test {
namespace {

Task waiting(std::uint64_t seq, double wake, std::uint64_t frame = 1, Behaviour* owner = nullptr) {
    Task t;
    t.kind = Task::Kind::call;
    t.seq = seq;
    t.wake_time = wake;
    t.wake_frame = frame;
    t.owner = owner;
    return t;
}

TEST(TaskQueue, TakesTheDueTasksOnlyInTheOrderTheyWereStarted) {
    TaskQueue q;
    // Started in this order, waking in another.
    const TaskQueue::Id a = q.add(waiting(1, 3.0));
    const TaskQueue::Id b = q.add(waiting(2, 1.0));
    const TaskQueue::Id c = q.add(waiting(3, 2.0));
    const TaskQueue::Id d = q.add(waiting(4, 1.0, 5));  // armed in frame 4: not before frame 5
    std::vector<TaskQueue::Id> due;
    q.take_due({0.5, 1}, due);
    EXPECT_TRUE(due.empty());
    q.take_due({2.0, 4}, due);
    EXPECT_EQ(due, (std::vector<TaskQueue::Id>{b, c}));  // d's frame has not come; a's time not
    q.take_due({2.0, 5}, due);
    EXPECT_EQ(due, (std::vector<TaskQueue::Id>{d}));  // b and c left the heap when taken
    q.take_due({10.0, 6}, due);
    EXPECT_EQ(due, (std::vector<TaskQueue::Id>{a}));
    EXPECT_EQ(q.size(), 4u);  // taking is not ending: the world kills and releases
}

TEST(TaskQueue, ARearmedTaskWakesOnceAtItsNewTimeAndAReleasedIdGoesStale) {
    TaskQueue q;
    const TaskQueue::Id a = q.add(waiting(1, 1.0));
    q.at(a).wake_time = 5.0;
    q.rearm(a);  // its first entry goes stale
    std::vector<TaskQueue::Id> due;
    q.take_due({2.0, 2}, due);
    EXPECT_TRUE(due.empty());
    q.take_due({5.0, 3}, due);
    EXPECT_EQ(due, (std::vector<TaskQueue::Id>{a}));
    q.at(a).dead = true;
    q.release_if_done(a);
    EXPECT_EQ(q.find(a), nullptr);
    EXPECT_TRUE(q.empty());
    // The slot comes back with another id: the old one finds nothing.
    const TaskQueue::Id b = q.add(waiting(2, 1.0));
    EXPECT_NE(a, b);
    EXPECT_EQ(q.find(a), nullptr);
    EXPECT_NE(q.find(b), nullptr);
}

// A task whose time has come when it is armed (a routine waiting a frame) waits for its
// frame only, outside the heap; it still runs in start order among the heap's.
TEST(TaskQueue, TasksWaitingForTheirFrameOnlyKeepTheStartOrder) {
    TaskQueue q;
    std::vector<TaskQueue::Id> due;
    q.take_due({1.0, 1}, due);  // the clock has reached 1 s
    const TaskQueue::Id a = q.add(waiting(1, 1.0, 2));
    const TaskQueue::Id b = q.add(waiting(2, 1.5, 2));  // in the heap: its time is to come
    const TaskQueue::Id c = q.add(waiting(3, 0.5, 3));  // not before frame 3
    const TaskQueue::Id d = q.add(waiting(4, 1.0, 2));
    q.take_due({2.0, 2}, due);
    EXPECT_EQ(due, (std::vector<TaskQueue::Id>{a, b, d}));
    // Armed again in the other order, and one stopped meanwhile.
    q.at(d).wake_frame = 3;
    q.rearm(d);
    q.at(a).wake_frame = 3;
    q.rearm(a);
    q.at(b).dead = true;
    q.take_due({2.0, 3}, due);
    EXPECT_EQ(due, (std::vector<TaskQueue::Id>{a, c, d}));
    q.take_due({9.0, 9}, due);
    EXPECT_TRUE(due.empty());
}

TEST(TaskQueue, AnOwnersTasksAreItsOwnOldestFirst) {
    struct Owner : Behaviour {};
    Owner x, y;
    TaskQueue q;
    const TaskQueue::Id x1 = q.add(waiting(1, 1.0, 1, &x));
    const TaskQueue::Id y1 = q.add(waiting(2, 1.0, 1, &y));
    const TaskQueue::Id x2 = q.add(waiting(3, 1.0, 1, &x));
    const TaskQueue::Id x3 = q.add(waiting(4, 1.0, 1, &x));
    std::vector<TaskQueue::Id> owned;
    q.owned_by(x, owned);
    EXPECT_EQ(owned, (std::vector<TaskQueue::Id>{x1, x2, x3}));
    q.at(x2).dead = true;
    q.release_if_done(x2);
    q.owned_by(x, owned);
    EXPECT_EQ(owned, (std::vector<TaskQueue::Id>{x1, x3}));
    q.owned_by(y, owned);
    EXPECT_EQ(owned, (std::vector<TaskQueue::Id>{y1}));
}

}  // namespace
}  // namespace ek::test
