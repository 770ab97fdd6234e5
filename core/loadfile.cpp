/*
 * Brings a file's bytes into a new block or the caller's buffer. Each loader first tries to claim
 * a held block of that name and opens the file only when there is none. One block loader reads
 * through a handle and reports progress; the other maps the file and unpacks it if packed. Both
 * pass their result, null included, through the check hook, which the buffer loader does not use.
 */
#include "loadfile.h"

#include <cstring>

#include "archive.h"
#include "asyncreader.h"
#include "debug.h"
#include "file.h"
#include "memory.h"

LoadCheckHook Loadfile_gCheckHook = nullptr;

namespace {

// About 450 bytes a millisecond, plus a fixed cost.
constexpr int32_t kBytesPerMs = 450;
constexpr int32_t kBlockLoadMs = 200;
constexpr int32_t kBufferLoadMs = 400;

// The load-progress rendezvous keeps streamed sound fed during a long read.
void progress(int32_t ms) { runloadhook(ms); }

MemBlock *checked(MemBlock *header, const char *name, uint32_t flags) {
    LoadCheckHook hook = Loadfile_gCheckHook;
    return hook ? hook(header, name, flags) : header;
}

// The whole file in a new block, or 0 (with no block left allocated).
MemBlock *readwhole(const char *name, uint32_t flags) {
    progress(kBlockLoadMs);
    WinFileHandle handle = 0;
    int32_t size = 0;
    if (!openfile(name, &handle, nullptr, &size))
        return nullptr;
    DEBUG_SOURCE();
    // An empty file gets no block, so it loads as null just like a missing one.
    MemBlock *header = size > 0 ? allocblock(name, size, flags) : nullptr;
    if (header) {
        // Integer division: 90000 bytes give 90000 / 450 + 200 = 400 ms, besides the 200 ms
        // reported before the open.
        progress(size / kBytesPerMs + kBlockLoadMs);
        if (readfile(handle, header->data, size) != size) {
            freeblock(header);
            header = nullptr;
        }
    }
    closefile(handle);
    return header;
}

// A block holding the mapped bytes, unpacked when they are packed data.
MemBlock *copyorunpack(const char *name, const uint8_t *data, int32_t size, uint32_t flags) {
    if (size <= 0)
        return nullptr;
    uint32_t unpacked = packedsize(data, size_t(size));
    // Zero means the bytes are not packed and are copied as they stand.
    if (!unpacked) {
        DEBUG_SOURCE();
        MemBlock *header = allocblock(name, size, flags);
        if (header)
            std::memcpy(header->data, data, size_t(size));
        return header;
    }
    DEBUG_SOURCE();
    MemBlock *header = allocblock(name, int32_t(unpacked), flags);
    // A partly unpacked block is freed, so the caller gets the full data or null.
    if (header && unpack(data, size_t(size), header->data, unpacked) != unpacked) {
        freeblock(header);
        header = nullptr;
    }
    return header;
}

}  // namespace

MemBlock *loadfileblock(const char *name, uint32_t flags) {
    MemBlock *header = claimnamedblock(name);
    if (!header)
        header = readwhole(name, flags);
    return checked(header, name, flags);
}

void *loadfile(const char *name, uint32_t flags) { return hdrdata(loadfileblock(name, flags)); }

MemBlock *loadfileunpackblock(const char *name, uint32_t flags) {
    MemBlock *header = claimnamedblock(name);
    if (!header) {
        WinFileHandle handle = 0;
        int32_t size = 0;
        auto *data = static_cast<const uint8_t *>(openmappedfile(name, &handle, nullptr, &size));
        if (data)
            header = copyorunpack(name, data, size, flags);
        closefile(handle);
    }
    return checked(header, name, flags);
}

void *loadfileunpack(const char *name, uint32_t flags) { return hdrdata(loadfileunpackblock(name, flags)); }

void *loadfileto(const char *name, void *buffer, int32_t capacity) {
    if (!buffer)
        return nullptr;
    // A claimed block is used up whether or not it fits: with capacity 100, a 120-byte block is
    // freed, the buffer stays untouched and the file is not tried.
    if (void *claimed = claimnameddata(name)) {
        int32_t size = blocksize(claimed);
        bool fits = size <= capacity;
        if (fits)
            std::memcpy(buffer, claimed, size_t(size));
        freemem(claimed);
        return fits ? buffer : nullptr;
    }
    progress(kBufferLoadMs);
    WinFileHandle handle = 0;
    int32_t size = 0;
    if (!openfile(name, &handle, nullptr, &size))
        return nullptr;
    bool loaded = false;
    if (size > 0 && size <= capacity) {
        progress(size / kBytesPerMs + kBufferLoadMs);
        // A short read returns null but may already have changed part of the buffer.
        loaded = readfile(handle, buffer, size) == size;
    }
    closefile(handle);
    return loaded ? buffer : nullptr;
}
