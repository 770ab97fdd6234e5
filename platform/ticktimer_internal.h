// Internals of the tick timer that its tests reach.
#pragma once

#include "ticktimer.h"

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
