// Memory manager: see memory.h.
#include "core/memory.h"

#include "core/memcopy.h"
#include "core/memgaps.h"
#include "core/memory_internal.h"

#include <sys/sysinfo.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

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
    // Rounding to the alignment changes no block boundary of this heap, so
    // aligned requests may be placed through the gap table too.
    bool alignedgaps;
};

// The live blocks by data address, so that freeing and looking up a block
// never walks a list: open addressing with linear probing, at most half full
// (every live block has its own data address; sentinels are not entered).
struct BlockIndex {
    std::vector<MemBlock *> slots;
    int shift = 64;  // 64 - log2(slot count)
};

struct MemState {
    std::recursive_mutex lock;
    MemHeap heaps[kHeapCount];
    MemBlock *pool;  // free headers, linked through next
    uint32_t counter;
    unsigned char *arena;
    int32_t arenasize;
    BlockIndex index;
    // The gaps of heap 0 ("MB_RAM"): every block of its list but LOW.
    GapTable ramgaps;
    // Blocks that compaction may move, per heap: with none, a compaction pass
    // would walk the whole list to find nothing, so it is skipped.
    int32_t movables[kHeapCount];
    // How many times releasememory ran (under lock, as the rest); outlives
    // the arena.
    uint32_t releases;
};

// Never destroyed: threads may still allocate while the process exits.
[[gnu::always_inline]] inline MemState &mem() {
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

BlockIndex &blockindex() { return mem().index; }

size_t homeslot(const BlockIndex &index, const void *data) {
    // Data addresses differ in their high bits; the multiply spreads them.
    return size_t((uint64_t(addr(data)) * 0x9E3779B97F4A7C15ull) >> index.shift);
}

void createindex(int32_t nheaders) {
    BlockIndex &index = blockindex();
    size_t count = 16;
    index.shift = 60;
    while (count < size_t(nheaders) * 2) {
        count *= 2;
        --index.shift;
    }
    index.slots.assign(count, nullptr);
}

void indexadd(MemBlock *b) {
    BlockIndex &index = blockindex();
    const size_t mask = index.slots.size() - 1;
    size_t i = homeslot(index, b->data);
    while (index.slots[i])
        i = (i + 1) & mask;
    index.slots[i] = b;
}

MemBlock *indexfind(const void *data) {
    const BlockIndex &index = blockindex();
    if (index.slots.empty())
        return nullptr;
    const size_t mask = index.slots.size() - 1;
    for (size_t i = homeslot(index, data); index.slots[i]; i = (i + 1) & mask)
        if (index.slots[i]->data == data)
            return index.slots[i];
    return nullptr;
}

// Backward-shift deletion: later entries of the probe run move up into the
// hole whenever the hole lies on their way from their home slot.
void indexremove(const MemBlock *b) {
    BlockIndex &index = blockindex();
    const size_t mask = index.slots.size() - 1;
    size_t hole = homeslot(index, b->data);
    while (index.slots[hole] != b)
        hole = (hole + 1) & mask;
    for (size_t j = (hole + 1) & mask; index.slots[j]; j = (j + 1) & mask) {
        const size_t home = homeslot(index, index.slots[j]->data);
        if (((j - home) & mask) >= ((j - hole) & mask)) {
            index.slots[hole] = index.slots[j];
            hole = j;
        }
    }
    index.slots[hole] = nullptr;
}

int32_t headerno(const MemBlock *b) { return int32_t(b - reinterpret_cast<const MemBlock *>(mem().arena)); }
MemBlock *headerat(int32_t n) { return reinterpret_cast<MemBlock *>(mem().arena) + n; }

// Free bytes between the end of the block before b and b's start.
uint32_t gapbefore(const MemBlock *b) {
    const uintptr_t end = blockend(b->prev), start = addr(b->data);
    return start > end ? uint32_t(start - end) : 0;
}

// b's start or the end of the block before it moved, its place in the list
// did not.
void gapchanged(const MemBlock *b) {
    GapTable &gaps = mem().ramgaps;
    const int32_t n = headerno(b);
    if (gaps.contains(n))
        gaps.setgap(n, gapbefore(b));
}

// Every change of a live block's data address goes through here.
void setdata(MemBlock *b, void *data) {
    indexremove(b);
    b->data = data;
    indexadd(b);
    if (mem().ramgaps.contains(headerno(b))) {
        gapchanged(b);
        gapchanged(b->next);
    }
}

// And every change of its reserved size.
void setsize(MemBlock *b, int32_t size) {
    b->size = size;
    if (mem().ramgaps.contains(headerno(b)))
        gapchanged(b->next);
}

int32_t &movablecount(const MemBlock *b) { return mem().movables[heapindex(b->flags)]; }

// Every change of a live block's flags goes through here.
void setflags(MemBlock *b, uint32_t flags) {
    movablecount(b) -= movable(b);
    b->flags = flags;
    movablecount(b) += movable(b);
}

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
    GapTable &gaps = mem().ramgaps;
    if (gaps.contains(headerno(b)))
        gaps.erase(headerno(b), gapbefore(b->next));
}

void linkafter(MemBlock *b, MemBlock *at) {
    b->prev = at;
    b->next = at->next;
    at->next->prev = b;
    at->next = b;
    if (heapindex(b->flags) == kRamHeap) {
        const bool first = at == mem().heaps[kRamHeap].first;
        mem().ramgaps.insert(headerno(b), first ? GapTable::kNone : headerno(at), gapbefore(b), gapbefore(b->next));
    }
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
    indexadd(h);
    movablecount(h) += movable(h);
}

// Packs the movable blocks strictly between bound and limit toward bound:
// toward the top when Up (bound is above limit), else toward the bottom.
// A gap's neighbour on the far side slides into it; a movable block farther
// away jumps into it when it fits. Returns whether anything moved.
template <bool Up>
bool compact(MemBlock *bound, MemBlock *limit) {
    if (movablecount(bound) == 0)
        return false;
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
            if (m == g) {
                setdata(m, to);
            } else {
                unlink(m);
                setdata(m, to);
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
    indexremove(b);
    movablecount(b) -= movable(b);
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

// Whether the gap table answers this request as the list walk would.
bool bygaptable(const MemHeap &heap, uint32_t flags) {
    return &heap == &mem().heaps[kRamHeap] && (!(flags & MEM_ALIGNED) || heap.alignedgaps);
}

MemBlock *placeat(uintptr_t pos, MemBlock *after, const char *tag, int64_t reserved, int32_t size, uint32_t flags) {
    MemBlock *h = popheader();
    fillheader(h, tag, ptr(pos), reserved, size, flags);
    linkafter(h, after);
    return h;
}

// First fit from the bottom: the lowest gap that holds reserved bytes.
MemBlock *placebottomup(const MemHeap &heap, const char *tag, int64_t reserved, int32_t size, uint32_t flags) {
    if (bygaptable(heap, flags)) {
        const int32_t n = mem().ramgaps.lowest(uint32_t(reserved));
        if (n == GapTable::kNone)
            return nullptr;
        MemBlock *b = headerat(n);
        return placeat(blockend(b->prev), b->prev, tag, reserved, size, flags);
    }
    uintptr_t amask = (flags & MEM_ALIGNED) ? heap.alignmask : 0;
    uintptr_t pos = roundup(addr(heap.first->data), amask);
    for (MemBlock *b = heap.first->next;; b = b->next) {
        uintptr_t start = addr(b->data);
        if (pos < start && start - pos >= uintptr_t(reserved))
            return placeat(pos, b->prev, tag, reserved, size, flags);
        if (b == heap.last)
            return nullptr;
        pos = roundup(blockend(b), amask);
    }
}

// First fit from the top: the highest gap that holds reserved bytes.
MemBlock *placetopdown(const MemHeap &heap, const char *tag, int64_t reserved, int32_t size, uint32_t flags) {
    if (bygaptable(heap, flags)) {
        const int32_t n = mem().ramgaps.highest(uint32_t(reserved));
        if (n == GapTable::kNone)
            return nullptr;
        MemBlock *b = headerat(n);
        return placeat(addr(b->data) - uintptr_t(reserved), b->prev, tag, reserved, size, flags);
    }
    uintptr_t amask = (flags & MEM_ALIGNED) ? heap.alignmask : 0;
    uintptr_t top = rounddown(addr(heap.last->data), amask);
    for (MemBlock *b = heap.last->prev;; b = b->prev) {
        uintptr_t end = roundup(blockend(b), amask);
        if (end < top && top - end >= uintptr_t(reserved))
            return placeat(top - uintptr_t(reserved), b, tag, reserved, size, flags);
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
MemBlock *finddata(const void *address) { return address ? indexfind(address) : nullptr; }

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
    heap.alignedgaps = alignment <= granularity && ((addr(low) | addr(high)) & heap.alignmask) == 0;
    if (index == kRamHeap) {
        GapTable &gaps = mem().ramgaps;
        gaps.insert(headerno(heap.last), GapTable::kNone, gapbefore(heap.last), 0);
    }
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
    setdata(b, data);
    b->size = int32_t(reserved);
    b->requested = newsize;
    return newsize;
}

// Moves a block to a fresh bottom-up place of newsize bytes; the header keeps
// its identity and takes over the new place in the list.
bool relocate(MemBlock *b, int32_t newsize) {
    // The block must not be purged to make room for its own new place.
    const uint32_t flags = b->flags;
    setflags(b, flags & ~MEM_PURGEABLE);
    MemBlock *fresh = allocate("RESIZE", newsize, flags & MEM_HEAPMASK);
    setflags(b, flags);
    if (!fresh)
        return false;
    movemem(b->data, fresh->data, b->requested);
    unlink(b);
    MemBlock *after = fresh->prev;
    void *data = fresh->data;
    b->size = fresh->size;
    b->requested = fresh->requested;
    releaseblock(fresh);
    setdata(b, data);
    linkafter(b, after);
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
            setsize(b, int32_t(need));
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
    createindex(nheaders);
    m.ramgaps.reset(nheaders);
    defineheap(kRamHeap, "MB_RAM", MEM_RAM, base + poolbytes, base + size, 16, 16);
    defineheap(kSystemHeap, "MB_VMM", MEM_VMM, nullptr, nullptr, 4096, 4096);
    return m.arenasize;
}

int32_t memoryready() {
    MemState &m = mem();
    Guard guard(m.lock);
    return m.arena ? 1 : 0;
}

uint32_t memoryreleases() {
    MemState &m = mem();
    Guard guard(m.lock);
    return m.releases;
}

void releasememory() {
    MemState &m = mem();
    Guard guard(m.lock);
    ++m.releases;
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
    m.index = BlockIndex{};
    m.ramgaps.reset(0);
    for (int32_t &count : m.movables)
        count = 0;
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
    setflags(b, b->flags & ~MEM_PURGEABLE);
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
    // Backwards from the end: the last separator is the first one met.
    for (const char *c = path + std::strlen(path); c != path; --c)
        if (c[-1] == '\\' || c[-1] == ':' || c[-1] == '/')
            return c;
    return path;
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

bool memindexconsistent() {
    MemState &m = mem();
    Guard guard(m.lock);
    size_t live = 0;
    for (int index = 0; index < kHeapCount; ++index) {
        const MemHeap &heap = m.heaps[index];
        if (!heap.first)
            continue;
        int32_t movables = 0;
        for (MemBlock *b = heap.first->next; b != heap.last; b = b->next, ++live) {
            movables += movable(b);
            if (indexfind(b->data) != b)
                return false;
        }
        if (movables != m.movables[index])
            return false;
    }
    size_t entries = 0;
    for (const MemBlock *b : m.index.slots)
        entries += b != nullptr;
    if (entries != live)
        return false;
    const MemHeap &heap = m.heaps[kRamHeap];
    if (!heap.first)
        return true;
    for (MemBlock *b = heap.first->next;; b = b->next) {
        for (uint32_t size : {gapbefore(b), gapbefore(b) + 16}) {
            if (size == 0)
                continue;
            MemBlock *lowest = nullptr, *highest = nullptr;
            for (MemBlock *c = heap.first->next;; c = c->next) {
                if (gapbefore(c) >= size) {
                    highest = c;
                    if (!lowest)
                        lowest = c;
                }
                if (c == heap.last)
                    break;
            }
            const int32_t low = m.ramgaps.lowest(size), high = m.ramgaps.highest(size);
            if ((lowest ? headerno(lowest) : GapTable::kNone) != low ||
                (highest ? headerno(highest) : GapTable::kNone) != high)
                return false;
        }
        if (b == heap.last)
            return true;
    }
}
