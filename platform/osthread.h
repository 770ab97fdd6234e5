// The operating system's thread calls as the game's thread library expects
// them, built on POSIX threads: threads that may start suspended, with seven
// priority values (applied as nice values, best effort), processor masks,
// re-entrant critical sections, events (auto- or manual-reset) and waits on
// one or several objects with a time-out.
//
// Events and threads are waitable objects reached through handles. A handle
// carries a generation, so a call on a handle that was closed fails (returns
// 0 or OsWaitFailed) instead of touching freed memory. A thread becomes
// signalled when it ends.
#pragma once

#include <cstdint>
#include <pthread.h>

using OsWaitHandle = uint64_t;  // 0 is no object

constexpr uint32_t OsInfinite = 0xFFFFFFFF;
// osWaitForObjects' results besides the index of the object that ended the wait.
constexpr uint32_t OsWaitTimeout = 0xFFFFFFFE;
constexpr uint32_t OsWaitFailed = 0xFFFFFFFF;
constexpr uint32_t OsMaxWaitObjects = 64;

// Creation flag of osCreateThread: the thread waits for osResumeThread.
constexpr uint32_t OsCreateSuspended = 0x4;
// Exit code reported while a thread still runs.
constexpr uint32_t OsStillActive = 0x103;

// The seven thread priorities.
constexpr int32_t OsPriorityIdle = -15;
constexpr int32_t OsPriorityLowest = -2;
constexpr int32_t OsPriorityBelowNormal = -1;
constexpr int32_t OsPriorityNormal = 0;
constexpr int32_t OsPriorityAboveNormal = 1;
constexpr int32_t OsPriorityHighest = 2;
constexpr int32_t OsPriorityTimeCritical = 15;

// Events.
OsWaitHandle osCreateEvent(bool manualReset, bool initiallySet);
int32_t osSetEvent(OsWaitHandle event);  // 1, or 0 for a bad handle
int32_t osResetEvent(OsWaitHandle event);
// Closes an event or a thread handle (the thread itself runs on); 1 or 0.
int32_t osCloseObject(OsWaitHandle object);

// Waits until one of the n objects is signalled (index 0..n-1, the lowest
// signalled one; an auto-reset event is cleared by the wait that takes it),
// OsWaitTimeout, or OsWaitFailed for a bad handle or count. A time-out of 0
// only polls.
uint32_t osWaitForObjects(uint32_t n, const OsWaitHandle *objects, uint32_t timeoutMs);
uint32_t osWaitForObject(OsWaitHandle object, uint32_t timeoutMs);

// Threads.
using OsThreadStart = uint32_t (*)(void *parameter);
// Starts start(parameter) on a new thread (stack size 0: the default); the
// thread id goes to *threadId when it is not null. 0 on failure.
OsWaitHandle osCreateThread(uint32_t stackSize, OsThreadStart start, void *parameter, uint32_t flags,
                            uint32_t *threadId);
// The suspend count before the call (a thread runs at 0), or -1.
int32_t osResumeThread(OsWaitHandle thread);
// 1 for one of the seven priority values on a valid handle, else 0. The
// priority is kept and applied as the thread's nice value where the system
// allows it (raising usually needs a privilege).
int32_t osSetThreadPriority(OsWaitHandle thread, int32_t priority);
int32_t osGetThreadPriority(OsWaitHandle thread);
// The previous processor mask, or 0 on failure.
uint64_t osSetThreadAffinityMask(OsWaitHandle thread, uint64_t mask);
uint32_t osGetCurrentThreadId();
uint32_t osGetThreadId(OsWaitHandle thread);
// A new handle to the calling thread (also to a thread not made here, such as
// the process's first thread); close it when done.
OsWaitHandle osOpenCurrentThread();
// Asks the thread to end with the code. It ends only inside a wait
// (osWaitForObjects, a poll included) or a sleep (osSleep): at
// once when it is in one, else when it next enters one; everything else it
// does (reads, writes, prints) runs to its end first. The thread unwinds out
// of the wait, so the functions between it and the thread's start must not
// be noexcept; every critical section it still holds is left on the way out.
// The calling thread ends at once. 1 or 0.
int32_t osTerminateThread(OsWaitHandle thread, uint32_t exitCode);
// Ends the calling thread, leaving the critical sections it holds.
[[noreturn]] void osExitThread(uint32_t exitCode);
// Sleeps ms milliseconds (0 only yields); a point where a terminate request
// takes effect.
void osSleep(uint32_t ms);
// 1 with the exit code (OsStillActive while it runs), or 0 for a bad handle.
int32_t osGetExitCodeThread(OsWaitHandle thread, uint32_t *exitCode);

// Critical sections: re-entrant for the thread that holds one. Each thread
// keeps a note of the sections it holds (up to 32 at a time), so that ending
// it leaves them.
struct OsCriticalSection {
    pthread_mutex_t mutex;
};
void osInitializeCriticalSection(OsCriticalSection *section);
void osDeleteCriticalSection(OsCriticalSection *section);
void osEnterCriticalSection(OsCriticalSection *section);
bool osTryEnterCriticalSection(OsCriticalSection *section);
void osLeaveCriticalSection(OsCriticalSection *section);
