/*
 * Fires a self-correcting SDL timer that wakes the threads of the tick library: each firing moves
 * a target time on by one period, sets the wake events and returns the wait until the next firing.
 * The pacing state belongs to SDL's timer thread. The game's clock, sleep and thread creation are
 * thin layers over SDL and the thread library.
 */
#include "ticktimer.h"
#include "ticktimer_internal.h"

#include "core/core.h"
#include "startup.h"

std::atomic<SDL_TimerID> Platform_gTickTimer = 0;

namespace {

constexpr uint32_t kUnpacedPeriod = 0xA0000;
constexpr int32_t kLongestCatchUp = 1000;

// Touched only on SDL's timer thread.
TickPacing gPacing;

}  // namespace

uint32_t paceTick(TickPacing &pacing, uint32_t period, uint32_t now) {
    if (period == kUnpacedPeriod)
        return 1;
    // The low 16 bits carry over: a period of 0x18000 (1.5 ms) moves the target by 1 ms, then by
    // 2.
    uint32_t sum = pacing.fraction + period;
    pacing.target += sum >> 16;
    pacing.fraction = static_cast<uint16_t>(sum);
    // The signed difference stays right when the 32-bit clock wraps.
    int32_t ahead = static_cast<int32_t>(pacing.target - 1 - now);
    if (ahead > 0)
        return static_cast<uint32_t>(ahead);
    if (ahead < -kLongestCatchUp)
        pacing.target = now + 1;
    return 1;
}

uint32_t tickTimerFire(TickPacing &pacing, uint32_t now) {
    uint32_t interval = paceTick(pacing, Timer_gPeriod, now);
    if (EventHandle event = Timer_gBackgroundEvent)
        osSetEvent(event);
    // The event is held back while the callback table is being changed.
    if (EventHandle event = Timer_gWakeEvent; event && Timer_gCallbacksBusy == 0)
        osSetEvent(event);
    if (EventHandle event = Worker_gWakeEvent)
        osSetEvent(event);
    return interval;
}

Uint32 tickTimerCallback(Uint32, void *) { return tickTimerFire(gPacing, SDL_GetTicks()); }

void startTickTimer() { Platform_gTickTimer = SDL_AddTimer(1, tickTimerCallback, nullptr); }

void stopTickTimer() { SDL_RemoveTimer(Platform_gTickTimer); }

uint32_t platformGetTicks() { return SDL_GetTicks(); }

// A sleep is one of the points where a terminated thread ends.
void platformDelay(uint32_t ms) { osSleep(ms); }

OsWaitHandle platformCreateThread(void *, uint32_t stackSize, OsThreadStart start, void *parameter, uint32_t flags,
                                  uint32_t *threadId) {
    OsWaitHandle thread = osCreateThread(stackSize, start, parameter, flags, threadId);
    if (thread != 0 && Config_gUseOnlyOneCPU)
        osSetThreadAffinityMask(thread, 1);
    return thread;
}
