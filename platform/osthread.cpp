#include "platform/osthread.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <memory>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// One blocked wait: it sleeps on its own condition and is woken by any of
// the objects it is registered with.
struct Waiter {
    pthread_cond_t cond;
    bool woken = false;
};

enum class Kind { Event, Thread };

struct Object {
    explicit Object(Kind k) : kind(k) {}
    Kind kind;
    uint32_t refs = 0;  // handles, the running thread and waits in progress
    bool signalled = false;
    bool manualReset = false;
    std::vector<Waiter *> waiters;

    // Threads.
    pthread_t pthread{};
    pid_t tid = 0;
    bool started = false;  // tid is known
    int32_t suspendCount = 0;
    int32_t priority = OsPriorityNormal;
    uint32_t exitCode = OsStillActive;
    uint32_t pendingExit = 0;  // the code of a terminate or exit in progress
    OsThreadStart start = nullptr;
    void *parameter = nullptr;
};

struct Slot {
    Object *object = nullptr;
    uint32_t generation = 1;
};

// Every object and handle lives under this one lock; waits sleep on their
// own conditions, thread starts and resumes on stateChanged.
struct Kernel {
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t stateChanged;
    std::vector<Slot> slots;
    std::vector<uint32_t> freeSlots;

    Kernel() { initMonotonicCond(&stateChanged); }

    static void initMonotonicCond(pthread_cond_t *cond) {
        pthread_condattr_t attr;
        pthread_condattr_init(&attr);
        pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
        pthread_cond_init(cond, &attr);
        pthread_condattr_destroy(&attr);
    }
};

// Never destroyed: threads may still use it while the process exits.
Kernel &kernel() {
    static Kernel *k = new Kernel;
    return *k;
}

// Holds the kernel lock for a scope; also released when a terminated thread
// unwinds out of a wait.
class KernelLock {
public:
    KernelLock() { pthread_mutex_lock(&kernel().mutex); }
    ~KernelLock() { pthread_mutex_unlock(&kernel().mutex); }
    KernelLock(const KernelLock &) = delete;
    KernelLock &operator=(const KernelLock &) = delete;
};

thread_local Object *tlsSelf = nullptr;

// The critical sections the calling thread holds, with their depths, so a
// thread that is terminated or exits leaves none of them taken. Plain data:
// a thread's other thread-local objects may be destroyed before this is read.
struct HeldSection {
    OsCriticalSection *section;
    uint32_t depth;
};
constexpr int kMaxHeldSections = 32;
struct HeldSections {
    HeldSection entries[kMaxHeldSections];
    int count;
};
thread_local HeldSections tlsHeld;

void noteEntered(OsCriticalSection *section) {
    HeldSections &held = tlsHeld;
    for (int i = held.count - 1; i >= 0; --i) {
        if (held.entries[i].section == section) {
            ++held.entries[i].depth;
            return;
        }
    }
    // Past the table's size a section is not tracked (and not released).
    if (held.count < kMaxHeldSections)
        held.entries[held.count++] = {section, 1};
}

void noteLeft(OsCriticalSection *section) {
    HeldSections &held = tlsHeld;
    for (int i = held.count - 1; i >= 0; --i) {
        if (held.entries[i].section != section)
            continue;
        if (--held.entries[i].depth == 0) {
            for (int j = i + 1; j < held.count; ++j)
                held.entries[j - 1] = held.entries[j];
            --held.count;
        }
        return;
    }
}

// Leaves every critical section the calling thread still holds, newest first.
void releaseHeldSections() {
    HeldSections &held = tlsHeld;
    while (held.count > 0) {
        HeldSection entry = held.entries[--held.count];
        for (uint32_t i = 0; i < entry.depth; ++i)
            pthread_mutex_unlock(&entry.section->mutex);
    }
}

// A terminate request takes effect only inside a wait or a sleep: a thread
// runs with cancellation disabled, and these open it for the blocking call
// alone. Cancelling at any other point (a read, a write, a printf) could
// leave a lock taken by hand held, or unwind through a noexcept function and
// end the process.
class CancelWindow {
public:
    CancelWindow() { pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, &old_); }
    ~CancelWindow() { pthread_setcancelstate(old_, nullptr); }
    CancelWindow(const CancelWindow &) = delete;
    CancelWindow &operator=(const CancelWindow &) = delete;

private:
    int old_ = PTHREAD_CANCEL_DISABLE;
};

// The functions below run under the kernel lock.

OsWaitHandle openHandle(Object *object) {
    Kernel &k = kernel();
    uint32_t index;
    if (!k.freeSlots.empty()) {
        index = k.freeSlots.back();
        k.freeSlots.pop_back();
    } else {
        index = static_cast<uint32_t>(k.slots.size());
        k.slots.push_back(Slot{});
    }
    k.slots[index].object = object;
    ++object->refs;
    return (static_cast<uint64_t>(k.slots[index].generation) << 32) | (index + 1);
}

Slot *findSlot(OsWaitHandle handle) {
    Kernel &k = kernel();
    uint32_t index = static_cast<uint32_t>(handle & 0xFFFFFFFF);
    uint32_t generation = static_cast<uint32_t>(handle >> 32);
    if (index == 0 || index > k.slots.size())
        return nullptr;
    Slot &slot = k.slots[index - 1];
    if (slot.object == nullptr || slot.generation != generation)
        return nullptr;
    return &slot;
}

Object *find(OsWaitHandle handle, Kind kind) {
    Slot *slot = findSlot(handle);
    if (slot == nullptr || slot->object->kind != kind)
        return nullptr;
    return slot->object;
}

Object *findAny(OsWaitHandle handle) {
    Slot *slot = findSlot(handle);
    return slot ? slot->object : nullptr;
}

void release(Object *object) {
    if (--object->refs == 0)
        delete object;
}

void wakeWaiters(Object *object) {
    for (Waiter *waiter : object->waiters) {
        waiter->woken = true;
        pthread_cond_signal(&waiter->cond);
    }
}

void signal(Object *object) {
    object->signalled = true;
    wakeWaiters(object);
}

// Nice values for the seven priorities.
int niceFor(int32_t priority) {
    switch (priority) {
    case OsPriorityIdle: return 19;
    case OsPriorityLowest: return 10;
    case OsPriorityBelowNormal: return 5;
    case OsPriorityAboveNormal: return -5;
    case OsPriorityHighest: return -10;
    case OsPriorityTimeCritical: return -20;
    default: return 0;
    }
}

bool validPriority(int32_t priority) {
    switch (priority) {
    case OsPriorityIdle:
    case OsPriorityLowest:
    case OsPriorityBelowNormal:
    case OsPriorityNormal:
    case OsPriorityAboveNormal:
    case OsPriorityHighest:
    case OsPriorityTimeCritical: return true;
    default: return false;
    }
}

void applyPriority(const Object *thread) {
    // Best effort: raising the priority needs a privilege most users lack.
    setpriority(PRIO_PROCESS, static_cast<id_t>(thread->tid), niceFor(thread->priority));
}

timespec deadlineAfter(uint32_t ms) {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    t.tv_sec += ms / 1000;
    t.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (t.tv_nsec >= 1000000000L) {
        t.tv_nsec -= 1000000000L;
        ++t.tv_sec;
    }
    return t;
}

// Registers a wait with its objects for its life; undone also when the
// waiting thread is terminated inside the wait.
class WaitRegistration {
public:
    explicit WaitRegistration(const std::vector<Object *> &objects) : objects_(objects) {
        Kernel::initMonotonicCond(&waiter_.cond);
        for (Object *object : objects_) {
            object->waiters.push_back(&waiter_);
            ++object->refs;
        }
    }
    ~WaitRegistration() {
        for (Object *object : objects_) {
            auto &list = object->waiters;
            list.erase(std::find(list.begin(), list.end(), &waiter_));
            release(object);
        }
        pthread_cond_destroy(&waiter_.cond);
    }
    WaitRegistration(const WaitRegistration &) = delete;
    WaitRegistration &operator=(const WaitRegistration &) = delete;

    // false once the deadline has passed. The only place where a terminate
    // request ends a waiting thread.
    bool sleep(const timespec *deadline) {
        waiter_.woken = false;
        CancelWindow cancellable;
        while (!waiter_.woken) {
            if (deadline == nullptr) {
                pthread_cond_wait(&waiter_.cond, &kernel().mutex);
            } else if (pthread_cond_timedwait(&waiter_.cond, &kernel().mutex, deadline) == ETIMEDOUT) {
                return false;
            }
        }
        return true;
    }

private:
    std::vector<Object *> objects_;
    Waiter waiter_;
};

int32_t takeSignalled(const std::vector<Object *> &objects) {
    for (size_t i = 0; i < objects.size(); ++i) {
        Object *object = objects[i];
        if (!object->signalled)
            continue;
        if (object->kind == Kind::Event && !object->manualReset)
            object->signalled = false;
        return static_cast<int32_t>(i);
    }
    return -1;
}

// Marks the thread ended when it leaves its start routine in any way: by
// returning, by osExitThread or by being terminated.
class ThreadEnd {
public:
    explicit ThreadEnd(Object *self) : self_(self) {}
    ~ThreadEnd() {
        if (!returned_)
            releaseHeldSections();
        KernelLock lock;
        self_->exitCode = returned_ ? code_ : self_->pendingExit;
        signal(self_);
        tlsSelf = nullptr;
        release(self_);
    }
    ThreadEnd(const ThreadEnd &) = delete;
    ThreadEnd &operator=(const ThreadEnd &) = delete;
    void returned(uint32_t code) {
        returned_ = true;
        code_ = code;
    }

private:
    Object *self_;
    bool returned_ = false;
    uint32_t code_ = 0;
};

void *threadMain(void *arg) {
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
    Object *self = static_cast<Object *>(arg);
    tlsSelf = self;
    ThreadEnd end(self);
    {
        KernelLock lock;
        self->tid = gettid();
        self->started = true;
        pthread_cond_broadcast(&kernel().stateChanged);
        while (self->suspendCount > 0)
            pthread_cond_wait(&kernel().stateChanged, &kernel().mutex);
    }
    end.returned(self->start(self->parameter));
    return nullptr;
}

// A thread not made by osCreateThread gets its object on first use; it is
// marked ended when the thread's thread-local storage goes away.
struct AdoptedThread {
    Object *object = nullptr;
    ~AdoptedThread() {
        if (object == nullptr)
            return;
        releaseHeldSections();
        KernelLock lock;
        object->exitCode = object->pendingExit;
        signal(object);
        release(object);
        tlsSelf = nullptr;
    }
};
thread_local AdoptedThread tlsAdopted;

Object *currentThreadObject() {
    if (tlsSelf != nullptr)
        return tlsSelf;
    Object *object = new Object(Kind::Thread);
    object->pthread = pthread_self();
    object->tid = gettid();
    object->started = true;
    object->refs = 1;  // the running thread's own
    // Like the threads made here, a thread that may be terminated ends only
    // in its waits and sleeps.
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
    tlsAdopted.object = object;
    tlsSelf = object;
    return object;
}

uint64_t maskFromSet(const cpu_set_t &set) {
    uint64_t mask = 0;
    for (int cpu = 0; cpu < 64; ++cpu)
        if (CPU_ISSET(cpu, &set))
            mask |= uint64_t{1} << cpu;
    return mask;
}

}  // namespace

OsWaitHandle osCreateEvent(bool manualReset, bool initiallySet) {
    KernelLock lock;
    Object *event = new Object(Kind::Event);
    event->manualReset = manualReset;
    event->signalled = initiallySet;
    return openHandle(event);
}

int32_t osSetEvent(OsWaitHandle event) {
    KernelLock lock;
    Object *object = find(event, Kind::Event);
    if (object == nullptr)
        return 0;
    signal(object);
    return 1;
}

int32_t osResetEvent(OsWaitHandle event) {
    KernelLock lock;
    Object *object = find(event, Kind::Event);
    if (object == nullptr)
        return 0;
    object->signalled = false;
    return 1;
}

int32_t osCloseObject(OsWaitHandle handle) {
    KernelLock lock;
    Slot *slot = findSlot(handle);
    if (slot == nullptr)
        return 0;
    Object *object = slot->object;
    slot->object = nullptr;
    ++slot->generation;
    kernel().freeSlots.push_back(static_cast<uint32_t>((handle & 0xFFFFFFFF) - 1));
    release(object);
    return 1;
}

uint32_t osWaitForObjects(uint32_t n, const OsWaitHandle *handles, uint32_t timeoutMs) {
    if (n == 0 || n > OsMaxWaitObjects || handles == nullptr)
        return OsWaitFailed;
    timespec deadline{};
    if (timeoutMs != OsInfinite)
        deadline = deadlineAfter(timeoutMs);
    KernelLock lock;
    std::vector<Object *> objects;
    for (uint32_t i = 0; i < n; ++i) {
        Object *object = findAny(handles[i]);
        if (object == nullptr)
            return OsWaitFailed;
        objects.push_back(object);
    }
    if (timeoutMs == 0) {
        // A poll is a wait too: a pending terminate ends the thread here.
        CancelWindow cancellable;
        pthread_testcancel();
    }
    int32_t index = takeSignalled(objects);
    if (index >= 0 || timeoutMs == 0)
        return index >= 0 ? static_cast<uint32_t>(index) : OsWaitTimeout;
    WaitRegistration wait(objects);
    for (;;) {
        bool inTime = wait.sleep(timeoutMs == OsInfinite ? nullptr : &deadline);
        index = takeSignalled(objects);
        if (index >= 0)
            return static_cast<uint32_t>(index);
        if (!inTime)
            return OsWaitTimeout;
    }
}

uint32_t osWaitForObject(OsWaitHandle object, uint32_t timeoutMs) { return osWaitForObjects(1, &object, timeoutMs); }

OsWaitHandle osCreateThread(uint32_t stackSize, OsThreadStart start, void *parameter, uint32_t flags,
                            uint32_t *threadId) {
    if (start == nullptr)
        return 0;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    if (stackSize != 0)
        pthread_attr_setstacksize(&attr, std::max<size_t>(stackSize, PTHREAD_STACK_MIN));

    KernelLock lock;
    Object *thread = new Object(Kind::Thread);
    thread->start = start;
    thread->parameter = parameter;
    thread->suspendCount = (flags & OsCreateSuspended) ? 1 : 0;
    // The running thread's own reference, and ours until the handle holds
    // one: a thread that ends at once must not free its object under us.
    thread->refs = 2;
    int failed = pthread_create(&thread->pthread, &attr, threadMain, thread);
    pthread_attr_destroy(&attr);
    if (failed) {
        delete thread;
        return 0;
    }
    // Wait until the thread knows its id, so that priorities apply at once.
    while (!thread->started)
        pthread_cond_wait(&kernel().stateChanged, &kernel().mutex);
    if (threadId != nullptr)
        *threadId = static_cast<uint32_t>(thread->tid);
    OsWaitHandle handle = openHandle(thread);
    release(thread);
    return handle;
}

int32_t osResumeThread(OsWaitHandle handle) {
    KernelLock lock;
    Object *thread = find(handle, Kind::Thread);
    if (thread == nullptr)
        return -1;
    int32_t before = thread->suspendCount;
    if (before > 0 && --thread->suspendCount == 0)
        pthread_cond_broadcast(&kernel().stateChanged);
    return before;
}

int32_t osSetThreadPriority(OsWaitHandle handle, int32_t priority) {
    KernelLock lock;
    Object *thread = find(handle, Kind::Thread);
    if (thread == nullptr || !validPriority(priority))
        return 0;
    thread->priority = priority;
    if (!thread->signalled)
        applyPriority(thread);
    return 1;
}

int32_t osGetThreadPriority(OsWaitHandle handle) {
    KernelLock lock;
    Object *thread = find(handle, Kind::Thread);
    return thread ? thread->priority : OsPriorityNormal;
}

uint64_t osSetThreadAffinityMask(OsWaitHandle handle, uint64_t mask) {
    KernelLock lock;
    Object *thread = find(handle, Kind::Thread);
    if (thread == nullptr || thread->signalled || mask == 0)
        return 0;
    cpu_set_t old;
    CPU_ZERO(&old);
    if (pthread_getaffinity_np(thread->pthread, sizeof old, &old) != 0)
        return 0;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = 0; cpu < 64; ++cpu)
        if (mask & (uint64_t{1} << cpu))
            CPU_SET(cpu, &set);
    if (pthread_setaffinity_np(thread->pthread, sizeof set, &set) != 0)
        return 0;
    return maskFromSet(old);
}

uint32_t osGetCurrentThreadId() { return static_cast<uint32_t>(gettid()); }

uint32_t osGetThreadId(OsWaitHandle handle) {
    KernelLock lock;
    Object *thread = find(handle, Kind::Thread);
    return thread ? static_cast<uint32_t>(thread->tid) : 0;
}

OsWaitHandle osOpenCurrentThread() {
    KernelLock lock;
    return openHandle(currentThreadObject());
}

int32_t osTerminateThread(OsWaitHandle handle, uint32_t exitCode) {
    {
        KernelLock lock;
        Object *thread = find(handle, Kind::Thread);
        if (thread == nullptr)
            return 0;
        if (thread != tlsSelf) {
            // The pthread stays valid until the thread has signalled its end,
            // which it cannot do while this lock is held.
            if (!thread->signalled) {
                thread->pendingExit = exitCode;
                pthread_cancel(thread->pthread);
            }
            return 1;
        }
    }
    osExitThread(exitCode);
}

void osExitThread(uint32_t exitCode) {
    {
        KernelLock lock;
        currentThreadObject()->pendingExit = exitCode;
    }
    releaseHeldSections();
    pthread_exit(nullptr);
}

void osSleep(uint32_t ms) {
    CancelWindow cancellable;
    pthread_testcancel();
    if (ms == 0) {
        sched_yield();
        return;
    }
    timespec until = deadlineAfter(ms);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

int32_t osGetExitCodeThread(OsWaitHandle handle, uint32_t *exitCode) {
    KernelLock lock;
    Object *thread = find(handle, Kind::Thread);
    if (thread == nullptr)
        return 0;
    if (exitCode != nullptr)
        *exitCode = thread->exitCode;
    return 1;
}

void osInitializeCriticalSection(OsCriticalSection *section) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&section->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

void osDeleteCriticalSection(OsCriticalSection *section) { pthread_mutex_destroy(&section->mutex); }

void osEnterCriticalSection(OsCriticalSection *section) {
    pthread_mutex_lock(&section->mutex);
    noteEntered(section);
}

bool osTryEnterCriticalSection(OsCriticalSection *section) {
    if (pthread_mutex_trylock(&section->mutex) != 0)
        return false;
    noteEntered(section);
    return true;
}

void osLeaveCriticalSection(OsCriticalSection *section) {
    noteLeft(section);
    pthread_mutex_unlock(&section->mutex);
}
