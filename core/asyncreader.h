// The asynchronous reader: one stream file read on a thread of its own, so
// that speech and music data can be pulled while the main thread keeps
// drawing. Requests are queued from the main thread and answered either by
// asynccollect or by a callback that a polled task runs on the main thread.
//
// The load-progress hook is the rendezvous used before every long blocking
// read: its owner (the streamed-audio player) is told how long the read is
// expected to take and calls loaddone once its buffers are full.
#pragma once

#include <atomic>
#include <cstdint>

#include "lockedlist.h"
#include "thread.h"
#include "winfile.h"

struct MemBlock;

using AsyncCallback = void (*)(int32_t id);

// Request types; the status is the type, or 0 once the request has failed.
constexpr int32_t ASYNC_LOAD = 1;
constexpr int32_t ASYNC_OPEN = 2;
constexpr int32_t ASYNC_READ = 3;
constexpr int32_t ASYNC_CLOSE = 4;
constexpr int32_t ASYNC_FAILED = 0;

// One request. In memory only.
struct AsyncRequest {
    ListNode link;
    int32_t id;
    void *buffer;  // destination (a load's own block once read)
    int32_t offset;  // in the file, the stream base added
    int32_t size;  // bytes (a load into the caller's buffer: its capacity)
    uint32_t allocflags;  // a load's block flags
    MemBlock *block;  // a load's block, the context's own header, or 0
    char *name;  // a copy in a block "asyncfile", or 0
    int32_t type;
    std::atomic<int32_t> status;  // the type, or ASYNC_FAILED (also set by an abort)
    AsyncCallback callback;  // or 0
};

// The reader's context, in one named block "asyncreader" with its 2n
// request nodes behind it. In memory only.
struct AsyncReader {
    std::atomic<EventHandle> wake;  // made by the thread; 0 before it runs and after it ends
    std::atomic<int32_t> stop;
    WinFileHandle stream;  // touched by the thread only (and after it ended)
    std::atomic<int32_t> streambase;
    std::atomic<int32_t> streamsize;
    MemBlock *own;  // the context's own header: marks requests that own no block
    std::atomic<AsyncRequest *> inprogress;
    std::atomic<int32_t> lastid;
    LockedList freelist, donelist, callbacklist, queue;
    ThreadRecord thread;
    int32_t nodes;
    AsyncRequest *requests;
};

// Starts the reader with 2n request nodes (closing a running one first).
void initasyncreader(int32_t n);
// Stops the thread, frees what queued and finished requests own, and frees
// the context. Nothing without a reader.
void closeasyncreader();

// Makes name the stream file (0: only closes the current one). Nothing when
// no node is free or the name cannot be copied.
void asyncopenstream(const char *name);
// Closes the stream file.
void asyncclosestream();
// Reads size bytes at offset of the stream file into buffer; the request's
// id, or 0 when no node is free.
int32_t asyncreadcb(int32_t offset, void *buffer, int32_t size, AsyncCallback callback);
int32_t asyncread(int32_t offset, void *buffer, int32_t size);
// Loads a whole file into buffer (which holds capacity bytes: a larger file
// fails), or into a new block named after the file with the given flags when
// buffer is 0; the id, or 0.
int32_t asyncloadcb(const char *name, void *buffer, int32_t capacity, uint32_t allocflags, AsyncCallback callback);
// 0 while the request is not finished (or unknown); else recycles it and
// gives 1 for success, -1 for failure. When given, *buffer receives the
// request's buffer (a load's new block; 0 after a failed load).
int32_t asynccollect(int32_t id, void **buffer = nullptr);
// The polled task on the main thread that runs the completion callbacks.
int32_t asynccompletiontask(int32_t arg, int32_t late);
// Marks the request in progress failed and waits until the thread has left
// it (or has ended).
void asyncabort();

// The reader of the moment, or 0 (for inspection).
AsyncReader *asyncreader();

// Load-progress hook. The hook receives the expected milliseconds of the
// read about to start; its owner calls loaddone when it is ready.
using LoadHook = void (*)(int32_t ms);
void setloadhook(LoadHook fn);
// With a hook: not done, and the hook is told; without: done at once.
void callloadhook(int32_t ms);
void loaddone();
// callloadhook and waitload, only when a hook is set and the timer runs.
void runloadhook(int32_t ms);
// Until loaddone: on the main thread running the polled tasks, elsewhere
// blocked on the load event.
void waitload();
