/*
 * Exercises the polled task table: when a task falls due, what polltasks returns, how slots are
 * given out, and what happens when polls nest or run on several threads. Apart from the last test,
 * which only adds tasks, each test registers functions with addtask, moves Timer_gPollTicks
 * forward by hand and then polls. The tasks report through global atomics that outlive a test, so
 * the counts are cleared before the tasks are added.
 */
#include "core/core.h"
#include "core/tasks_internal.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// Polled tasks are driven by Timer_gPollTicks alone; with no timer running
// the tests advance it themselves.
class TasksTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Timer_gWakeEvent, 0u) << "no timer may run";
        tick();
        polltasks(0);  // the next poll sees only the ticks a test makes
    }
    // The task table outlives the fixture, so a task left behind would be run by the polls of the
    // next test. Removal goes by function pointer, hence the look at each occupied slot.
    void TearDown() override {
        for (int32_t slot = 0; slot < TIMER_TASK_SLOTS; ++slot)
            if (TaskFunction fn = timertask(slot).fn)
                removetask(fn);
    }
    static void tick(uint32_t n = 1) { Timer_gPollTicks += n; }
};

struct Calls {
    std::atomic<int> count{0};
    std::atomic<int> lastLate{-1};
};
Calls gCalls[17];

// Each N gives a function with an address of its own, which is what addtask and removetask tell
// tasks apart by. The returned bit shows in the result of polltasks which tasks ran: 3 means tasks
// 0 and 1.
template <int N>
int32_t recordingTask(int32_t, int32_t late) {
    ++gCalls[N].count;
    gCalls[N].lastLate = late;
    return 1 << N;
}

void resetCalls() {
    for (Calls &c : gCalls) {
        c.count = 0;
        c.lastLate = -1;
    }
}

TEST_F(TasksTest, DueAtOnceThenEveryPeriodAtMostOncePerTick) {
    resetCalls();
    addtask(recordingTask<0>, 3, 0);
    addtask(recordingTask<1>, 1, 2);

    EXPECT_EQ(polltasks(0), 0) << "no tick since the last poll";
    tick();
    EXPECT_EQ(polltasks(0), 1);  // task 0 is due at once; task 1 not yet
    EXPECT_EQ(gCalls[0].lastLate, 1);  // due one tick ago
    EXPECT_EQ(polltasks(0), 0);  // same tick: nothing runs again
    tick();
    EXPECT_EQ(polltasks(0), 2);  // task 1 is due after its delay
    EXPECT_EQ(gCalls[1].lastLate, 0);
    tick(2);  // a missed period is not made up: one call, reported late
    // The next due tick counts from the tick of the last run, not from the missed due tick. With T
    // as the tick of the additions, task 0 ran at T+1 and is due at T+4, which is now, so it is 0
    // late. Task 1 ran at T+2, was due at T+3 and is 1 late.
    EXPECT_EQ(polltasks(0), 3);
    EXPECT_EQ(gCalls[0].count, 2);
    EXPECT_EQ(gCalls[0].lastLate, 0);
    EXPECT_EQ(gCalls[1].lastLate, 1);
    tick();
    EXPECT_EQ(polltasks(0), 2);
    EXPECT_EQ(gCalls[0].count, 2);
    EXPECT_EQ(gCalls[1].count, 3);

    removetask(recordingTask<1>);
    tick(3);
    EXPECT_EQ(polltasks(0), 1);
    EXPECT_EQ(gCalls[1].count, 3);
}

TEST_F(TasksTest, SixteenSlotsAndATaskAddedAgainKeepsItsSlot) {
    resetCalls();
    const TaskFunction tasks[17] = {recordingTask<0>,  recordingTask<1>,  recordingTask<2>,  recordingTask<3>,
                                    recordingTask<4>,  recordingTask<5>,  recordingTask<6>,  recordingTask<7>,
                                    recordingTask<8>,  recordingTask<9>,  recordingTask<10>, recordingTask<11>,
                                    recordingTask<12>, recordingTask<13>, recordingTask<14>, recordingTask<15>,
                                    recordingTask<16>};
    // The seventeenth addition finds every slot taken and is dropped, so tasks[16] must not show
    // up in the table or be called.
    for (TaskFunction fn : tasks)
        addtask(fn, 1, 0);
    for (int32_t slot = 0; slot < TIMER_TASK_SLOTS; ++slot)
        EXPECT_EQ(timertask(slot).fn, tasks[slot]);

    // Adding a known function rewrites its period and due tick in place. Due four ticks from now,
    // it sits out the poll one tick later, and bit 3 is missing from the expected mask 0xFFF7.
    addtask(tasks[3], 5, 4);
    EXPECT_EQ(timertask(3).fn, tasks[3]);
    EXPECT_EQ(timertask(3).period, 5);
    EXPECT_EQ(timertask(3).due, Timer_gPollTicks + 4);

    tick();
    EXPECT_EQ(polltasks(0), 0xFFFF & ~(1 << 3));
    EXPECT_EQ(gCalls[16].count, 0);

    // A freed slot is taken by the next addition.
    removetask(tasks[7]);
    EXPECT_EQ(timertask(7).fn, nullptr);
    // Slot 7 is the only free one, so the task refused before must land there.
    addtask(tasks[16], 1, 0);
    EXPECT_EQ(timertask(7).fn, tasks[16]);
}

std::atomic<int> gNestedCalls{0};
std::atomic<int> gInnerResult{-1};
int32_t pollingTask(int32_t, int32_t) {
    ++gNestedCalls;
    // A new tick inside the task: the inner poll runs the other tasks but
    // not this one.
    Timer_gPollTicks += 1;
    gInnerResult = polltasks(0);
    return 0x100;
}

TEST_F(TasksTest, ATaskThatPollsIsNotReEntered) {
    resetCalls();
    gNestedCalls = 0;
    addtask(pollingTask, 1, 0);
    addtask(recordingTask<0>, 1, 0);
    tick();
    // pollingTask has the first slot and runs before recordingTask<0>. Its inner poll runs that
    // task and returns 1. The outer poll then finds the task already served for this tick, so its
    // own result holds only 0x100.
    EXPECT_EQ(polltasks(0), 0x100);
    EXPECT_EQ(gNestedCalls, 1);
    EXPECT_EQ(gInnerResult, 1);
    EXPECT_EQ(gCalls[0].count, 1);
    EXPECT_FALSE(timertask(0).running);
}

std::atomic<int> gInside{0};
std::atomic<int> gOverlaps{0};
std::atomic<int> gRuns{0};
int32_t watchedTask(int32_t, int32_t) {
    // fetch_add returns the value before the addition, so anything but 0 means another thread is
    // inside the task at this moment.
    if (gInside.fetch_add(1) != 0)
        ++gOverlaps;
    ++gRuns;
    // Giving up the processor while inside widens the window in which a second poller could enter.
    std::this_thread::yield();
    --gInside;
    return 0;
}

TEST_F(TasksTest, PollersOnSeveralThreadsRunATaskOncePerTickAndNeverTogether) {
    gInside = 0;
    gOverlaps = 0;
    gRuns = 0;
    addtask(watchedTask, 1, 0);
    constexpr int kTicks = 2000;
    std::atomic<bool> stop{false};
    std::atomic<int> polling{0};
    std::vector<std::thread> pollers;
    for (int i = 0; i < 4; ++i)
        pollers.emplace_back([&] {
            ++polling;
            while (!stop)
                polltasks(0);
        });
    // Ticks start only when all four pollers are up, so that they compete for them from the
    // beginning.
    while (polling < 4)
        std::this_thread::yield();
    for (int i = 0; i < kTicks; ++i) {
        tick();
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    stop = true;
    for (std::thread &t : pollers)
        t.join();
    EXPECT_EQ(gOverlaps, 0);
    EXPECT_GT(gRuns, 0);
    // Ticks may pass between two polls and are not made up, so fewer runs than ticks are fine.
    // More would mean that two pollers served the same tick.
    EXPECT_LE(gRuns, kTicks);
}

std::atomic<int> gAdded{0};
template <int N>
int32_t plainTask(int32_t, int32_t) {
    return 0;
}

TEST_F(TasksTest, ConcurrentAdditionsTakeDifferentSlots) {
    const TaskFunction tasks[8] = {plainTask<0>, plainTask<1>, plainTask<2>, plainTask<3>,
                                   plainTask<4>, plainTask<5>, plainTask<6>, plainTask<7>};
    std::vector<std::thread> adders;
    std::atomic<bool> go{false};
    for (TaskFunction fn : tasks)
        adders.emplace_back([&, fn] {
            // The threads are held here until all of them have been started, so that their calls
            // to addtask come as close together as possible.
            while (!go)
                std::this_thread::yield();
            addtask(fn, 1, 0);
        });
    go = true;
    for (std::thread &t : adders)
        t.join();
    int found = 0;
    // Every slot is compared with every function. Two threads taking the same slot would lose a
    // task and bring the count below 8.
    for (TaskFunction fn : tasks)
        for (int32_t slot = 0; slot < TIMER_TASK_SLOTS; ++slot)
            found += timertask(slot).fn == fn;
    EXPECT_EQ(found, 8);
}

}  // namespace
