// Threads with seven priority levels, events and pooled critical sections.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/platform.h"

// A thread started by threadcreate; owned by the caller.
struct ThreadRecord {
    OsWaitHandle handle;
    int32_t stacksize;  // as asked, 0 for the default
    int32_t level;  // priority level -3..3
    int32_t reserved;  // always 0
    uint32_t threadid;
};

// Operations that take a thread accept a record, THREAD_MAIN for the main
// thread or THREAD_SELF for the calling thread.
inline ThreadRecord *const THREAD_MAIN = nullptr;
inline ThreadRecord *const THREAD_SELF = reinterpret_cast<ThreadRecord *>(intptr_t{-1});

using ThreadEntry = void (*)();

// Records the calling thread as the main thread and fills the critical-section
// pool; runs once, also on the first threadcreate, ismainthread or
// threadpriority.
void threadinit();
// Starts entry() on a new thread at the level; 1 with the record filled, or
// 0 with the record untouched.
int32_t threadcreate(ThreadEntry entry, int32_t stacksize, int32_t level, ThreadRecord *record);
// Ends the thread with exit code 0 and closes its handle.
void threadkill(ThreadRecord *thread);
// Sleeps ms milliseconds; 0 only yields.
void threadsleep(int32_t ms);
int32_t ismainthread(ThreadRecord *thread);
// The operating system's priority of a level (-3 idle .. 3 time critical;
// any other level is normal).
int32_t threadlevelpriority(int32_t level);
int32_t threadpriority(ThreadRecord *thread, int32_t level);

// Events: auto-reset, initially clear.
using EventHandle = OsWaitHandle;
EventHandle eventcreate();
void eventset(EventHandle event);
// 1 if it was signalled (which clears it), else 0; does not wait.
int32_t eventpoll(EventHandle event);
// The object, or 0 on failure; waits without time-out.
EventHandle eventwait(EventHandle object);
EventHandle eventwaitany(int32_t n, const EventHandle *objects);
void eventclose(EventHandle handle);
// The object whose wait succeeded, or 0 on time-out or failure.
EventHandle waitobjects(int32_t n, const EventHandle *objects, uint32_t timeout);

// Signals the event held in wake (when there is one) every millisecond until
// the thread has ended: for stopping a service thread that may still be
// making its event.
void threadwaitend(OsWaitHandle thread, const std::atomic<EventHandle> &wake);

// A critical section from the pool. A free record is linked through its
// first word and carries the free marker in its second.
struct CriticalRecord {
    CriticalRecord *nextfree;
    uint32_t marker;
    OsCriticalSection section;
};
constexpr uint32_t CRITICAL_FREE_MARKER = 0x46524545;
constexpr int32_t CRITICAL_POOL_REFILL = 32;

// 0 when the pool cannot be refilled.
CriticalRecord *createcritical();
// 1, or 0 for a null lock; re-entrant for the owning thread.
int32_t entercritical(CriticalRecord *cs);
void leavecritical(CriticalRecord *cs);
void deletecritical(CriticalRecord *cs);
