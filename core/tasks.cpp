#include "tasks.h"

#include "timer.h"

namespace {

struct TaskTable {
    TimerTask slots[TIMER_TASK_SLOTS]{};
    std::atomic<int32_t> adding{0};      // addtask calls in progress
    std::atomic<uint32_t> lastPoll{0};   // Timer_gPollTicks seen by the last poll
};

TaskTable &table() {
    static TaskTable t;
    return t;
}

TimerTask *chooseSlot(TaskTable &t, TaskFunction fn, int32_t skipFree) {
    TimerTask *chosen = nullptr;
    for (TimerTask &slot : t.slots)
        if (slot.fn == fn)
            chosen = &slot;
    if (chosen != nullptr)
        return chosen;
    // Concurrent additions skip the free slots the earlier ones will take.
    for (TimerTask &slot : t.slots)
        if (slot.fn == nullptr && skipFree-- == 0)
            return &slot;
    return nullptr;
}

} // namespace

void addtask(TaskFunction fn, int32_t period, int32_t delay) {
    TaskTable &t = table();
    int32_t earlier = t.adding++;
    if (TimerTask *slot = chooseSlot(t, fn, earlier)) {
        slot->period = period;
        slot->due = Timer_gPollTicks + static_cast<uint32_t>(delay);
        slot->running = false;
        slot->fn = fn;  // last: a poller sees the slot whole
    }
    --t.adding;
}

void removetask(TaskFunction fn) {
    for (TimerTask &slot : table().slots) {
        if (slot.fn == fn) {
            slot.fn = nullptr;
            return;
        }
    }
}

int32_t polltasks(int32_t arg) {
    TaskTable &t = table();
    uint32_t now = Timer_gPollTicks;
    if (t.lastPoll.exchange(now) == now)
        return 0;
    int32_t result = 0;
    for (TimerTask &slot : t.slots) {
        TaskFunction fn = slot.fn;
        if (fn == nullptr)
            continue;
        uint32_t due = slot.due;
        if (static_cast<int32_t>(due - Timer_gPollTicks) > 0)
            continue;
        bool idle = false;
        if (!slot.running.compare_exchange_strong(idle, true))
            continue;
        result |= fn(arg, static_cast<int32_t>(Timer_gPollTicks - due));
        slot.due = Timer_gPollTicks + static_cast<uint32_t>(slot.period.load());
        slot.running = false;
    }
    return result;
}

const TimerTask &timertask(int32_t slot) { return table().slots[slot]; }
