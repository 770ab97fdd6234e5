/*
 * Wraps the platform's threads, events and critical sections in small records and handles. Thread
 * calls turn THREAD_MAIN, THREAD_SELF or a record into an OS handle, and the main thread's
 * identity is fixed once by whichever thread first gets threadinit to run. Critical sections come
 * from a free list behind a mutex, which grows a batch at a time and takes deleted records back
 * for reuse.
 */
#include "core/thread.h"

#include <cstring>
#include <mutex>

#include "memory.h"
#include "platform/platform.h"

namespace {

struct MainThread {
    uint32_t id = 0;
    OsWaitHandle handle = 0;  // a real handle, usable from any thread
};

MainThread &mainThread() {
    static MainThread main;
    return main;
}

// Built on first use, like the other function statics here, so a call during static initialisation
// finds it ready.
std::once_flag &threadInitOnce() {
    static std::once_flag once;
    return once;
}

struct CriticalPool {
    std::mutex mutex;
    CriticalRecord *free = nullptr;
};

CriticalPool &criticalPool() {
    static CriticalPool pool;
    return pool;
}

void pushFree(CriticalPool &pool, CriticalRecord *record) {
    record->nextfree = pool.free;
    record->marker = CRITICAL_FREE_MARKER;
    pool.free = record;
}

// Called with the pool's lock held; the records are never given back.
void refillPool(CriticalPool &pool) {
    auto *records = static_cast<CriticalRecord *>(pagecalloc(sizeof(CriticalRecord) * CRITICAL_POOL_REFILL));
    if (records == nullptr)
        return;
    // Pushed from last to first, so the list hands out records[0] first and the rest in address
    // order.
    for (int32_t i = CRITICAL_POOL_REFILL - 1; i >= 0; --i)
        pushFree(pool, &records[i]);
}

// The entry's address itself travels as the thread parameter, so there is no start block to
// allocate or free.
uint32_t threadTrampoline(void *parameter) {
    reinterpret_cast<ThreadEntry>(parameter)();
    return 0;
}

// The handle of the thread argument: the main thread's, the record's or,
// for THREAD_SELF, a fresh handle that *opened tells the caller to close.
OsWaitHandle threadHandle(ThreadRecord *thread, bool *opened) {
    *opened = false;
    if (thread == THREAD_MAIN)
        return mainThread().handle;
    if (thread == THREAD_SELF) {
        *opened = true;
        return osOpenCurrentThread();
    }
    return thread->handle;
}

}  // namespace

void threadinit() {
    std::call_once(threadInitOnce(), [] {
        mainThread().id = osGetCurrentThreadId();
        mainThread().handle = osOpenCurrentThread();
        CriticalPool &pool = criticalPool();
        std::lock_guard<std::mutex> lock(pool.mutex);
        // An earlier createcritical may already have filled the pool.
        if (pool.free == nullptr)
            refillPool(pool);
    });
}

int32_t threadcreate(ThreadEntry entry, int32_t stacksize, int32_t level, ThreadRecord *record) {
    uint32_t id = 0;
    // Created suspended, so the record is filled and the priority set before entry runs.
    OsWaitHandle handle = platformCreateThread(nullptr, static_cast<uint32_t>(stacksize), threadTrampoline,
                                               reinterpret_cast<void *>(entry), OsCreateSuspended, &id);
    if (handle == 0)
        return 0;
    // Must come before the resume: otherwise the new thread could get here first and be recorded
    // as the main thread.
    threadinit();
    *record = ThreadRecord{handle, stacksize, level, 0, id};
    threadpriority(record, level);
    osResumeThread(handle);
    platformDelay(0);
    return 1;
}

void threadkill(ThreadRecord *thread) {
    if (thread == THREAD_SELF)
        osExitThread(0);
    bool opened;
    OsWaitHandle handle = threadHandle(thread, &opened);
    // A record or THREAD_MAIN may also name the calling thread, so ids are compared rather than
    // the argument.
    bool self = osGetThreadId(handle) == osGetCurrentThreadId();
    if (!self)
        osTerminateThread(handle, 0);
    // The main thread's handle belongs to this library.
    if (thread != THREAD_MAIN)
        osCloseObject(handle);
    // Exiting comes last, since nothing after it runs and the handle would stay open. The record
    // is not cleared, so its handle must not be used again.
    if (self)
        osExitThread(0);
}

// Negative times become 0; cast directly, -1 would be a sleep of 4294967295 ms.
void threadsleep(int32_t ms) { platformDelay(ms > 0 ? static_cast<uint32_t>(ms) : 0); }

int32_t ismainthread(ThreadRecord *thread) {
    threadinit();
    if (thread == THREAD_SELF)
        return 1;
    uint32_t id = thread == THREAD_MAIN ? mainThread().id : thread->threadid;
    return osGetCurrentThreadId() == id ? 1 : 0;
}

int32_t threadlevelpriority(int32_t level) {
    switch (level) {
    case -3: return OsPriorityIdle;
    case -2: return OsPriorityLowest;
    case -1: return OsPriorityBelowNormal;
    case 1: return OsPriorityAboveNormal;
    case 2: return OsPriorityHighest;
    case 3: return OsPriorityTimeCritical;
    default: return OsPriorityNormal;
    }
}

int32_t threadpriority(ThreadRecord *thread, int32_t level) {
    threadinit();
    bool opened;
    OsWaitHandle handle = threadHandle(thread, &opened);
    int32_t result = osSetThreadPriority(handle, threadlevelpriority(level));
    // Only the fresh handle made for THREAD_SELF is closed; the others are still in use by their
    // owners.
    if (opened)
        osCloseObject(handle);
    return result;
}

EventHandle eventcreate() { return osCreateEvent(false, false); }

void eventset(EventHandle event) { osSetEvent(event); }

int32_t eventpoll(EventHandle event) { return osWaitForObject(event, 0) == 0 ? 1 : 0; }

EventHandle eventwait(EventHandle object) { return waitobjects(1, &object, OsInfinite); }

EventHandle eventwaitany(int32_t n, const EventHandle *objects) { return waitobjects(n, objects, OsInfinite); }

void eventclose(EventHandle handle) { osCloseObject(handle); }

EventHandle waitobjects(int32_t n, const EventHandle *objects, uint32_t timeout) {
    if (n <= 0)
        return 0;
    uint32_t result = osWaitForObjects(static_cast<uint32_t>(n), objects, timeout);
    // A successful wait gives the index of the object, so with n = 2 a result of 1 returns
    // objects[1]; time-out and failure codes lie above the indexes and give 0.
    return result < static_cast<uint32_t>(n) ? objects[result] : 0;
}

void threadwaitend(OsWaitHandle thread, const std::atomic<EventHandle> &wake) {
    for (;;) {
        // Read afresh on each round, because the thread may publish its event only after the first
        // one; the local copy keeps the test and the signal on the same handle.
        if (EventHandle event = wake)
            eventset(event);
        // Anything but a time-out ends the loop, a failed wait included.
        if (osWaitForObject(thread, 1) != OsWaitTimeout)
            return;
    }
}

CriticalRecord *createcritical() {
    CriticalRecord *record;
    {
        CriticalPool &pool = criticalPool();
        std::lock_guard<std::mutex> lock(pool.mutex);
        if (pool.free == nullptr)
            refillPool(pool);
        record = pool.free;
        if (record == nullptr)
            return nullptr;
        pool.free = record->nextfree;
    }
    // The record is off the list by now, so it is prepared outside the lock. Clearing it also
    // removes the free marker from a record in use.
    std::memset(record, 0, sizeof *record);
    osInitializeCriticalSection(&record->section);
    return record;
}

int32_t entercritical(CriticalRecord *cs) {
    if (cs == nullptr)
        return 0;
    osEnterCriticalSection(&cs->section);
    return 1;
}

void leavecritical(CriticalRecord *cs) {
    if (cs != nullptr)
        osLeaveCriticalSection(&cs->section);
}

void deletecritical(CriticalRecord *cs) {
    if (cs == nullptr)
        return;
    // Done before the record goes back on the list, where another thread could take it at once.
    // Nobody may hold or wait for the lock here.
    osDeleteCriticalSection(&cs->section);
    CriticalPool &pool = criticalPool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    pushFree(pool, cs);
}
