// Polled tasks: sixteen slots of functions that run on whichever thread calls
// polltasks, each at most once per tick and never re-entered.
#pragma once

#include <atomic>
#include <cstdint>

// fn(arg, ticks late) returns a value that polltasks ORs into its result.
using TaskFunction = int32_t (*)(int32_t arg, int32_t late);

constexpr int32_t TIMER_TASK_SLOTS = 16;

struct TimerTask {
    std::atomic<TaskFunction> fn;  // 0: a free slot
    std::atomic<int32_t> period;  // in ticks
    std::atomic<uint32_t> due;  // next due value of Timer_gPollTicks
    std::atomic<bool> running;
};

// First due at Timer_gPollTicks + delay, then every period ticks. A function
// already in the table keeps its slot; with no free slot nothing is added.
void addtask(TaskFunction fn, int32_t period, int32_t delay);
// Frees the first slot holding fn.
void removetask(TaskFunction fn);
// Once per new value of Timer_gPollTicks (seen by any thread): runs every
// due task that is not already running; the OR of their results, 0 when no
// tick has passed since the previous call.
int32_t polltasks(int32_t arg);
