// Memory manager: see memory.h.
#include "core/memory.h"

#include "core/memcopy.h"

#include <sys/sysinfo.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>

uint32_t Mem_gAllocFlags = 0;

namespace {

constexpr int kHeapCount = 16;
constexpr int kRamHeap = 0;
constexpr int kSystemHeap = 3;
constexpr int64_t kArenaStep = 524288;  // arena size given up per failed try
constexpr int32_t kMaxGallocSize = 0x2000000;

struct MemHeap {
    MemBlock *first;  // LOW sentinel; null while the heap is not defined
    MemBlock *last;  // HIGH sentinel
    uintptr_t sizemask;
    uintptr_t alignmask;
};

struct MemState {
    std::recursive_mutex lock;
    MemHeap heaps[kHeapCount];
    MemBlock *pool;  // free headers, linked through next
    uint32_t counter;
    unsigned char *arena;
    int32_t arenasize;
};

// Never destroyed: threads may still allocate while the process exits.
MemState &mem() {
    static MemState *state = new MemState();
    return *state;
}

using Guard = std::lock_guard<std::recursive_mutex>;

uintptr_t addr(const void *p) { return reinterpret_cast<uintptr_t>(p); }
void *ptr(uintptr_t a) { return reinterpret_cast<void *>(a); }
uintptr_t blockend(const MemBlock *b) { return addr(b->data) + uintptr_t(b->size); }
uintptr_t roundup(uintptr_t v, uintptr_t mask) { return (v + mask) & ~mask; }
uintptr_t rounddown(uintptr_t v, uintptr_t mask) { return v & ~mask; }
bool movable(const MemBlock *b) { return (b->flags & (MEM_PURGEABLE | MEM_MOVABLE)) != 0; }
int heapindex(uint32_t flags) { return int((flags & MEM_HEAPMASK) >> 8); }

long pagesize() {
    static const long size = sysconf(_SC_PAGESIZE);
    return size;
}

// Reserved size for a request, or -1 when it does not fit in 31 bits.
int64_t reservedsize(int64_t size, uintptr_t mask) {
    int64_t r = (size + int64_t(mask)) & ~int64_t(mask);
    return r > std::numeric_limits<int32_t>::max() ? -1 : r;
}

void copyname(MemBlock *b, const char *tag) {
    std::memset(b->name, 0, sizeof b->name);
    const char *part = tag ? filepart(tag) : "";
    for (size_t i = 0; i < sizeof b->name && part[i]; ++i)
        b->name[i] = part[i];
}

MemBlock *popheader() {
    MemState &m = mem();
    MemBlock *h = m.pool;
    if (h)
        m.pool = h->next;
    return h;
}

void pushheader(MemBlock *h) {
    MemState &m = mem();
    h->data = nullptr;
    h->prev = nullptr;
    h->next = m.pool;
    m.pool = h;
}

void unlink(MemBlock *b) {
    b->prev->next = b->next;
    b->next->prev = b->prev;
}

void linkafter(MemBlock *b, MemBlock *at) {
    b->prev = at;
    b->next = at->next;
    at->next->prev = b;
    at->next = b;
}

void linkbefore(MemBlock *b, MemBlock *at) { linkafter(b, at->prev); }

void fillheader(MemBlock *h, const char *tag, void *data, int64_t reserved, int32_t size, uint32_t flags) {
    MemState &m = mem();
    h->data = data;
    copyname(h, tag);
    h->size = int32_t(reserved);
    h->requested = size;
    h->flags = flags;
    h->stamp = m.counter++;
}

// Packs the movable blocks strictly between bound and limit toward bound:
// toward the top when Up (bound is above limit), else toward the bottom.
// A gap's neighbour on the far side slides into it; a movable block farther
// away jumps into it when it fits. Returns whether anything moved.
template <bool Up>
bool compact(MemBlock *bound, MemBlock *limit) {
    auto onward = [](MemBlock *b) { return Up ? b->prev : b->next; };
    auto gapbetween = [](MemBlock *near, MemBlock *far) -> uintptr_t {
        uintptr_t lo = blockend(Up ? far : near), hi = addr(Up ? near->data : far->data);
        return hi > lo ? hi - lo : 0;
    };
    bool moved = false;
    MemBlock *near = bound;  // the fixed side of the gap being filled
    while (near != limit) {
        MemBlock *g = onward(near);
        if (g == limit)
            break;
        uintptr_t gap = gapbetween(near, g);
        if (gap == 0) {
            near = g;
            continue;
        }
        MemBlock *m = g;
        while (m != limit && !movable(m))
            m = onward(m);
        if (m == limit)
            break;
        if (m == g || gap >= uintptr_t(m->size)) {
            void *to = ptr(Up ? addr(near->data) - uintptr_t(m->size) : blockend(near));
            movemem(m->data, to, m->requested);
            m->data = to;
            if (m != g) {
                unlink(m);
                if (Up)
                    linkbefore(m, near);
                else
                    linkafter(m, near);
            }
            moved = true;
            near = m;
        } else {
            near = g;
        }
    }
    return moved;
}

bool compactup(MemBlock *upper, MemBlock *lower) { return compact<true>(upper, lower); }
bool compactdown(MemBlock *lower, MemBlock *upper) { return compact<false>(lower, upper); }

void releaseblock(MemBlock *b) {
    unlink(b);
    if (heapindex(b->flags) == kSystemHeap)
        std::free(b->data);
    pushheader(b);
}

// Frees the purgeable block of the request's heap with the highest level not
// below the request's level, the oldest among equals.
bool purgeone(uint32_t flags) {
    MemState &m = mem();
    const MemHeap &heap = m.heaps[heapindex(flags)];
    uint32_t minlevel = flags & MEM_PURGELEVEL;
    MemBlock *victim = nullptr;
    for (MemBlock *b = heap.first->next; b != heap.last; b = b->next) {
        uint32_t level = b->flags & MEM_PURGELEVEL;
        if (!(b->flags & MEM_PURGEABLE) || level < minlevel)
            continue;
        if (!victim) {
            victim = b;
            continue;
        }
        uint32_t best = victim->flags & MEM_PURGELEVEL;
        if (level > best || (level == best && m.counter - b->stamp > m.counter - victim->stamp))
            victim = b;
    }
    if (!victim)
        return false;
    releaseblock(victim);
    return true;
}

// First fit from the bottom: the lowest gap that holds reserved bytes.
MemBlock *placebottomup(const MemHeap &heap, const char *tag, int64_t reserved, int32_t size, uint32_t flags) {
    uintptr_t amask = (flags & MEM_ALIGNED) ? heap.alignmask : 0;
    uintptr_t pos = roundup(addr(heap.first->data), amask);
    for (MemBlock *b = heap.first->next;; b = b->next) {
        uintptr_t start = addr(b->data);
        if (pos < start && start - pos >= uintptr_t(reserved)) {
            MemBlock *h = popheader();
            fillheader(h, tag, ptr(pos), reserved, size, flags);
            linkbefore(h, b);
            return h;
        }
        if (b == heap.last)
            return nullptr;
        pos = roundup(blockend(b), amask);
    }
}

// First fit from the top: the highest gap that holds reserved bytes.
MemBlock *placetopdown(const MemHeap &heap, const char *tag, int64_t reserved, int32_t size, uint32_t flags) {
    uintptr_t amask = (flags & MEM_ALIGNED) ? heap.alignmask : 0;
    uintptr_t top = rounddown(addr(heap.last->data), amask);
    for (MemBlock *b = heap.last->prev;; b = b->prev) {
        uintptr_t end = roundup(blockend(b), amask);
        if (end < top && top - end >= uintptr_t(reserved)) {
            MemBlock *h = popheader();
            fillheader(h, tag, ptr(top - uintptr_t(reserved)), reserved, size, flags);
            linkafter(h, b);
            return h;
        }
        if (b == heap.first)
            return nullptr;
        top = rounddown(addr(b->data), amask);
    }
}

MemBlock *allocsystem(const MemHeap &heap, const char *tag, int64_t reserved, int32_t size, uint32_t flags) {
    void *data = pagecalloc(int32_t(reserved));
    if (!data)
        return nullptr;
    MemBlock *h = popheader();
    fillheader(h, tag, data, reserved, size, flags);
    linkafter(h, heap.first);
    return h;
}

MemBlock *allocate(const char *tag, int32_t size, uint32_t flags) {
    MemState &m = mem();
    const MemHeap &heap = m.heaps[heapindex(flags)];
    if (!heap.first || size < 0 || !m.pool)
        return nullptr;
    // An empty request still takes the heap's smallest block (one granule),
    // so that callers sizing from a count of 0 get a block of their own.
    int64_t reserved = reservedsize(size > 0 ? size : 1, (flags & MEM_ALIGNED) ? heap.alignmask : heap.sizemask);
    if (reserved < 0)
        return nullptr;
    if (heapindex(flags) == kSystemHeap)
        return allocsystem(heap, tag, reserved, size, flags);

    bool fromtop = (flags & MEM_FROMTOP) != 0;
    auto compact = [&] {
        if (fromtop)
            compactdown(heap.first, heap.last);
        else
            compactup(heap.last, heap.first);
    };
    if (!(flags & MEM_MOVABLE))
        compact();
    for (;;) {
        MemBlock *h =
            fromtop ? placetopdown(heap, tag, reserved, size, flags) : placebottomup(heap, tag, reserved, size, flags);
        if (h)
            return h;
        if (!purgeone(flags))
            return nullptr;
        compact();
    }
}

// The block whose data starts at address, or null; sentinels never match.
MemBlock *finddata(const void *address) {
    if (!address)
        return nullptr;
    for (const MemHeap &heap : mem().heaps) {
        if (!heap.first)
            continue;
        for (MemBlock *b = heap.first->next; b != heap.last; b = b->next)
            if (b->data == address)
                return b;
    }
    return nullptr;
}

bool liveblock(const MemBlock *b) { return b && b->data && !(b->flags & MEM_SENTINEL); }

void defineheap(int index, const char *name, uint32_t flags, void *low, void *high, uintptr_t granularity,
                uintptr_t alignment) {
    MemHeap &heap = mem().heaps[index];
    char text[16];
    heap.first = popheader();
    heap.last = popheader();
    std::snprintf(text, sizeof text, "LOW %-8s", name);
    std::memcpy(heap.first->name, text, sizeof heap.first->name);
    std::snprintf(text, sizeof text, "HIGH %-7s", name);
    std::memcpy(heap.last->name, text, sizeof heap.last->name);
    heap.first->data = low;
    heap.last->data = high;
    heap.first->flags = flags | MEM_SENTINEL;
    heap.last->flags = flags | MEM_SENTINEL | MEM_FROMTOP;
    heap.first->size = heap.last->size = 0;
    heap.first->requested = heap.last->requested = 0;
    heap.first->prev = heap.last->next = nullptr;
    heap.first->next = heap.last;
    heap.last->prev = heap.first;
    heap.sizemask = granularity - 1;
    heap.alignmask = alignment - 1;
}

// Takes the arena from the C heap, giving up kArenaStep bytes per failed try.
unsigned char *takearena(int64_t &size) {
    uintptr_t pagemask = uintptr_t(pagesize() - 1);
    for (;;) {
        size = int64_t(roundup(uintptr_t(size), pagemask));
        if (size > 0)
            if (void *p = std::calloc(size_t(size), 1))
                return static_cast<unsigned char *>(p);
        if (size < kArenaStep)
            return nullptr;
        size -= kArenaStep;
    }
}

int32_t resizesystem(MemBlock *b, int32_t newsize) {
    if (newsize == -1)
        return b->size;
    if (newsize < 0)
        return 0;
    if (newsize <= b->size) {
        b->requested = newsize;
        return newsize;
    }
    int64_t reserved = reservedsize(newsize, uintptr_t(pagesize() - 1));
    void *data = reserved < 0 ? nullptr : pagecalloc(newsize);
    if (!data)
        return 0;
    std::memcpy(data, b->data, size_t(b->requested));
    std::free(b->data);
    b->data = data;
    b->size = int32_t(reserved);
    b->requested = newsize;
    return newsize;
}

// Moves a block to a fresh bottom-up place of newsize bytes; the header keeps
// its identity and takes over the new place in the list.
bool relocate(MemBlock *b, int32_t newsize) {
    // The block must not be purged to make room for its own new place.
    uint32_t purgeable = b->flags & MEM_PURGEABLE;
    b->flags &= ~MEM_PURGEABLE;
    MemBlock *fresh = allocate("RESIZE", newsize, b->flags & MEM_HEAPMASK);
    b->flags |= purgeable;
    if (!fresh)
        return false;
    movemem(b->data, fresh->data, b->requested);
    unlink(b);
    linkafter(b, fresh);
    unlink(fresh);
    b->data = fresh->data;
    b->size = fresh->size;
    b->requested = fresh->requested;
    pushheader(fresh);
    return true;
}

int32_t resizeram(MemBlock *b, int32_t newsize) {
    const MemHeap &heap = mem().heaps[heapindex(b->flags)];
    if (newsize < -1)
        return 0;
    // A block keeps at least one granule so that no two blocks share a start.
    int64_t need = reservedsize(newsize > 0 ? newsize : 1, heap.sizemask);
    bool tryup = true;
    for (;;) {
        int64_t room = int64_t(rounddown(addr(b->next->data) - addr(b->data), heap.sizemask));
        if (newsize >= 0 && need >= 0 && need <= room) {
            b->size = int32_t(need);
            b->requested = newsize;
            return newsize;
        }
        if (tryup && movable(b->next)) {
            if (compactup(heap.last, b))
                continue;
            tryup = false;
        }
        if (b->flags & MEM_MOVABLE) {
            if (compactdown(heap.first, b->next))
                continue;
            if (newsize >= 0 && need >= 0)
                return relocate(b, newsize) ? newsize : 0;
        }
        return newsize == -1 ? int32_t(room) : 0;
    }
}

}  // namespace

int32_t initmemory(int32_t nheaders, int32_t cap) { return initmemoryreserve(nheaders, cap, 0); }

int32_t memoryready() {
    MemState &m = mem();
    std::lock_guard<std::recursive_mutex> guard(m.lock);
    return m.arena ? 1 : 0;
}

int32_t initmemoryreserve(int32_t nheaders, int32_t cap, int32_t reserve) {
    MemState &m = mem();
    Guard guard(m.lock);
    if (m.arena)
        return m.arenasize;
    if (nheaders < 4)
        return 0;
    int64_t size = (int64_t(availpagefile()) - reserve) & ~int64_t(15);
    if (cap != 0 && cap < size)
        size = cap & ~int64_t(15);
    if (size <= 0)
        return 0;
    // The heap starts on a 16-byte boundary whatever the header count.
    int64_t poolbytes = int64_t(roundup(uintptr_t(nheaders) * sizeof(MemBlock), 15));
    unsigned char *base = takearena(size);
    if (!base)
        return 0;
    if (size <= poolbytes) {
        std::free(base);
        return 0;
    }
    auto *headers = reinterpret_cast<MemBlock *>(base);
    m.pool = nullptr;
    for (int32_t i = nheaders; i-- > 0;)
        pushheader(&headers[i]);
    m.arena = base;
    m.arenasize = int32_t(size);
    defineheap(kRamHeap, "MB_RAM", MEM_RAM, base + poolbytes, base + size, 16, 16);
    defineheap(kSystemHeap, "MB_VMM", MEM_VMM, nullptr, nullptr, 4096, 4096);
    return m.arenasize;
}

void releasememory() {
    MemState &m = mem();
    Guard guard(m.lock);
    for (MemHeap &heap : m.heaps) {
        if (heap.first && heapindex(heap.first->flags) == kSystemHeap)
            for (MemBlock *b = heap.first->next; b != heap.last; b = b->next)
                std::free(b->data);
        heap = MemHeap{};
    }
    std::free(m.arena);
    m.arena = nullptr;
    m.arenasize = 0;
    m.pool = nullptr;
    m.counter = 0;
}

MemBlock *allocblock(const char *tag, int32_t size, uint32_t flags) {
    Guard guard(mem().lock);
    return allocate(tag, size, flags);
}

void *allocmem(const char *tag, int32_t size, uint32_t flags) {
    MemBlock *b = allocblock(tag, size, flags);
    return b ? b->data : nullptr;
}

void *allocmemalt(const char *tag, int32_t size, uint32_t flags) { return allocmem(tag, size, flags); }

void freeblock(MemBlock *header) {
    Guard guard(mem().lock);
    // A header already back in the pool, or a sentinel, is no block to free.
    if (liveblock(header))
        releaseblock(header);
}

void freemem(void *address) {
    Guard guard(mem().lock);
    if (MemBlock *b = finddata(address))
        releaseblock(b);
}

int32_t blocksize(const void *address) {
    Guard guard(mem().lock);
    MemBlock *b = finddata(address);
    return b ? b->requested : 0;
}

void *hdrdata(const MemBlock *header) { return header ? header->data : nullptr; }
int32_t hdrsize(const MemBlock *header) { return header ? header->requested : 0; }
char *hdrname(MemBlock *header) { return header ? header->name : nullptr; }

MemBlock *findblockdata(const void *address) {
    Guard guard(mem().lock);
    return finddata(address);
}

MemBlock *findblock(const void *address) { return findblockdata(address); }

MemBlock *findblockcontaining(const void *address) {
    MemState &m = mem();
    Guard guard(m.lock);
    uintptr_t a = addr(address);
    for (const MemHeap &heap : m.heaps) {
        if (!heap.first)
            continue;
        for (MemBlock *b = heap.first->next; b != heap.last; b = b->next)
            if (addr(b->data) <= a && a < addr(b->data) + uintptr_t(b->requested))
                return b;
    }
    return nullptr;
}

int32_t largestgap(uint32_t flags) {
    MemState &m = mem();
    Guard guard(m.lock);
    int index = heapindex(flags);
    if (index == kSystemHeap)
        return availpagefile();
    const MemHeap &heap = m.heaps[index];
    if (!heap.first)
        return 0;
    compactup(heap.last, heap.first);
    uintptr_t largest = 0;
    for (MemBlock *b = heap.first; b != heap.last; b = b->next) {
        uintptr_t end = blockend(b), next = addr(b->next->data);
        if (next > end && next - end > largest)
            largest = next - end;
    }
    return int32_t(largest);
}

int32_t largestfree() { return largestgap(0); }

int32_t resizeblock(MemBlock *header, int32_t newsize) {
    Guard guard(mem().lock);
    if (!liveblock(header))
        return 0;
    if (heapindex(header->flags) == kSystemHeap)
        return resizesystem(header, newsize);
    return resizeram(header, newsize);
}

int32_t resizemem(void *address, int32_t newsize) {
    Guard guard(mem().lock);
    return resizeblock(finddata(address), newsize);
}

MemBlock *claimnamedblock(const char *name) {
    MemState &m = mem();
    Guard guard(m.lock);
    const MemHeap &heap = m.heaps[kRamHeap];
    if (!heap.first || !name)
        return nullptr;
    const char *wanted = filepart(name);
    MemBlock *b = heap.first->next;
    while (b != heap.last && !((b->flags & MEM_PURGEABLE) && std::strncmp(b->name, wanted, 12) == 0))
        b = b->next;
    if (b == heap.last)
        return nullptr;
    b->flags &= ~MEM_PURGEABLE;
    if (b->flags & MEM_MOVABLE)
        return b;
    char blockname[13] = {};
    std::memcpy(blockname, b->name, 12);
    MemBlock *fresh = allocate(blockname, b->requested, b->flags);
    if (!fresh)
        return b;
    movemem(b->data, fresh->data, b->requested);
    releaseblock(b);
    return fresh;
}

void *claimnameddata(const char *name) { return hdrdata(claimnamedblock(name)); }

void *galloc(int32_t size) {
    if (size < 1 || size > std::numeric_limits<int32_t>::max() - 12)
        return nullptr;
    auto *p = static_cast<unsigned char *>(allocmem("galloc", size + 12, MEM_VMM));
    if (!p)
        return nullptr;
    GallocBlock head{{'G', 'M', 'E', 'M'}, size};
    std::memcpy(p, &head, sizeof head);
    std::memcpy(p + sizeof head + size, "GEND", 4);
    return p + sizeof head;
}

int gfree(void *address) {
    Guard guard(mem().lock);
    if (addr(address) < sizeof(GallocBlock))
        return 0;
    auto *start = static_cast<unsigned char *>(address) - sizeof(GallocBlock);
    // Read the guards only inside a live block that starts at the header.
    MemBlock *b = finddata(start);
    if (!b || b->requested < int32_t(sizeof(GallocBlock) + 4))
        return 0;
    GallocBlock head;
    std::memcpy(&head, start, sizeof head);
    if (std::memcmp(head.tag, "GMEM", 4) != 0 || head.size <= 0 || head.size >= kMaxGallocSize)
        return 0;
    if (int64_t(head.size) + 12 > b->requested)
        return 0;
    if (std::memcmp(start + sizeof head + head.size, "GEND", 4) != 0)
        return 0;
    std::memcpy(start, "GFRE", 4);
    releaseblock(b);
    return 1;
}

void pagehint(const void *, int32_t) {}

const char *filepart(const char *path) {
    if (!path)
        return nullptr;
    const char *part = path;
    for (const char *c = path; *c; ++c)
        if (*c == '\\' || *c == ':' || *c == '/')
            part = c + 1;
    return part;
}

char *filepart(char *path) { return const_cast<char *>(filepart(static_cast<const char *>(path))); }

int32_t availpagefile() {
    struct sysinfo info;
    if (sysinfo(&info) != 0)
        return 0;
    uint64_t bytes = (uint64_t(info.freeram) + info.bufferram + info.freeswap) * info.mem_unit;
    return int32_t(bytes > 0x7FFFFFFFu ? 0x7FFFFFFFu : bytes);
}

void *pagecalloc(int32_t size) {
    if (size <= 0)
        return nullptr;
    size_t page = size_t(pagesize());
    size_t bytes = (size_t(size) + page - 1) / page * page;
    void *p = std::aligned_alloc(page, bytes);
    if (p)
        std::memset(p, 0, bytes);
    return p;
}
