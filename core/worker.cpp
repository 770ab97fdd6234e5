#include "worker.h"
#include "worker_internal.h"

#include <mutex>

#include "packedslots.h"
#include "platform/platform.h"
#include "timer.h"

std::atomic<EventHandle> Worker_gWakeEvent{0};

namespace {

constexpr int32_t kServiceLevel = 2;

// Drops the thread's event from the global unless a newer thread put its own.
void dropEvent(std::atomic<EventHandle> &global, EventHandle mine) {
    EventHandle expected = mine;
    global.compare_exchange_strong(expected, 0);
    eventclose(mine);
}

struct Background {
    std::mutex control;  // one start or stop at a time
    std::atomic<BackgroundTask> fn{nullptr};
    ThreadRecord thread{};
    OsWaitHandle staleHandle = 0;
    std::atomic<uint32_t> threadId{0};  // of the thread that is meant to run
    std::atomic<bool> ready{false};  // its event exists
    std::atomic<uint32_t> generation{0};  // +1 per start: an older thread ends
};

Background &background() {
    static Background b;
    return b;
}

void backgroundThread() {
    Background &b = background();
    // Known before the function runs, so that it can stop its own thread
    // even before the starter has filled in the record.
    b.threadId = osGetCurrentThreadId();
    // No other start can come before this thread is ready.
    uint32_t mine = b.generation;
    EventHandle event = eventcreate();
    Timer_gBackgroundEvent = event;
    b.ready = true;
    auto stillWanted = [&b, mine] { return b.fn != nullptr && b.generation == mine; };
    while (stillWanted()) {
        if (BackgroundTask fn = b.fn)
            fn();
        // A function that ended its own thread needs no further wake.
        if (stillWanted())
            eventwait(event);
    }
    dropEvent(Timer_gBackgroundEvent, event);
}

struct Worker {
    std::once_flag setup;
    CriticalRecord *lock = nullptr;  // guards everything below
    bool running = false;
    std::atomic<uint32_t> threadId{0};
    ThreadRecord thread{};
    OsWaitHandle staleHandle = 0;
    std::atomic<WorkerCallback> callbacks[WORKER_CALLBACK_SLOTS]{};
};

Worker &worker() {
    static Worker w;
    return w;
}

bool onWorkerThread() { return worker().threadId == osGetCurrentThreadId(); }

void workerThread() {
    Worker &w = worker();
    uint32_t me = osGetCurrentThreadId();
    EventHandle event = eventcreate();
    Worker_gWakeEvent = event;
    for (;;) {
        eventwait(event);
        entercritical(w.lock);
        if (!w.running || w.threadId != me) {
            leavecritical(w.lock);
            break;
        }
        callPackedSlots(w.callbacks);
        leavecritical(w.lock);
    }
    dropEvent(Worker_gWakeEvent, event);
}

void closeStale(OsWaitHandle &handle) {
    if (handle != 0)
        osCloseObject(handle);
    handle = 0;
}

// Called with the worker lock held.
bool startWorker(Worker &w) {
    closeStale(w.staleHandle);
    if (!threadcreate(workerThread, 0, kServiceLevel, &w.thread))
        return false;
    w.threadId = w.thread.threadid;
    w.running = true;
    return true;
}

void stopWorkerIf(bool onlyWhenEmpty) {
    Worker &w = worker();
    entercritical(w.lock);
    if (!w.running || (onlyWhenEmpty && w.callbacks[0] != nullptr)) {
        leavecritical(w.lock);
        return;
    }
    w.running = false;
    OsWaitHandle thread = w.thread.handle;
    bool self = onWorkerThread();
    w.threadId = 0;
    if (EventHandle event = Worker_gWakeEvent)
        eventset(event);
    if (self)
        w.staleHandle = thread;
    leavecritical(w.lock);
    if (!self) {
        threadwaitend(thread, Worker_gWakeEvent);
        osCloseObject(thread);
    }
}

}  // namespace

void setbackgroundtask(BackgroundTask fn) {
    Background &b = background();
    bool self = b.threadId == osGetCurrentThreadId();
    if (self) {
        // From the background function itself: the loop sees the change.
        b.fn = fn;
        if (fn == nullptr) {
            b.staleHandle = b.thread.handle;
            b.threadId = 0;
        }
        return;
    }
    std::lock_guard<std::mutex> lock(b.control);
    b.fn = fn;
    bool runs = b.threadId != 0;
    if (fn != nullptr && !runs) {
        closeStale(b.staleHandle);
        b.ready = false;
        ++b.generation;
        // The thread records its own id: its function may already have
        // ended it when threadcreate returns.
        if (!threadcreate(backgroundThread, 0, kServiceLevel, &b.thread))
            return;
        while (!b.ready)
            threadsleep(0);
    } else if (fn == nullptr && runs) {
        threadwaitend(b.thread.handle, Timer_gBackgroundEvent);
        osCloseObject(b.thread.handle);
        b.threadId = 0;
    }
}

void addworkercallback(WorkerCallback fn) {
    Worker &w = worker();
    std::call_once(w.setup, [&w] {
        w.lock = createcritical();
        registerExitCallback(stopworker);
    });
    entercritical(w.lock);
    if (w.running || startWorker(w))
        addPackedSlot(w.callbacks, fn);
    leavecritical(w.lock);
}

void removeworkercallback(WorkerCallback fn) {
    Worker &w = worker();
    entercritical(w.lock);
    removePackedSlot(w.callbacks, fn);
    leavecritical(w.lock);
    stopWorkerIf(true);
}

void stopworker() { stopWorkerIf(false); }

WorkerCallback workercallback(int32_t slot) {
    if (slot < 0 || slot >= WORKER_CALLBACK_SLOTS)
        return nullptr;
    return worker().callbacks[slot];
}
