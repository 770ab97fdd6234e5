#include "timer.h"
#include "timer_internal.h"

#include <mutex>

#include "debug.h"
#include "packedslots.h"
#include "platform/platform.h"
#include "tasks.h"

std::atomic<int32_t> Timer_gRate{100};
std::atomic<uint32_t> Timer_gTicks{0};
std::atomic<uint32_t> Timer_gPollTicks{0};
std::atomic<uint32_t> Timer_gPeriod{65536000 / 100};
std::atomic<EventHandle> Timer_gWakeEvent{0};
std::atomic<EventHandle> Timer_gBackgroundEvent{0};
std::atomic<int32_t> Timer_gCallbacksBusy{0};

namespace {

constexpr int32_t kTimerLevel = 2;
constexpr int32_t kDefaultRate = 100;
constexpr int32_t kHighestRate = 10000;
constexpr uint32_t kOneMs = 65536;

struct TimerState {
    ThreadRecord thread{};
    std::atomic<uint32_t> threadId{0};
    OsWaitHandle staleHandle = 0;  // of a thread that stopped itself
    std::atomic<int32_t> running{0};  // the rate while the timer runs
    std::atomic<bool> tickTimerStarted{false};
    std::atomic<TimerCallback> callbacks[TIMER_CALLBACK_SLOTS]{};
    std::atomic<bool> dispatching{false};  // the timer thread is calling callbacks
    std::mutex editing;  // one table change at a time
    std::atomic<uint32_t> deadline{0};
    std::atomic<uint32_t> lastElapsed{0};
    std::once_flag exitRegistration;
};

TimerState &state() {
    static TimerState s;
    return s;
}

bool onTimerThread() {
    uint32_t id = state().threadId;
    return id != 0 && id == osGetCurrentThreadId();
}

// A table change never overlaps a tick's calls: while Timer_gCallbacksBusy
// is raised the timer thread does not start calling, and the change waits
// for calls in progress (except on the timer thread, inside a callback).
template <typename Change>
void changeCallbacks(Change change) {
    TimerState &s = state();
    ++Timer_gCallbacksBusy;
    if (!onTimerThread())
        while (s.dispatching)
            platformDelay(0);
    {
        std::lock_guard<std::mutex> lock(s.editing);
        change(s.callbacks);
    }
    --Timer_gCallbacksBusy;
}

void runTickCallbacks() {
    TimerState &s = state();
    s.dispatching = true;
    while (Timer_gCallbacksBusy != 0) {
        s.dispatching = false;
        platformDelay(0);
        s.dispatching = true;
    }
    callPackedSlots(s.callbacks);
    s.dispatching = false;
}

void timerThread() {
    // Known before any callback runs: a callback may stop the timer.
    state().threadId = osGetCurrentThreadId();
    EventHandle wake = eventcreate();
    Timer_gWakeEvent = wake;
    for (;;) {
        eventwait(wake);
        if (state().running == 0)
            break;
        ++Timer_gTicks;
        ++Timer_gPollTicks;
        runTickCallbacks();
    }
    // A timer started again meanwhile (after a stop on this thread) keeps
    // its own event and rate.
    EventHandle expected = wake;
    Timer_gWakeEvent.compare_exchange_strong(expected, 0);
    eventclose(wake);
    if (state().running == 0)
        Timer_gRate = 0;
}

}  // namespace

void starttimer(int32_t rate) {
    TimerState &s = state();
    if (s.running != 0)
        stoptimer();
    if (rate < 1 || rate > kHighestRate)
        rate = kDefaultRate;
    Timer_gPeriod = 65536000u / static_cast<uint32_t>(rate);
    Timer_gTicks = 0;
    // The system's timer resolution is 1 ms; a shorter period cannot be kept.
    if (Timer_gPeriod < kOneMs) {
        Timer_gRate = 0;
        return;
    }
    if (s.staleHandle != 0) {
        osCloseObject(s.staleHandle);
        s.staleHandle = 0;
    }
    if (!threadcreate(timerThread, 0, kTimerLevel, &s.thread)) {
        Timer_gRate = 0;
        return;
    }
    s.threadId = s.thread.threadid;
    std::call_once(s.exitRegistration, [] { registerExitCallback(stoptimer); });
    Timer_gRate = rate;
    s.running = rate;
    if (!s.tickTimerStarted.exchange(true))
        startTickTimer();

    uint32_t start = platformGetTicks();
    uint32_t tenPeriods = 10000u / static_cast<uint32_t>(rate);
    while (Timer_gTicks == 0 && platformGetTicks() - start < tenPeriods)
        platformDelay(1);
    if (Timer_gTicks == 0)
        stoptimer();
    if (s.running != 0)
        Debug_gAbortHook = cleartimercallbacks;
}

void stoptimer() {
    TimerState &s = state();
    if (s.running != 0) {
        Timer_gRate = 0;
        s.running = 0;
        if (s.tickTimerStarted.exchange(false))
            stopTickTimer();
        if (onTimerThread()) {
            // A fatal error in a tick callback: the thread cannot wait for itself.
            eventset(Timer_gWakeEvent);
            s.staleHandle = s.thread.handle;
        } else {
            threadwaitend(s.thread.handle, Timer_gWakeEvent);
            osCloseObject(s.thread.handle);
            s.threadId = 0;
        }
    }
    // Whatever state a change of the callback table was left in, ticks count
    // again once the timer runs.
    Timer_gCallbacksBusy = 0;
    Debug_gAbortHook = nullptr;
}

void addtimercallback(TimerCallback fn) {
    changeCallbacks([fn](auto &slots) { addPackedSlot(slots, fn); });
}

void removetimercallback(TimerCallback fn) {
    changeCallbacks([fn](auto &slots) { removePackedSlot(slots, fn); });
}

void cleartimercallbacks() {
    // Also the fatal-error hook: it must not wait for anything.
    for (auto &slot : state().callbacks)
        slot = nullptr;
}

TimerCallback timercallback(int32_t slot) {
    if (slot < 0 || slot >= TIMER_CALLBACK_SLOTS)
        return nullptr;
    return state().callbacks[slot];
}

uint32_t elapsedticks() {
    uint32_t now = Timer_gTicks;
    return now - state().lastElapsed.exchange(now);
}

uint32_t setdeadline(int32_t n) {
    uint32_t deadline = Timer_gTicks + static_cast<uint32_t>(n);
    state().deadline = deadline;
    return deadline;
}

int32_t deadlinepassed() { return Timer_gTicks >= state().deadline ? 1 : 0; }

int32_t waitdeadline() {
    uint32_t deadline = state().deadline;
    int32_t past;
    while ((past = static_cast<int32_t>(Timer_gTicks - deadline)) < 0)
        __builtin_ia32_pause();
    return past;
}

int32_t waitticks(int32_t n) {
    uint32_t target = Timer_gTicks + static_cast<uint32_t>(n);
    int32_t past;
    while ((past = static_cast<int32_t>(Timer_gTicks - target)) < 0)
        polltasks(0);
    return past;
}

int32_t waitpoll(int32_t n) {
    uint32_t target = Timer_gTicks + static_cast<uint32_t>(n);
    while (static_cast<int32_t>(Timer_gTicks - target) < 0)
        if (int32_t result = polltasks(0))
            return result;
    return 0;
}

uint32_t gettickms() { return platformGetTicks(); }

int32_t returnzero() { return 0; }
