// The tick timer: a thread at level 2 that counts ticks at a chosen rate and
// calls up to eight tick callbacks on every tick, paced by the platform's
// tick timer; deadlines and waits counted in ticks.
//
// The counters, events and flags are shared between threads and so are
// atomics; reading one is a plain load.
#pragma once

#include <atomic>
#include <cstdint>

#include "thread.h"

// Ticks per second of the running timer, 0 while it is off; 100 at first.
extern std::atomic<int32_t> Timer_gRate;
// Set to 0 by every start, +1 per tick.
extern std::atomic<uint32_t> Timer_gTicks;
// +1 per tick, never reset: drives the polled tasks.
extern std::atomic<uint32_t> Timer_gPollTicks;
// The period in milliseconds as 16.16 fixed point: 65536000 / rate.
extern std::atomic<uint32_t> Timer_gPeriod;
// The timer thread's wake event; 0 while no timer thread runs.
extern std::atomic<EventHandle> Timer_gWakeEvent;
// The background thread's event; 0 while it does not run.
extern std::atomic<EventHandle> Timer_gBackgroundEvent;
// Non-zero while the tick-callback table is being changed: the platform's
// timer then does not wake the timer thread.
extern std::atomic<int32_t> Timer_gCallbacksBusy;

constexpr int32_t TIMER_CALLBACK_SLOTS = 8;
using TimerCallback = void (*)();

// Starts the timer at rate ticks per second (below 1 or above 10000: 100),
// stopping a running one first. A rate above 1000 leaves it off, as does a
// start that sees no tick within ten periods; Timer_gRate then reads 0.
void starttimer(int32_t rate);
// Stops the timer and waits until its thread has ended (not when called on
// the timer thread itself, from a tick callback).
void stoptimer();

// Tick callbacks run on the timer thread. A callback is in the table once;
// adding to a full table does nothing. Once removetimercallback returns, a
// removed callback is not called again (unless the timer thread removes it).
void addtimercallback(TimerCallback fn);
void removetimercallback(TimerCallback fn);
// Empties the table; the fatal-error reporter's hook while the timer runs.
void cleartimercallbacks();

// Ticks since the previous call.
uint32_t elapsedticks();
// deadline = Timer_gTicks + n; returns it.
uint32_t setdeadline(int32_t n);
// 1 once Timer_gTicks has reached the deadline (unsigned).
int32_t deadlinepassed();
// Busy-waits, polling nothing, until the deadline; the ticks past it.
int32_t waitdeadline();
// Waits n ticks running the polled tasks; the ticks past the target.
int32_t waitticks(int32_t n);
// Runs the polled tasks until n ticks have passed (0) or a task returns
// non-zero (its result).
int32_t waitpoll(int32_t n);

// Milliseconds of the platform's clock.
uint32_t gettickms();
// The harmless default for callback and hook slots.
int32_t returnzero();
