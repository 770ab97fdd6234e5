// The periodic SDL timer that drives the game's tick timer library, the
// game's millisecond clock, and thread creation.
#pragma once

#include <atomic>
#include <cstdint>

#include <SDL.h>

#include "osthread.h"

// The SDL timer id of the last started tick timer; started on the main
// thread, stopped on whichever thread stops the timer library.
extern std::atomic<SDL_TimerID> Platform_gTickTimer;

// When the next firing is due: a whole-millisecond target on SDL's clock and
// a 16-bit fraction of a millisecond. Neither is reset by a stop or start.
struct TickPacing {
    uint32_t target = 0;
    uint16_t fraction = 0;
};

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
