// Memory manager: named memory blocks in two heaps.
//
// Heap 0 "MB_RAM" is one zero-filled arena taken from the C heap at start-up;
// its blocks are placed first fit from the bottom (or, on request, from the
// top) and movable blocks can be slid together by compaction. Heap 3 "MB_VMM"
// (the system heap) hands out each block as its own zero-filled run of whole
// pages. Every block has a header, kept apart from the data in a fixed pool
// at the start of the arena, so compaction moves data without moving headers.
//
// Failures are 0 results; nothing here prints or stops the program. Every
// operation that walks or changes a block list runs under one re-entrant lock.
#pragma once

#include <cstdint>

// The header of a named block (also the LOW and HIGH sentinels of each heap).
struct MemBlock {
    void *data;  // first byte of the data; 0 while in the header pool
    char name[12];  // file part of the tag, NUL-padded, unterminated at 12
    int32_t size;  // bytes reserved (requested size rounded to granularity)
    int32_t requested;  // bytes asked for
    uint32_t flags;  // allocation flags as given (MEM_* below)
    uint32_t stamp;  // allocation counter when the block was made
    MemBlock *next;  // next header in the heap's list (ascending data)
    MemBlock *prev;  // previous header
};

// Allocation flags.
constexpr uint32_t MEM_PURGELEVEL = 0x07;  // block: its level; request: lowest level it may purge
constexpr uint32_t MEM_PURGEABLE = 0x08;  // may be freed to satisfy another request
constexpr uint32_t MEM_MOVABLE = 0x10;  // may be moved; on a request: no compaction first
constexpr uint32_t MEM_FROMTOP = 0x20;  // place at the highest address that fits
constexpr uint32_t MEM_ALIGNED = 0x40;  // start on the heap's alignment
constexpr uint32_t MEM_HEAPMASK = 0xF00;  // heap index 0..15 in bits 8-11
constexpr uint32_t MEM_RAM = 0x000;  // heap 0, "MB_RAM"
constexpr uint32_t MEM_VMM = 0x300;  // heap 3, "MB_VMM", the system heap
constexpr uint32_t MEM_SENTINEL = 0x8000;  // set only on a heap's LOW and HIGH headers

// A guarded block from `galloc`: this header, the caller's bytes, then "GEND".
// A freed block's tag reads "GFRE".
struct GallocBlock {
    char tag[4];  // "GMEM"
    int32_t size;  // the caller's size, little-endian
};
static_assert(sizeof(GallocBlock) == 8);

// Flags that library routines pass when they allocate on a caller's behalf; a
// caller that wants those blocks at the top sets it to MEM_FROMTOP around the
// call and back to 0 after it.
extern uint32_t Mem_gAllocFlags;

// Start-up: an arena of at most cap bytes (0: as much as the page file
// allows, less reserve) holding nheaders headers. Returns the arena size or 0.
// A repeated call changes nothing and returns the arena size.
int32_t initmemory(int32_t nheaders, int32_t cap);
int32_t initmemoryreserve(int32_t nheaders, int32_t cap, int32_t reserve);
// 1 once `initmemory` has made the heaps, 0 before (and after
// `releasememory`).
int32_t memoryready();

// Returns every block and the arena to the C heap and undefines the heaps, so
// that `initmemory` may run again (for tests and tools; the game never calls it).
void releasememory();
// How many times the memory manager was released: a module that keeps a
// block across calls notes it beside the block, and a block noted under an
// earlier count went with its arena.
uint32_t memoryreleases();

void *allocmem(const char *tag, int32_t size, uint32_t flags);
void *allocmemalt(const char *tag, int32_t size, uint32_t flags);
MemBlock *allocblock(const char *tag, int32_t size, uint32_t flags);
void freemem(void *address);
void freeblock(MemBlock *header);

int32_t blocksize(const void *address);
void *hdrdata(const MemBlock *header);
int32_t hdrsize(const MemBlock *header);
char *hdrname(MemBlock *header);
MemBlock *findblockdata(const void *address);
MemBlock *findblock(const void *address);
MemBlock *findblockcontaining(const void *address);
int32_t largestfree();
int32_t largestgap(uint32_t flags);

// newsize -1 asks for the room the block can grow to without moving.
int32_t resizeblock(MemBlock *header, int32_t newsize);
int32_t resizemem(void *address, int32_t newsize);

MemBlock *claimnamedblock(const char *name);
void *claimnameddata(const char *name);

void *galloc(int32_t size);
int gfree(void *address);

void pagehint(const void *address, int32_t size);
const char *filepart(const char *path);
char *filepart(char *path);
int32_t availpagefile();
void *pagecalloc(int32_t size);
