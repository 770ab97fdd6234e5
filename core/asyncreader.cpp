/*
 * Opens, reads, loads and closes files on one worker thread, fed by a fixed pool of request nodes.
 * A node leaves the free list, is filled in and passes through the queue to the thread; an open or
 * close then returns it at once, while a read or load goes by way of the done or callback list.
 * The context in gReader is shared by both sides, and its stop, wake and inprogress fields are how
 * callers interrupt the thread. Before a stream open or a data read the thread calls callloadhook
 * and then waitload, in that order, because the first resets the flag the second waits for.
 */
#include "asyncreader.h"

#include <cstring>
#include <new>

#include "debug.h"
#include "file.h"
#include "memory.h"
#include "tasks.h"
#include "timer.h"

namespace {

constexpr int32_t kReaderLevel = 2;
constexpr int32_t kCompletionPeriod = 4;
constexpr int32_t kCompletionDelay = 3;
// About 450 bytes a millisecond, plus 400 ms to start.
constexpr int32_t kBytesPerMs = 450;
constexpr int32_t kStartMs = 400;
constexpr int32_t kMaxName = WINFILE_MAX_NAME;

std::atomic<AsyncReader *> gReader{nullptr};

struct LoadHookState {
    std::atomic<LoadHook> hook{nullptr};
    std::atomic<int32_t> done{0};
    std::atomic<EventHandle> event{0};
};
LoadHookState gLoad;

// Whole milliseconds, rounded down: 45000 bytes give 100 + 400 = 500 ms, and a size of 0 still
// gives 400.
int32_t readEstimate(int32_t size) { return size / kBytesPerMs + kStartMs; }

// A block equal to r->own only marks a load into the caller's buffer. Freeing it would free the
// reader's context, so blocks are freed only after this test.
bool ownsBlock(const AsyncReader *r, const AsyncRequest *q) { return q->block != nullptr && q->block != r->own; }

void freeName(AsyncRequest *q) {
    if (q->name != nullptr)
        freemem(q->name);
    q->name = nullptr;
}

// A copy of name in its own block, or 0.
char *copyName(const char *name) {
    size_t length = strnlen(name, kMaxName + 1);
    // A name of exactly kMaxName characters passes and a longer one is refused. loadWhole relies
    // on this limit when it copies the name into its fixed array.
    if (length > static_cast<size_t>(kMaxName))
        return nullptr;
    DEBUG_SOURCE();
    char *copy = static_cast<char *>(allocmem("asyncfile", static_cast<int32_t>(length + 1), 0));
    if (copy != nullptr)
        memcpy(copy, name, length + 1);
    return copy;
}

// Nodes are reused, so the old request's fields are reset here. Ids count up from 1 in a fresh
// context, which leaves 0 to mean that no request was made. The status starts as the nonzero type
// and is afterwards only ever changed to ASYNC_FAILED, so a mark set by asyncabort stays.
AsyncRequest *takeNode(AsyncReader *r, int32_t type) {
    auto *q = static_cast<AsyncRequest *>(listpop(&r->freelist));
    if (q == nullptr)
        return nullptr;
    q->id = ++r->lastid;
    q->buffer = nullptr;
    q->offset = 0;
    q->size = 0;
    q->allocflags = 0;
    q->block = nullptr;
    q->name = nullptr;
    q->type = type;
    q->status = type;
    q->callback = nullptr;
    return q;
}

void recycle(AsyncReader *r, AsyncRequest *q) { listpush(&r->freelist, q); }

void queueRequest(AsyncReader *r, AsyncRequest *q) {
    // From here the thread may finish and recycle the node, so callers must not touch it after
    // this call.
    listpush(&r->queue, q);
    if (EventHandle wake = r->wake)
        eventset(wake);
}

// A finished read or load: to the callback list when it has a callback.
void complete(AsyncReader *r, AsyncRequest *q) {
    // Appending keeps completions in order for the task that pops them. The main thread may take
    // the node as soon as it is listed.
    listappend(q->callback != nullptr ? &r->callbacklist : &r->donelist, q);
}

void closeStream(AsyncReader *r) {
    if (r->stream != 0)
        closefile(r->stream);
    r->stream = 0;
}

void openStream(AsyncReader *r, AsyncRequest *q) {
    // The old stream is closed even when no name follows, which is how a request with a null name
    // only closes.
    closeStream(r);
    if (q->name == nullptr)
        return;
    callloadhook(kStartMs);
    waitload();
    int32_t base = 0, size = 0;
    openfile(q->name, &r->stream, &base, &size);
    r->streambase = base;
    r->streamsize = size;
    freeName(q);
}

// Seeks and reads under the file's lock; the bytes read.
int32_t readAt(WinFileHandle file, int32_t offset, void *buffer, int32_t size) {
    // The lock spans both the seek and the read, so that another user of the lock cannot move the
    // file position between them.
    lockwinfile(file);
    seekwinfile(file, offset);
    int32_t got = readwinfile(file, buffer, size);
    unlockwinfile(file);
    return got;
}

void readStream(AsyncReader *r, AsyncRequest *q) {
    if (r->stream == 0) {
        q->status = ASYNC_FAILED;
        return;
    }
    callloadhook(readEstimate(q->size));
    waitload();
    // Only a read of no bytes fails. A short read, as at the end of the file, still counts as
    // success.
    if (readAt(r->stream, q->offset, q->buffer, q->size) == 0)
        q->status = ASYNC_FAILED;
}

void loadWhole(AsyncReader *r, AsyncRequest *q) {
    char name[kMaxName + 1];
    // The name is needed for both the open and the new block, so it moves to the stack and its own
    // block can be freed before the first early return.
    strcpy(name, q->name);
    freeName(q);
    WinFileHandle file = 0;
    int32_t size = 0;
    if (!openfile(name, &file, nullptr, &size)) {
        q->buffer = nullptr;
        q->status = ASYNC_FAILED;
        return;
    }
    int32_t estimate = readEstimate(size);
    if (q->buffer == nullptr) {
        DEBUG_SOURCE();
        // Without a caller's buffer the block is sized from the file, and q->size is not
        // consulted.
        q->block = allocblock(name, size, q->allocflags);
        q->buffer = q->block != nullptr ? hdrdata(q->block) : nullptr;
    } else {
        q->block = r->own;
        // A 5000-byte file with a capacity of 4000 clears the buffer here, skips the read below
        // and ends as a failure.
        if (size > q->size)  // it would overrun the caller's buffer
            q->buffer = nullptr;
    }
    bool read = false;
    if (q->buffer != nullptr) {
        callloadhook(estimate);
        waitload();
        // Unlike a stream read, a load must deliver every byte; an empty file fails as well.
        read = size > 0 && readAt(file, 0, q->buffer, size) == size;
    }
    closefile(file);
    // With block and buffer cleared, a failed load owns nothing: asynccollect hands out a null
    // buffer, and the completion task recycles the node directly.
    if (!read) {
        if (ownsBlock(r, q))
            freeblock(q->block);
        q->block = nullptr;
        q->buffer = nullptr;
        q->status = ASYNC_FAILED;
    }
}

// Opens and closes report no result, so their nodes go straight back to the free list. Reads and
// loads stay out until they are collected or their callback is due.
void handle(AsyncReader *r, AsyncRequest *q) {
    switch (q->type) {
    case ASYNC_OPEN:
        openStream(r, q);
        recycle(r, q);
        break;
    case ASYNC_READ:
        readStream(r, q);
        complete(r, q);
        break;
    case ASYNC_CLOSE:
        closeStream(r);
        recycle(r, q);
        break;
    case ASYNC_LOAD:
        loadWhole(r, q);
        complete(r, q);
        break;
    default:
        freeName(q);
        recycle(r, q);
        break;
    }
}

void asyncreaderthread() {
    AsyncReader *r = gReader;
    EventHandle wake = eventcreate();
    r->inprogress = nullptr;
    // Publishing the event releases initasyncreader, which spins until wake is nonzero.
    r->wake = wake;
    for (;;) {
        // Tested before each request is taken, so requests still queued at a stop are not run;
        // closeasyncreader releases them.
        if (r->stop) {
            closeStream(r);
            r->inprogress = nullptr;
            // Cleared before the event is closed, so that a later load of wake yields 0 and not a
            // closed handle.
            r->wake = 0;
            eventclose(wake);
            return;
        }
        auto *q = static_cast<AsyncRequest *>(listpoptail(&r->queue));
        if (q == nullptr) {
            // A wake can mean a new request or a stop, so the loop starts over and tests both.
            eventwait(wake);
            continue;
        }
        r->inprogress = q;
        handle(r, q);
        // asyncabort waits for this pointer to change, so it is cleared only when handling is
        // over.
        r->inprogress = nullptr;
    }
}

int32_t matchId(void *node, void *arg) { return static_cast<AsyncRequest *>(node)->id == *static_cast<int32_t *>(arg); }

// Frees what a request that will never be collected owns.
void release(AsyncReader *r, LockedList *list) {
    while (auto *q = static_cast<AsyncRequest *>(listpop(list))) {
        freeName(q);
        if (ownsBlock(r, q))
            freeblock(q->block);
        q->block = nullptr;
        recycle(r, q);
    }
}

}  // namespace

void initasyncreader(int32_t n) {
    closeasyncreader();
    // n = 8 gives 16 nodes; a negative n gives none, and every request is then refused.
    int32_t nodes = 2 * (n > 0 ? n : 0);
    int32_t bytes = static_cast<int32_t>(sizeof(AsyncReader) + nodes * sizeof(AsyncRequest));
    DEBUG_SOURCE();
    MemBlock *own = allocblock("asyncreader", bytes, 0);
    if (own == nullptr)
        return;
    void *data = hdrdata(own);
    memset(data, 0, static_cast<size_t>(bytes));
    AsyncReader *r = new (data) AsyncReader{};
    r->own = own;
    r->nodes = nodes;
    // The nodes lie directly behind the context in the same block, so one freeblock releases both.
    r->requests = reinterpret_cast<AsyncRequest *>(r + 1);
    listinit(&r->freelist, nullptr, nullptr);
    listinit(&r->donelist, nullptr, nullptr);
    listinit(&r->callbacklist, nullptr, nullptr);
    listinit(&r->queue, nullptr, nullptr);
    for (int32_t i = 0; i < nodes; ++i)
        listappend(&r->freelist, new (&r->requests[i]) AsyncRequest{});
    // Set before the thread is created, because the thread loads its context from gReader when it
    // starts.
    gReader = r;
    addtask(asynccompletiontask, kCompletionPeriod, kCompletionDelay);
    if (!threadcreate(asyncreaderthread, 0, kReaderLevel, &r->thread)) {
        // No thread: nothing would ever answer a request.
        removetask(asynccompletiontask);
        gReader = nullptr;
        for (LockedList *list : {&r->freelist, &r->donelist, &r->callbacklist, &r->queue})
            listdestroy(list);
        freeblock(own);
        return;
    }
    // On return the wake event exists, so requests and a close can signal the thread.
    while (r->wake == 0)
        threadsleep(0);
}

void closeasyncreader() {
    AsyncReader *r = gReader;
    if (r == nullptr)
        return;
    // stop must be set before asyncabort signals the thread, or it could wake, find nothing to do
    // and sleep again. gReader must still be set here too, since asyncabort looks the reader up
    // through it.
    r->stop = 1;
    asyncabort();
    threadwaitend(r->thread.handle, r->wake);
    osCloseObject(r->thread.handle);
    gReader = nullptr;
    // The thread has ended, so the lists have no other consumer there. They are emptied before
    // they are destroyed, as release also pushes nodes onto the free list.
    release(r, &r->queue);
    release(r, &r->donelist);
    release(r, &r->callbacklist);
    removetask(asynccompletiontask);
    for (LockedList *list : {&r->freelist, &r->donelist, &r->callbacklist, &r->queue})
        listdestroy(list);
    closeStream(r);
    // Last, because r itself lives in this block.
    freeblock(r->own);
}

void asyncopenstream(const char *name) {
    AsyncReader *r = gReader;
    if (r == nullptr)
        return;
    AsyncRequest *q = takeNode(r, ASYNC_OPEN);
    if (q == nullptr)
        return;
    if (name != nullptr && (q->name = copyName(name)) == nullptr) {
        recycle(r, q);
        return;
    }
    queueRequest(r, q);
}

void asyncclosestream() {
    AsyncReader *r = gReader;
    if (r == nullptr)
        return;
    if (AsyncRequest *q = takeNode(r, ASYNC_CLOSE))
        queueRequest(r, q);
}

int32_t asyncreadcb(int32_t offset, void *buffer, int32_t size, AsyncCallback callback) {
    AsyncReader *r = gReader;
    if (r == nullptr)
        return 0;
    AsyncRequest *q = takeNode(r, ASYNC_READ);
    if (q == nullptr)
        return 0;
    q->offset = offset + r->streambase;
    q->buffer = buffer;
    q->size = size;
    q->callback = callback;
    // Copied before queueing, since the node may already serve another request when queueRequest
    // returns.
    int32_t id = q->id;
    queueRequest(r, q);
    return id;
}

int32_t asyncread(int32_t offset, void *buffer, int32_t size) { return asyncreadcb(offset, buffer, size, nullptr); }

int32_t asyncloadcb(const char *name, void *buffer, int32_t capacity, uint32_t allocflags, AsyncCallback callback) {
    AsyncReader *r = gReader;
    if (r == nullptr || name == nullptr)
        return 0;
    AsyncRequest *q = takeNode(r, ASYNC_LOAD);
    if (q == nullptr)
        return 0;
    if ((q->name = copyName(name)) == nullptr) {
        recycle(r, q);
        return 0;
    }
    q->buffer = buffer;
    q->size = capacity;
    q->allocflags = allocflags;
    q->callback = callback;
    int32_t id = q->id;
    queueRequest(r, q);
    return id;
}

int32_t asynccollect(int32_t id, void **buffer) {
    AsyncReader *r = gReader;
    if (r == nullptr)
        return 0;
    // Only the done list is searched, so a request that had a callback is found here only if its
    // load left a new block.
    auto *q = static_cast<AsyncRequest *>(listtakematch(&r->donelist, matchId, &id));
    if (q == nullptr)
        return 0;
    if (buffer != nullptr)
        *buffer = q->buffer;
    int32_t result = q->status != ASYNC_FAILED ? 1 : -1;
    q->block = nullptr;  // a load's block is the caller's now
    recycle(r, q);
    return result;
}

int32_t asynccompletiontask(int32_t, int32_t) {
    AsyncReader *r = gReader;
    if (r == nullptr)
        return 0;
    while (auto *q = static_cast<AsyncRequest *>(listpop(&r->callbacklist))) {
        // Both values are copied because the node is given away before the callback runs. That
        // order lets the callback collect its load by id, or queue a new request with the recycled
        // node.
        int32_t id = q->id;
        AsyncCallback callback = q->callback;
        // A load's new block waits on the done list for its collector.
        if (ownsBlock(r, q))
            listappend(&r->donelist, q);
        else
            recycle(r, q);
        callback(id);
    }
    return 0;
}

void asyncabort() {
    AsyncReader *r = gReader;
    if (r == nullptr)
        return;
    AsyncRequest *q = r->inprogress;
    if (q != nullptr)
        q->status = ASYNC_FAILED;
    if (EventHandle wake = r->wake)
        eventset(wake);
    // Ends once the thread has moved on from this request or has cleared wake on its way out. With
    // nothing in progress it does not wait.
    while (q != nullptr && r->inprogress == q && r->wake != 0)
        threadsleep(0);
}

AsyncReader *asyncreader() { return gReader; }

void setloadhook(LoadHook fn) { gLoad.hook = fn; }

void callloadhook(int32_t ms) {
    if (gLoad.event == 0) {
        EventHandle fresh = eventcreate();
        EventHandle none = 0;
        // Two threads may both find no event. The exchange keeps one, and the loser closes its
        // own.
        if (!gLoad.event.compare_exchange_strong(none, fresh))
            eventclose(fresh);
    }
    if (LoadHook hook = gLoad.hook) {
        // A signal left from an earlier round must not end this one.
        eventpoll(gLoad.event);
        // Reset before the hook runs, as the hook may call loaddone itself and that answer must
        // not be erased.
        gLoad.done = 0;
        hook(ms);
    } else {
        gLoad.done = 1;
        eventset(gLoad.event);
    }
}

void loaddone() {
    if (EventHandle event = gLoad.event) {
        // Set before the signal, so that a waiter it wakes finds the flag already raised.
        gLoad.done = 1;
        eventset(event);
    }
}

void runloadhook(int32_t ms) {
    if (gLoad.hook != nullptr && Timer_gRate != 0) {
        callloadhook(ms);
        waitload();
    }
}

void waitload() {
    EventHandle event = gLoad.event;
    if (event == 0)
        return;
    // Other threads can block, retesting done after each signal. The main thread keeps running the
    // polled tasks instead, so that work done there can still lead to loaddone.
    if (!ismainthread(THREAD_MAIN)) {
        while (gLoad.done == 0)
            eventwait(event);
        return;
    }
    while (gLoad.done == 0) {
        polltasks(0);
        // Read once so that the test and the division use the same value. A rate of 60 sleeps 16
        // ms a turn.
        int32_t rate = Timer_gRate;
        threadsleep(rate > 0 ? 1000 / rate : 1);
    }
}
