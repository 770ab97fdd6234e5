// The periodic SDL timer that drives the game's tick timer library, the
// game's millisecond clock, and thread creation.
#pragma once

#include <cstdint>

#include <SDL.h>

#include "osthread.h"

// The SDL timer id of the last started tick timer.
extern SDL_TimerID Platform_gTickTimer;

// When the next firing is due: a whole-millisecond target on SDL's clock and
// a 16-bit fraction of a millisecond. Neither is reset by a stop or start.
struct TickPacing {
    uint32_t target = 0;
    uint16_t fraction = 0;
};

// Advances the pacing by one period (16.16 milliseconds) at time now and
// returns the next interval: the time left to the target, 1 ms while at
// most a second behind (missed ticks are caught up one a millisecond), or
// 1 ms after giving up a longer backlog. The library's 100 Hz period
// (0xA0000) is not paced: 1 ms.
uint32_t paceTick(TickPacing &pacing, uint32_t period, uint32_t now);

// One firing of the tick timer at time now: paces it and sets the wake
// events of the timer library's threads that exist (the timer thread's only
// while the tick-callback table is not being changed). Returns the interval.
uint32_t tickTimerFire(TickPacing &pacing, uint32_t now);

void startTickTimer();
void stopTickTimer();
// The SDL timer callback; both arguments are ignored.
Uint32 tickTimerCallback(Uint32 interval, void *parameter);

// Milliseconds since SDL started its clock.
uint32_t platformGetTicks();
// Sleeps ms milliseconds; 0 only yields.
void platformDelay(uint32_t ms);

// Creates a thread (the security argument is unused) and, when the
// configuration asks to use one processor, pins it to the first.
OsWaitHandle platformCreateThread(void *security, uint32_t stackSize, OsThreadStart start, void *parameter,
                                  uint32_t flags, uint32_t *threadId);
