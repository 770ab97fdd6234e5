#include "tasks.h"
#include "tasks_internal.h"

#include "timer.h"

namespace {

struct TaskTable {
    TimerTask slots[TIMER_TASK_SLOTS]{};
    std::atomic<uint32_t> lastPoll{0};  // Timer_gPollTicks seen by the last poll
};

TaskTable &table() {
    static TaskTable t;
    return t;
}

// Holds a free slot for an addition while it fills the slot in; never called.
int32_t reservedSlot(int32_t, int32_t) { return 0; }

// The last slot already holding fn, else a free slot claimed in one atomic
// step, so that additions on several threads at once take different slots.
TimerTask *claimSlot(TaskTable &t, TaskFunction fn) {
    TimerTask *held = nullptr;
    for (TimerTask &slot : t.slots)
        if (slot.fn == fn)
            held = &slot;
    if (held != nullptr && held->fn.compare_exchange_strong(fn, reservedSlot))
        return held;
    for (TimerTask &slot : t.slots) {
        TaskFunction none = nullptr;
        if (slot.fn.compare_exchange_strong(none, reservedSlot))
            return &slot;
    }
    return nullptr;
}

}  // namespace

void addtask(TaskFunction fn, int32_t period, int32_t delay) {
    if (fn == nullptr)
        return;
    if (TimerTask *slot = claimSlot(table(), fn)) {
        slot->period = period;
        slot->due = Timer_gPollTicks + static_cast<uint32_t>(delay);
        // The running flag is left to the poller: a slot whose call is
        // still in progress must not be entered again.
        slot->fn = fn;  // last: a poller sees the slot whole
    }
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
        if (slot.fn == nullptr)
            continue;
        // The running flag first, then the due check: a poller that checked
        // before another ran the task must not run it again in the same tick.
        bool idle = false;
        if (!slot.running.compare_exchange_strong(idle, true))
            continue;
        TaskFunction fn = slot.fn;
        uint32_t due = slot.due;
        if (fn == nullptr || fn == reservedSlot || static_cast<int32_t>(due - Timer_gPollTicks) > 0) {
            slot.running = false;
            continue;
        }
        result |= fn(arg, static_cast<int32_t>(Timer_gPollTicks - due));
        slot.due = Timer_gPollTicks + static_cast<uint32_t>(slot.period.load());
        slot.running = false;
    }
    return result;
}

const TimerTask &timertask(int32_t slot) { return table().slots[slot]; }
