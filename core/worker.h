// The background thread, which runs one function once per tick, and the
// worker thread, which runs up to eight callbacks once per tick. Each thread
// exists only while it has work.
#pragma once

#include <atomic>

#include "thread.h"

// The worker thread's wake event; 0 while it does not run.
extern std::atomic<EventHandle> Worker_gWakeEvent;

using BackgroundTask = void (*)();
using WorkerCallback = void (*)();

constexpr int32_t WORKER_CALLBACK_SLOTS = 8;

// Sets the background function. The first function starts the thread and
// waits until it runs; 0 wakes it and waits until it has ended (unless the
// background thread itself asks).
void setbackgroundtask(BackgroundTask fn);
// Adds fn once (nothing when the 8 slots are full), starting the worker on
// first use.
void addworkercallback(WorkerCallback fn);
// Removes fn keeping the slots packed; stops the worker when none is left.
void removeworkercallback(WorkerCallback fn);
// Stops the worker; waits for its thread unless called on it. Runs at exit.
void stopworker();
