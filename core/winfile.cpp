#include "winfile.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>

#include "debug.h"
#include "memory.h"
#include "platform/platform.h"
#include "tasks.h"
#include "thread.h"

namespace {

constexpr OsHandle kFreeSlot = -1;
constexpr OsHandle kOpeningSlot = 0;
constexpr const char *kTableTag = "filehandles";

struct WinFiles {
    // The table lock guards the choice of a free slot; the file lock every
    // operation on every entry, including a whole multi-chunk transfer.
    CriticalRecord *tablelock = createcritical();
    CriticalRecord *filelock = createcritical();
    std::atomic<WinFileEntry *> table{nullptr};
    std::atomic<int32_t> count{0};
};

WinFiles &files() {
    static WinFiles state;
    return state;
}

class Locked {
public:
    explicit Locked(CriticalRecord *cs) : cs_(cs) { entercritical(cs_); }
    ~Locked() { leavecritical(cs_); }
    Locked(const Locked &) = delete;
    Locked &operator=(const Locked &) = delete;

private:
    CriticalRecord *cs_;
};

// The slot's OS handle is read and written under different locks (the table
// lock takes a slot, the file lock opens and closes it), so every access to
// it is atomic.
std::atomic_ref<OsHandle> slotstate(WinFileEntry &e) { return std::atomic_ref<OsHandle>(e.os); }
OsHandle osof(WinFileEntry &e) { return slotstate(e).load(); }

// The entry of an open file, or null.
WinFileEntry *entryof(WinFileHandle handle) {
    WinFiles &f = files();
    WinFileEntry *table = f.table;
    int32_t slot = ~handle;
    if (handle >= 0 || !table || slot >= f.count)
        return nullptr;
    WinFileEntry &e = table[slot];
    OsHandle os = slotstate(e).load();
    return (os == kFreeSlot || os == kOpeningSlot) ? nullptr : &e;
}

// The memory manager may have been released and started again since the table
// was made (tests and tools do so); a table whose block is gone is made anew.
bool tablealive(WinFileEntry *table) {
    MemBlock *b = findblockdata(table);
    return b && std::strncmp(b->name, kTableTag, sizeof b->name) == 0;
}

int32_t takeslot() {
    WinFiles &f = files();
    Locked guard(f.tablelock);
    WinFileEntry *table = f.table;
    for (int32_t slot = 0; table && slot < f.count; ++slot) {
        OsHandle expected = kFreeSlot;
        if (slotstate(table[slot]).compare_exchange_strong(expected, kOpeningSlot))
            return slot;
    }
    return -1;
}

int32_t effectiveblocksize(uint32_t flags, int32_t blocksize) {
    if (flags & WINFILE_EXACTBLOCK)
        return std::max(blocksize, 0);
    if (blocksize <= WINFILE_BLOCK_ROUNDING)
        return WINFILE_BLOCK_ROUNDING;
    int64_t rounded =
        (int64_t(blocksize) + WINFILE_BLOCK_ROUNDING - 1) / WINFILE_BLOCK_ROUNDING * WINFILE_BLOCK_ROUNDING;
    return int32_t(std::min<int64_t>(rounded, std::numeric_limits<int32_t>::max() / WINFILE_BLOCK_ROUNDING *
                                                  WINFILE_BLOCK_ROUNDING));
}

OsCreation creationof(uint32_t flags) {
    if (flags & WINFILE_READ)
        return OsCreation::OpenExisting;
    switch (flags & (WINFILE_CREATE | WINFILE_TRUNCATE)) {
    case WINFILE_CREATE | WINFILE_TRUNCATE: return OsCreation::CreateAlways;
    case WINFILE_CREATE: return OsCreation::CreateNew;
    case WINFILE_TRUNCATE: return OsCreation::TruncateExisting;
    default: return OsCreation::OpenExisting;
    }
}

uint32_t accessof(uint32_t flags) {
    uint32_t access = 0;
    if (flags & (WINFILE_READ | WINFILE_MAPPED))
        access |= OsAccessRead;
    if (flags & WINFILE_WRITE)
        access |= OsAccessWrite;
    return access;
}

uint32_t attributesof(uint32_t flags) {
    uint32_t attributes = OsAttrNormal;
    if (flags & WINFILE_SEQUENTIAL)
        attributes |= OsFlagSequentialScan;
    if ((flags & WINFILE_WRITETHROUGH) && (flags & WINFILE_WRITE) && !(flags & WINFILE_READ))
        attributes |= OsFlagWriteThrough;
    return attributes;
}

OsMapProtect protectof(uint32_t flags) {
    if (!(flags & WINFILE_WRITE))
        return OsMapProtect::ReadOnly;
    return (flags & WINFILE_READ) ? OsMapProtect::ReadWrite : OsMapProtect::WriteCopy;
}

// Maps the whole file; on failure the entry stays a plain file.
void mapentry(WinFileEntry &e, OsHandle os) {
    e.mapping = osCreateFileMapping(os, protectof(e.flags), 0);
    if (e.mapping != OsInvalidHandle)
        e.view = static_cast<uint8_t *>(osMapViewOfFile(e.mapping, 0));
    if (e.mapping == OsInvalidHandle || !e.view) {
        if (e.mapping != OsInvalidHandle)
            osCloseHandle(e.mapping);
        e.mapping = 0;
        e.view = nullptr;
        e.flags &= ~WINFILE_MAPPED;
    }
}

bool ismapped(const WinFileEntry &e) { return (e.flags & WINFILE_MAPPED) && e.view; }

int32_t chunksize(const WinFileEntry &e) { return std::max(WINFILE_MIN_CHUNK, e.blocksize); }

// Polled tasks run on the main thread between chunks; they may use files
// themselves (the lock is re-entrant), even close this one and open another
// in its slot. False when the file is no longer the one being moved.
bool pollbetweenchunks(bool mainthread, WinFileEntry &e, uint32_t opens) {
    if (mainthread)
        polltasks(0);
    OsHandle os = slotstate(e).load();
    return os != kFreeSlot && os != kOpeningSlot && e.opens == opens;
}

// A try that failed part-way may have moved the OS pointer; it goes back to
// the position, which counts only the bytes reported done, so a later call
// (or tellwinfile) carries on from there.
bool givenup(WinFileEntry &e) {
    osSetFilePointer(osof(e), e.position, OsSeekFrom::Begin);
    return false;
}

// Reads one chunk at the position, trying a failed read again after 1 ms
// from the same position. False when every try failed.
bool readchunk(WinFileEntry &e, uint8_t *dst, int32_t want, uint32_t *got) {
    for (int32_t tries = 0; tries < WINFILE_CHUNK_TRIES; ++tries) {
        if (tries > 0) {
            threadsleep(1);
            osSetFilePointer(osof(e), e.position, OsSeekFrom::Begin);
        }
        if (osReadFile(osof(e), dst, uint32_t(want), got))
            return true;
    }
    return givenup(e);
}

bool writechunk(WinFileEntry &e, const uint8_t *src, int32_t want, uint32_t *put) {
    for (int32_t tries = 0; tries < WINFILE_CHUNK_TRIES; ++tries) {
        if (tries > 0)
            threadsleep(1);
        if (osSetFilePointer(osof(e), e.position, OsSeekFrom::Begin) >= 0 &&
            osWriteFile(osof(e), src, uint32_t(want), put))
            return true;
    }
    return givenup(e);
}

// Moves n bytes in chunks of max(4096, block size) with move(done, want,
// &moved), polling between chunks; a failed or short chunk ends the transfer.
// The bytes moved.
template <typename Move>
int32_t inchunks(WinFileEntry &e, int32_t n, Move move) {
    const bool mainthread = ismainthread(THREAD_MAIN) != 0;
    const int32_t chunk = chunksize(e);
    const uint32_t opens = e.opens;
    int32_t total = 0;
    while (total < n) {
        if (total > 0 && !pollbetweenchunks(mainthread, e, opens))
            break;
        int32_t want = std::min(chunk, n - total);
        uint32_t moved = 0;
        if (!move(total, want, &moved))
            break;
        total += int32_t(moved);
        if (int32_t(moved) < want)
            break;
    }
    return total;
}

// Runs op on the entry of an open file under the file lock; fail for a bad handle.
template <typename Result, typename Op>
Result onentry(WinFileHandle handle, Result fail, Op op) {
    Locked guard(files().filelock);
    WinFileEntry *e = entryof(handle);
    return e ? op(*e) : fail;
}

}  // namespace

void initwinfiles(int32_t n) {
    WinFiles &f = files();
    Locked guard(f.tablelock);
    WinFileEntry *old = f.table;
    if (old && tablealive(old))
        return;
    if (n <= 0)
        n = WINFILE_DEFAULT_ENTRIES;
    if (n > std::numeric_limits<int32_t>::max() / int32_t(sizeof(WinFileEntry)))
        return;
    DEBUG_SOURCE();
    auto *table = static_cast<WinFileEntry *>(allocmem(kTableTag, n * int32_t(sizeof(WinFileEntry)), MEM_VMM));
    f.count = 0;
    f.table = table;
    if (!table)
        return;
    std::memset(static_cast<void *>(table), 0xFF, size_t(n) * sizeof(WinFileEntry));
    f.count = n;
}

int32_t openwinfile(const char *name, uint32_t flags, int32_t blocksize, WinFileHandle *handle) {
    if (!handle)
        return 0;
    *handle = 0;
    WinFiles &f = files();
    initwinfiles(0);
    if (!name || std::strlen(name) > size_t(WINFILE_MAX_NAME))
        return 0;
    int32_t slot = takeslot();
    if (slot < 0)
        return 0;

    Locked guard(f.filelock);
    WinFileEntry &e = f.table[slot];
    uint32_t share =
        ((flags & WINFILE_SHAREREAD) ? OsShareRead : 0) | ((flags & WINFILE_SHAREWRITE) ? OsShareWrite : 0);
    OsHandle os = platformCreateFile(name, accessof(flags), share, nullptr, creationof(flags), attributesof(flags), 0);
    int64_t size = os == OsInvalidHandle ? -1 : osGetFileSize(os);
    // Positions and sizes are 32-bit: a larger file cannot be used.
    if (size < 0 || size > std::numeric_limits<int32_t>::max()) {
        if (os != OsInvalidHandle)
            osCloseHandle(os);
        slotstate(e).store(kFreeSlot);
        return 0;
    }
    e.flags = flags;
    e.blocksize = effectiveblocksize(flags, blocksize);
    e.mapping = 0;
    e.view = nullptr;
    e.position = 0;
    e.size = int32_t(size);
    ++e.opens;
    if (flags & WINFILE_MAPPED)
        mapentry(e, os);
    // Last: the slot counts as open once its fields are whole.
    slotstate(e).store(os);
    *handle = ~slot;
    return 1;
}

int32_t closewinfile(WinFileHandle handle) {
    return onentry(handle, 0, [](WinFileEntry &e) {
        if (e.view)
            osUnmapViewOfFile(e.view, e.size);
        if (e.mapping)
            osCloseHandle(e.mapping);
        osCloseHandle(osof(e));
        e.mapping = 0;
        e.view = nullptr;
        slotstate(e).store(kFreeSlot);
        return 1;
    });
}

int32_t readwinfile(WinFileHandle handle, void *buffer, int32_t n) {
    auto *dst = static_cast<uint8_t *>(buffer);
    return onentry(handle, 0, [&](WinFileEntry &e) {
        e.position = std::min(e.position, e.size);
        n = std::min(n, e.size - e.position);
        if (!dst || n <= 0)
            return 0;
        if (ismapped(e)) {
            std::memcpy(dst, e.view + e.position, size_t(n));
            e.position += n;
            return n;
        }
        return inchunks(e, n, [&](int32_t done, int32_t want, uint32_t *got) {
            if (!readchunk(e, dst + done, want, got))
                return false;
            e.position = int32_t(std::min<int64_t>(int64_t(e.position) + *got, e.size));
            return true;
        });
    });
}

int32_t writewinfile(WinFileHandle handle, const void *buffer, int32_t n) {
    const auto *src = static_cast<const uint8_t *>(buffer);
    return onentry(handle, 0, [&](WinFileEntry &e) {
        e.position = std::min(e.position, e.size);
        if (!src || n <= 0)
            return 0;
        if (ismapped(e)) {
            // A mapped file cannot grow; a read-only view would fault on the copy.
            n = std::min(n, e.size - e.position);
            if (!(e.flags & WINFILE_WRITE) || n <= 0)
                return 0;
            std::memcpy(e.view + e.position, src, size_t(n));
            e.position += n;
            return n;
        }
        n = int32_t(std::min<int64_t>(n, std::numeric_limits<int32_t>::max() - int64_t(e.position)));
        return inchunks(e, n, [&](int32_t done, int32_t want, uint32_t *put) {
            if (!writechunk(e, src + done, want, put))
                return false;
            e.position += int32_t(*put);
            e.size = std::max(e.size, e.position);
            return true;
        });
    });
}

int32_t seekwinfile(WinFileHandle handle, int32_t position) {
    return onentry(handle, 0, [&](WinFileEntry &e) {
        int64_t at = position;
        if (e.blocksize > 0) {
            int64_t rest = at % e.blocksize;
            at -= rest < 0 ? rest + e.blocksize : rest;
        }
        at = std::clamp<int64_t>(at, 0, e.size);
        e.position = int32_t(at);
        if (!ismapped(e))
            osSetFilePointer(osof(e), at, OsSeekFrom::Begin);
        return 1;
    });
}

int32_t tellwinfile(WinFileHandle handle) {
    return onentry(handle, 0, [](WinFileEntry &e) {
        if (!ismapped(e)) {
            int64_t at = osSetFilePointer(osof(e), 0, OsSeekFrom::Current);
            e.position = (at < 0 || at > std::numeric_limits<int32_t>::max()) ? 0 : int32_t(at);
        }
        return e.position;
    });
}

int32_t truncwinfile(WinFileHandle handle, int32_t length) {
    return onentry(handle, 0, [&](WinFileEntry &e) {
        // A mapped file cannot change its end under its view. Ending the file
        // at the old pointer after a failed move would cut it short.
        if (ismapped(e) || length < 0 || osSetFilePointer(osof(e), length, OsSeekFrom::Begin) < 0)
            return 0;
        int32_t result = osSetEndOfFile(osof(e));
        e.position = length;
        // The size follows the new end, so later reads and writes stay inside the file.
        if (result)
            e.size = length;
        return result;
    });
}

int32_t getinfowinfile(WinFileHandle handle, uint32_t *flags, int32_t *blocksize, int32_t *size, void *) {
    return onentry(handle, 0, [&](const WinFileEntry &e) {
        if (flags)
            *flags = e.flags;
        if (blocksize)
            *blocksize = e.blocksize;
        if (size)
            *size = e.size;
        return 1;
    });
}

void *mapptrwinfile(WinFileHandle handle) {
    return onentry(handle, static_cast<void *>(nullptr),
                   [](WinFileEntry &e) -> void * { return ismapped(e) ? e.view : nullptr; });
}

int32_t lockwinfile(WinFileHandle handle) {
    return onentry(handle, 0, [](WinFileEntry &) { return entercritical(files().filelock); });
}

int32_t unlockwinfile(WinFileHandle handle) {
    return onentry(handle, 0, [](WinFileEntry &) {
        leavecritical(files().filelock);
        return 1;
    });
}

int32_t setasyncwinfile(WinFileHandle, int32_t) { return 0; }

int32_t getcurrentdir(char *buffer) {
    constexpr uint32_t kBufferSize = 256;
    return buffer ? int32_t(osGetCurrentDirectory(kBufferSize, buffer)) : 0;
}
