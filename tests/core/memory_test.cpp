/*
 * Exercises an allocator that has a main heap inside one fixed arena, a system heap served in
 * pages, and a pool of block headers that both heaps draw on. Tests on the Memory fixture start
 * with a new arena and compare against its untouched free size, so they do not depend on one
 * another. Expected addresses follow from 16-byte rounding in the main heap and 4096-byte pages in
 * the system heap. Blocks that compaction may slide are followed by their header, because a data
 * pointer to them goes stale. The last two tests run long random sequences, one of them on two
 * threads.
 */
#include "core/core.h"
#include "core/memory_internal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int32_t kArena = 1 << 20;
// Four of these headers become list sentinels, two for each heap, which leaves 60 for blocks.
constexpr int32_t kHeaders = 64;

uintptr_t at(const void *p) { return reinterpret_cast<uintptr_t>(p); }
unsigned char *bytes(void *p) { return static_cast<unsigned char *>(p); }

// Rounds the pool up to a multiple of 16: a product of 90 becomes 96, and 96 stays 96. The arena
// less this figure is what the main heap can hand out.
int32_t poolbytes(int32_t nheaders) { return int32_t((uintptr_t(nheaders) * sizeof(MemBlock) + 15) & ~uintptr_t(15)); }

// A name may fill all 12 characters with no terminator behind it, hence the bounded length.
std::string nameof(MemBlock *b) { return std::string(hdrname(b), strnlen(hdrname(b), 12)); }

class Memory : public ::testing::Test {
protected:
    void SetUp() override {
        // initmemory leaves an arena that is already set up as it is, so one left by an earlier
        // test has to go first or the sizes would be wrong.
        releasememory();
        ASSERT_EQ(initmemory(kHeaders, kArena), kArena);
        // The whole heap is one gap at this point. Tests compare with this figure to see that all
        // space came back, and add it to the first block's address to get the heap's end.
        empty = largestfree();
    }
    void TearDown() override { releasememory(); }

    // Takes every free byte of the main heap but `leave` with a fixed block.
    void *fillupto(int32_t leave) { return allocmem("filler", largestfree() - leave, 0); }

    int32_t empty = 0;
};

TEST(MemoryStart, ArenaIsCappedAndHeapFollowsThePool) {
    releasememory();
    // Without an arena the allocators return null and largestfree returns 0; none of them sets one
    // up.
    EXPECT_EQ(allocmem("early", 16, 0), nullptr);
    EXPECT_EQ(galloc(16), nullptr);
    EXPECT_EQ(largestfree(), 0);
    ASSERT_EQ(initmemory(1000, 10485760), 10485760);
    EXPECT_EQ(initmemory(1000, 10485760), 10485760);  // a repeat changes nothing
    const int32_t heap = 10485760 - poolbytes(1000);
    EXPECT_EQ(largestfree(), heap);
    void *bottom = allocmem("bottom", 16, 0);
    void *top = allocmem("top", 16, MEM_FROMTOP);
    ASSERT_TRUE(bottom && top);
    // The lowest block begins at the heap's first byte and the highest ends at its last, so the
    // distance between their outer edges is the full heap size.
    EXPECT_EQ(at(top) + 16 - at(bottom), uintptr_t(heap));
    releasememory();
}

TEST(MemoryStart, BlocksStay16AlignedWhateverTheHeaderCount) {
    // The heap follows the pool, so a pool size left unrounded for these counts could push the
    // heap's start off a 16-byte boundary.
    for (int32_t n : {11, 13, 33}) {
        releasememory();
        ASSERT_GT(initmemory(n, kArena), 0);
        // From the top it is the block's end that is fixed, and the start is aligned because the
        // size is rounded: 17 bytes take 32.
        for (uint32_t flags : {0u, MEM_FROMTOP})
            for (int32_t size : {1, 17, 40}) {
                void *p = allocmem("odd", size, flags);
                ASSERT_NE(p, nullptr);
                EXPECT_EQ(at(p) % 16, 0u) << n << " headers, size " << size;
            }
    }
    releasememory();
    EXPECT_EQ(initmemory(3, kArena), 0);  // no room for the four sentinels
}

TEST_F(Memory, FirstFitBottomUpAndFromTop) {
    void *a = allocmem("a", 20, 0);
    void *b = allocmem("b", 100, 0);
    void *c = allocmem("c", 16, 0);
    EXPECT_EQ(at(b), at(a) + 32);  // 20 reserved as 32
    EXPECT_EQ(at(c), at(b) + 112);
    void *t1 = allocmem("t1", 48, MEM_FROMTOP);
    void *t2 = allocmem("t2", 10, MEM_FROMTOP);
    // t1 ends exactly at the heap's end, and the 10 bytes of t2 take 16 right below it.
    EXPECT_EQ(at(t1) + 48, at(a) + uintptr_t(empty));
    EXPECT_EQ(at(t2) + 16, at(t1));

    freemem(b);  // a 112-byte gap between a and c
    // 112 bytes fill the gap exactly, so the next small request no longer finds it and lands
    // behind c.
    EXPECT_EQ(allocmem("fits", 112, 0), b);
    EXPECT_EQ(allocmem("after", 16, 0), static_cast<void *>(bytes(c) + 16));
    EXPECT_EQ(blocksize(t2), 10);
    EXPECT_EQ(nameof(findblockdata(t1)), "t1");
}

TEST_F(Memory, EachHeapListRunsBetweenItsSentinels) {
    struct Case {
        uint32_t heap;
        const char *low, *high;
    };
    for (Case c : {Case{MEM_RAM, "LOW MB_RAM  ", "HIGH MB_RAM "}, Case{MEM_VMM, "LOW MB_VMM  ", "HIGH MB_VMM "}}) {
        // As the sole block on its list it has the low sentinel as prev and the high one as next.
        MemBlock *only = allocblock("only", 16, c.heap);
        ASSERT_NE(only, nullptr);
        // Sentinel names are padded with spaces to the full 12 characters, so they are compared as
        // raw bytes.
        EXPECT_EQ(std::memcmp(only->prev->name, c.low, 12), 0);
        EXPECT_EQ(std::memcmp(only->next->name, c.high, 12), 0);
        EXPECT_EQ(only->prev->flags, c.heap | MEM_SENTINEL);
        EXPECT_EQ(only->next->flags, c.heap | MEM_SENTINEL | MEM_FROMTOP);
        EXPECT_EQ(findblockdata(only->next->data), nullptr);
        freeblock(only->prev);  // sentinels are never freed
        freeblock(only);
    }
    MemBlock *older = allocblock("older", 16, MEM_VMM);  // the system heap lists newest first
    MemBlock *newer = allocblock("newer", 16, MEM_VMM);
    EXPECT_EQ(newer->next, older);
}

TEST_F(Memory, AlignedRequestsStartOnThePage) {
    void *p = allocmem("aligned", 100, MEM_VMM | MEM_ALIGNED);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(at(p) % 4096, 0u);
    // Page alignment is expected of the system heap; in the main heap the flag is held to the 16
    // bytes that blocks there have anyway.
    void *q = allocmem("ramalign", 100, MEM_ALIGNED);
    EXPECT_EQ(at(q) % 16, 0u);
}

TEST_F(Memory, NamesAreTheFilePartCutTo12) {
    // Backslash and slash both end a folder part, and verylongname is exactly 12 characters, so
    // the extension is lost.
    MemBlock *b = allocblock("gamedata\\cars/verylongname.viv", 8, 0);
    EXPECT_EQ(std::memcmp(hdrname(b), "verylongname", 12), 0);
    EXPECT_EQ(nameof(allocblock("C:short", 8, 0)), "short");

    struct Case {
        const char *path, *part;
    };
    // The part starts behind the last slash, backslash or colon, whichever comes latest; a path
    // that ends in a separator gives an empty part.
    for (Case c : {Case{"a/b\\c:d", "d"}, Case{"plain", "plain"}, Case{"dir/", ""}, Case{"", ""}})
        EXPECT_STREQ(filepart(c.path), c.part) << c.path;
}

// A request of 0 bytes (a count of nothing) is a block of its own: the
// heap's smallest, one granule in the main heap and one page in the system
// heap, with a requested size of 0.
TEST_F(Memory, EmptyRequestsGetTheSmallestBlock) {
    void *a = allocmem("a", 0, 0);
    MemBlock *b = allocblock("b", 0, 0);
    void *top = allocmem("top", 0, MEM_FROMTOP);
    void *system = allocmem("system", 0, MEM_VMM);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(top, nullptr);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(blocksize(a), 0);
    EXPECT_EQ(hdrsize(b), 0);
    // Nothing was requested but 16 bytes are reserved, which puts b at a + 16 and gives each empty
    // block an address of its own.
    EXPECT_EQ(findblockdata(a)->size, 16);
    EXPECT_EQ(at(hdrdata(b)), at(a) + 16);
    EXPECT_EQ(findblockdata(system)->size, 4096);
    EXPECT_EQ(findblockdata(top)->size, 16);
    // Three main heap blocks of 16 bytes are gone; the system block's page does not come from the
    // arena.
    EXPECT_EQ(largestfree(), empty - 48);
    freemem(a);
    freeblock(b);
    freemem(top);
    freemem(system);
    EXPECT_EQ(largestfree(), empty);
}

TEST_F(Memory, RefusedRequestsReturnZero) {
    EXPECT_EQ(allocmem("neg", -5, 0), nullptr);
    EXPECT_EQ(allocblock("neg", -1, 0), nullptr);
    EXPECT_EQ(allocmem("neg", -1, MEM_VMM), nullptr);
    // Rounding this size up to a multiple of 16 would pass the int32_t limit, and so would
    // rounding the next one up to a page.
    EXPECT_EQ(allocmem("huge", std::numeric_limits<int32_t>::max(), 0), nullptr);
    EXPECT_EQ(allocmem("huge", std::numeric_limits<int32_t>::max() - 4, MEM_VMM), nullptr);
    EXPECT_EQ(allocmem("noheap", 16, 0x100), nullptr);

    // Too large for every gap with nothing purgeable: nothing moves.
    void *a = allocmem("a", 1000, 0);
    void *b = allocmem("b", 1000, 0);
    freemem(a);
    // b holds part of the heap and is fixed, so a request for all of it cannot be met.
    EXPECT_EQ(allocmem("big", empty, 0), nullptr);
    EXPECT_EQ(findblockdata(b)->data, b);
    // The gap that a left is still the lowest one, so the same size gets the same address back.
    EXPECT_EQ(allocmem("again", 1000, 0), a);
}

TEST_F(Memory, HeaderPoolRunsOut) {
    std::vector<void *> blocks;
    // 60 blocks of 16 bytes take 960 bytes of the arena, so it is the pool that ends this loop and
    // not the space.
    while (void *p = allocmem("h", 16, 0))
        blocks.push_back(p);
    EXPECT_EQ(blocks.size(), size_t(kHeaders - 4));
    // The system heap takes its headers from the same pool and fails along with it, though it
    // needs no arena space.
    EXPECT_EQ(allocmem("sys", 16, MEM_VMM), nullptr);
    freemem(blocks.back());
    EXPECT_NE(allocmem("h", 16, 0), nullptr);
}

TEST_F(Memory, FreeAndLookUpMatchOnlyTheDataStart) {
    void *p = allocmem("blk", 20, 0);  // reserved 32
    freemem(nullptr);
    freemem(bytes(p) + 1);
    EXPECT_EQ(findblockdata(bytes(p) + 1), nullptr);
    EXPECT_EQ(blocksize(p), 20);
    EXPECT_EQ(blocksize(bytes(p) + 4), 0);
    // This search goes by the requested 20 bytes: offset 19 is inside, while offset 20 lies in the
    // reserved padding and belongs to no block.
    EXPECT_EQ(findblockcontaining(bytes(p) + 19), findblockdata(p));
    EXPECT_EQ(findblockcontaining(bytes(p) + 20), nullptr);
    MemBlock *h = findblock(p);
    freeblock(h);
    EXPECT_EQ(findblockdata(p), nullptr);
    // A freed header has a null data pointer, so a holder of the header can see that the block is
    // gone as long as the header is not reused.
    EXPECT_EQ(hdrdata(h), nullptr);
    freeblock(h);  // already back in the pool: ignored
    freeblock(nullptr);
    EXPECT_EQ(largestfree(), empty);
}

TEST_F(Memory, SystemHeapBlocksArePagesZeroFilled) {
    auto *p = bytes(allocmem("sys", 5000, MEM_VMM));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(at(p) % 4096, 0u);
    MemBlock *b = findblockdata(p);
    EXPECT_EQ(b->size, 8192);
    EXPECT_EQ(b->requested, 5000);
    // The whole reservation of two pages reads zero, including what lies past the 5000 bytes asked
    // for.
    for (int i = 0; i < 8192; ++i)
        ASSERT_EQ(p[i], 0) << i;
    EXPECT_EQ(findblockcontaining(p + 4999), b);
    EXPECT_EQ(largestfree(), empty);  // the arena is untouched

    std::memset(p, 0x5A, 5000);
    EXPECT_EQ(resizeblock(b, 100), 100);  // shrinks in place
    EXPECT_EQ(hdrdata(b), p);
    // A size of -1 asks how far the block could grow where it stands: both pages, though its size
    // is now 100.
    EXPECT_EQ(resizeblock(b, -1), 8192);
    EXPECT_EQ(resizeblock(b, 20000), 20000);  // grows into new pages, old bytes kept
    auto *q = bytes(hdrdata(b));
    EXPECT_EQ(q[99], 0x5A);
    // This byte held 0x5A before the shrink to 100. Growing carries over the 100 current bytes,
    // and the rest reads zero.
    EXPECT_EQ(q[100], 0);
    EXPECT_EQ(q[19999], 0);
    freemem(q);
    EXPECT_EQ(findblockdata(q), nullptr);
}

TEST_F(Memory, CompactionSlidesMovableBlocksKeepingTheirHeaders) {
    void *a = allocmem("a", 4096, 0);
    void *spot = allocmem("spot", 100, 0);
    void *b = allocmem("b", 4096, 0);
    freemem(spot);
    MemBlock *m = allocblock("mov", 100, MEM_MOVABLE);  // no compaction first: takes the spot
    ASSERT_EQ(hdrdata(m), spot);
    std::memset(hdrdata(m), 0xC3, 100);
    freemem(a);

    // Bottom-up: the movable block goes past b to the top gap that holds it.
    EXPECT_EQ(allocmem("c", 16, 0), a);
    // The 100 bytes reserve 112, so a start 112 below the heap's end means that m lies flush
    // against it.
    EXPECT_EQ(at(hdrdata(m)) + 112, at(a) + uintptr_t(empty));
    EXPECT_GT(at(hdrdata(m)), at(b));
    // The address lookup has to follow the move, or freemem on the new address would miss the
    // block.
    EXPECT_EQ(findblockdata(hdrdata(m)), m);
    EXPECT_EQ(bytes(hdrdata(m))[0], 0xC3);
    EXPECT_EQ(bytes(hdrdata(m))[99], 0xC3);

    // From the top: it comes back down past b into the lowest gap.
    freemem(a);
    // The direction of the request decides which way movable blocks go, so that free space gathers
    // at the end it is served from.
    EXPECT_NE(allocmem("t", 16, MEM_FROMTOP), nullptr);
    EXPECT_EQ(hdrdata(m), a);
    EXPECT_EQ(bytes(hdrdata(m))[50], 0xC3);
}

TEST_F(Memory, CompactionSlidesTheBlockBesideAGap) {
    // f1 | 32 free | m | 32 free | f2 up to the heap's end
    void *f2 = allocmem("f2", empty - 160, MEM_FROMTOP);
    // The four blocks placed from the bottom add up to the 160 bytes that f2 left over: 32 + 32 +
    // 64 + 32.
    void *f1 = allocmem("f1", 32, 0);
    void *g1 = allocmem("g1", 32, 0);
    void *spot = allocmem("spot", 64, 0);
    void *g2 = allocmem("g2", 32, 0);
    freemem(spot);
    MemBlock *m = allocblock("m", 64, MEM_MOVABLE);  // no compaction: takes the spot
    ASSERT_EQ(hdrdata(m), spot);
    std::memcpy(hdrdata(m), "0123456789", 10);
    freemem(g1);
    freemem(g2);

    // largestfree compacts before it measures. Each gap has 32 bytes and m needs 64, so m cannot
    // jump into one. It shifts by 32 over part of its own old place, which the copy has to
    // survive, and the two gaps join into 64.
    EXPECT_EQ(largestfree(), 64);  // m slid up against f2
    EXPECT_EQ(at(hdrdata(m)) + 64, at(f2));
    void *d = allocmem("d", 64, MEM_FROMTOP);  // m slides down against f1 first
    EXPECT_EQ(hdrdata(m), g1);
    EXPECT_EQ(at(d) + 64, at(f2));
    EXPECT_EQ(at(f1) + 32, at(g1));
    EXPECT_EQ(std::memcmp(hdrdata(m), "0123456789", 10), 0);
}

// One row of the purge table. Blocks whose level is below the request's are kept; among the others
// the highest level goes first, and the older block on a tie. With levels 2 and 5 and a request at
// 3, the level 5 block goes and the level 2 block stays.
struct PurgeCase {
    const char *what;
    int first, second;  // purge levels; the first is allocated first
    uint32_t request;  // the request's purge level
    int32_t need;
    // A block can be lost although the request fails, as when 8192 bytes are needed and one of the
    // two blocks is barred.
    bool firstSurvives, secondSurvives, satisfied;
};

// gtest prints a parameter it cannot format as raw bytes.
static void PrintTo(const PurgeCase &c, std::ostream *out) { *out << c.what; }

// gtest accepts letters, digits and underscores in these names, so "higher level first, reversed"
// becomes higher_level_first__reversed. The cast keeps negative char values away from isalnum,
// which is undefined for them.
static std::string purgeCaseName(const ::testing::TestParamInfo<PurgeCase> &param) {
    std::string n = param.param.what;
    for (char &ch : n)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
}

class MemoryPurge : public Memory, public ::testing::WithParamInterface<PurgeCase> {};

TEST_P(MemoryPurge, HighestLevelThenOldestGoesFirst) {
    const PurgeCase &c = GetParam();
    MemBlock *one = allocblock("one", 4096, MEM_PURGEABLE | uint32_t(c.first));
    MemBlock *two = allocblock("two", 4096, MEM_PURGEABLE | uint32_t(c.second));
    // No free byte is left, so the request can be met by purging alone. The two blocks lie side by
    // side at the bottom, and losing both makes one gap of 8192.
    ASSERT_NE(fillupto(0), nullptr);
    EXPECT_EQ(allocmem("need", c.need, c.request) != nullptr, c.satisfied);
    // A purged block's header is back in the pool or reused by the request.
    EXPECT_EQ(hdrdata(one) && nameof(one) == "one", c.firstSurvives);
    EXPECT_EQ(hdrdata(two) && nameof(two) == "two", c.secondSurvives);
}

// The first two rows swap which block is older, so that level is seen to outrank age.
INSTANTIATE_TEST_SUITE_P(Order, MemoryPurge,
                         ::testing::Values(PurgeCase{"higher level first", 2, 5, 0, 4096, true, false, true},
                                           PurgeCase{"higher level first, reversed", 5, 2, 0, 4096, false, true, true},
                                           PurgeCase{"request level bars both", 2, 5, 6, 4096, true, true, false},
                                           PurgeCase{"request level bars the lower", 2, 5, 3, 8192, true, false, false},
                                           PurgeCase{"equal levels: oldest first", 3, 3, 0, 4096, false, true, true},
                                           PurgeCase{"both go when needed", 3, 3, 0, 8192, false, false, true}),
                         purgeCaseName);

TEST_F(Memory, ResizeInPlaceUpToTheNextBlock) {
    void *a = allocmem("a", 100, 0);  // reserved 112
    void *b = allocmem("b", 16, 0);
    EXPECT_EQ(resizemem(a, 4), 4);
    EXPECT_EQ(blocksize(a), 4);
    EXPECT_EQ(resizemem(a, 100), 100);
    EXPECT_EQ(resizemem(a, 112), 112);
    EXPECT_EQ(findblockdata(a)->data, a);
    EXPECT_EQ(resizemem(a, -1), 112);
    EXPECT_EQ(resizemem(a, 113), 0);  // fixed block, fixed neighbour
    // The failed request for 113 bytes has left the size as the last successful one set it.
    EXPECT_EQ(blocksize(a), 112);
    EXPECT_EQ(resizemem(a, -2), 0);
    EXPECT_EQ(resizemem(bytes(b) + 1, 10), 0);

    // The top block's room runs to the heap's end.
    void *t = allocmem("top", 64, MEM_FROMTOP);
    // Shrinking leaves the start where it is and the room behind it usable, so the old 64 bytes
    // fit again.
    EXPECT_EQ(resizemem(t, 4), 4);
    EXPECT_EQ(resizemem(t, 64), 64);
    EXPECT_EQ(resizemem(t, 65), 0);
}

TEST_F(Memory, ResizeToZeroKeepsTheStartUnique) {
    void *a = allocmem("a", 32, 0);
    // The 0 is the new size here and not a failure, as the check of requested at the end shows.
    EXPECT_EQ(resizemem(a, 0), 0);
    // If the shrink had given up all 32 bytes, first fit would place b at the address of a, and a
    // lookup by address could no longer tell them apart.
    void *b = allocmem("b", 16, 0);
    EXPECT_NE(b, a);
    EXPECT_EQ(findblockdata(a)->requested, 0);
}

TEST_F(Memory, ResizeMovesTheNeighbourUp) {
    void *a = allocmem("a", 64, 0);
    MemBlock *n = allocblock("n", 64, MEM_MOVABLE);
    std::memset(hdrdata(n), 7, 64);
    // 1000 bytes reserve 1008. a is fixed, so n, which begins right behind it, has to move out of
    // the way with its contents.
    EXPECT_EQ(resizemem(a, 1000), 1000);
    EXPECT_EQ(findblockdata(a)->data, a);
    EXPECT_GE(at(hdrdata(n)), at(a) + 1008);
    EXPECT_EQ(bytes(hdrdata(n))[63], 7);
}

TEST_F(Memory, ResizeOfAMovableBlockSlidesDownOrMoves) {
    // Slides down into the gap below it, then grows in place.
    void *low = allocmem("low", 256, 0);
    void *spot = allocmem("spot", 64, 0);
    allocmem("fixed", 16, 0);
    freemem(spot);
    MemBlock *m = allocblock("m", 64, MEM_MOVABLE);
    ASSERT_EQ(hdrdata(m), spot);
    std::memcpy(hdrdata(m), "keep", 4);
    freemem(low);
    // 300 bytes reserve 304. The 64 of m and the 256 freed below it make 320, which is enough once
    // m has moved down to the start of low.
    EXPECT_EQ(resizeblock(m, 300), 300);
    EXPECT_EQ(hdrdata(m), low);
    EXPECT_EQ(std::memcmp(hdrdata(m), "keep", 4), 0);

    // No gap around it: it takes a new place, the header stays the same.
    EXPECT_EQ(resizeblock(m, 5000), 5000);
    // The fixed block caps the old place at 320 bytes, so 5000 had to come from above it.
    EXPECT_GT(at(hdrdata(m)), at(low));
    EXPECT_EQ(std::memcmp(hdrdata(m), "keep", 4), 0);
    EXPECT_EQ(nameof(m), "m");
    EXPECT_EQ(findblockdata(hdrdata(m)), m);
    EXPECT_EQ(blocksize(hdrdata(m)), 5000);

    // Nowhere to go: fails and the block keeps its size and contents.
    EXPECT_EQ(resizeblock(m, empty), 0);
    // The fixed block takes 16 bytes, so a gap as large as the empty heap cannot be made.
    EXPECT_EQ(hdrsize(m), 5000);
    EXPECT_EQ(std::memcmp(hdrdata(m), "keep", 4), 0);
}

TEST_F(Memory, ResizeNeverPurgesTheBlockItself) {
    MemBlock *m = allocblock("self", 64, MEM_MOVABLE | MEM_PURGEABLE);
    allocmem("wall", 16, 0);
    fillupto(64);  // only 64 free bytes beside the wall
    std::memcpy(hdrdata(m), "mine", 4);
    // The 64 bytes of m and the 64 free ones are too few for 200. m carries the purgeable flag
    // itself, so the search for space has to leave it out or its contents would be lost to its own
    // growth.
    EXPECT_EQ(resizeblock(m, 200), 0);
    ASSERT_NE(hdrdata(m), nullptr);
    EXPECT_EQ(nameof(m), "self");
    EXPECT_EQ(std::memcmp(hdrdata(m), "mine", 4), 0);
}

TEST_F(Memory, ClaimTakesBackAPurgeableBlockByName) {
    // The stored name is track.dat without the folder. The claim below is cut to its file part as
    // well, so a different folder still matches.
    MemBlock *fixed = allocblock("gamedata/track.dat", 40, MEM_PURGEABLE | 2);
    std::memcpy(hdrdata(fixed), "trackdata", 9);
    allocblock("other.dat", 16, 0);

    EXPECT_EQ(claimnamedblock("other.dat"), nullptr);  // not purgeable
    EXPECT_EQ(claimnamedblock("TRACK.DAT"), nullptr);  // case matters
    MemBlock *c = claimnamedblock("c:\\games\\track.dat");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(nameof(c), "track.dat");
    EXPECT_EQ(hdrsize(c), 40);
    // Claiming clears the flag, so the block is no longer up for purging and cannot be claimed a
    // second time.
    EXPECT_EQ(c->flags & MEM_PURGEABLE, 0u);
    EXPECT_EQ(std::memcmp(hdrdata(c), "trackdata", 9), 0);
    EXPECT_EQ(claimnamedblock("track.dat"), nullptr);  // no longer purgeable

    MemBlock *mov = allocblock("movable.dat", 16, MEM_PURGEABLE | MEM_MOVABLE);
    void *where = hdrdata(mov);
    // Claims in the same way as claimnamedblock but returns the data address instead of the
    // header.
    EXPECT_EQ(claimnameddata("movable.dat"), where);
    EXPECT_EQ(mov->flags & MEM_PURGEABLE, 0u);

    allocblock("verylongname.viv", 16, MEM_PURGEABLE);
    EXPECT_NE(claimnamedblock("fedata/verylongname.xyz"), nullptr);  // 12 characters compared
}

TEST_F(Memory, GallocGuardsItsBlocks) {
    EXPECT_EQ(galloc(0), nullptr);
    EXPECT_EQ(galloc(-1), nullptr);
    // The 12 guard bytes added to this size would overflow int32_t.
    EXPECT_EQ(galloc(std::numeric_limits<int32_t>::max() - 8), nullptr);

    auto *p = bytes(galloc(10));
    ASSERT_NE(p, nullptr);
    // galloc puts 8 bytes before the data, a GMEM mark and the size as a little-endian int32_t,
    // and a GEND mark right behind it. The heap block is therefore 8 + 10 + 4 = 22 bytes.
    EXPECT_EQ(std::memcmp(p - 8, "GMEM", 4), 0);
    EXPECT_EQ(std::memcmp(p - 4, "\x0a\0\0\0", 4), 0);
    EXPECT_EQ(std::memcmp(p + 10, "GEND", 4), 0);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(p[i], 0);
    EXPECT_EQ(nameof(findblockcontaining(p)), "galloc");
    EXPECT_EQ(blocksize(p - 8), 22);

    p[10] = 'X';  // an overrun spoils the end guard: nothing is freed
    EXPECT_EQ(gfree(p), 0);
    EXPECT_NE(findblockdata(p - 8), nullptr);
    // With the mark whole again the same pointer can be freed, so the refusal left the block as it
    // was.
    p[10] = 'G';
    EXPECT_EQ(gfree(p), 1);
    EXPECT_EQ(findblockdata(p - 8), nullptr);
    EXPECT_EQ(gfree(p), 0);  // freed already
}

TEST_F(Memory, GfreeRefusesWhatGallocDidNotGive) {
    EXPECT_EQ(gfree(nullptr), 0);
    // There is no room for the 8 guard bytes in front of address 4; stepping back would wrap
    // around.
    EXPECT_EQ(gfree(reinterpret_cast<void *>(4)), 0);
    void *outside = std::malloc(64);
    // The marks are right for a 4-byte block, but the memory comes from malloc, so it has to be
    // refused for lying outside the heaps.
    std::memcpy(outside, "GMEM\x04\0\0\0xxxxGEND", 16);
    EXPECT_EQ(gfree(static_cast<char *>(outside) + 8), 0);
    std::free(outside);
    auto *ram = bytes(allocmem("plain", 64, 0));
    EXPECT_EQ(gfree(ram + 8), 0);

    // Well-formed guards in a block of the arena: freed, and marked as freed.
    std::memcpy(ram, "GMEM\x04\0\0\0xxxxGEND", 16);
    // Stepping back 8 bytes gives ram + 8, which is inside the block and not its start.
    EXPECT_EQ(gfree(ram + 16), 0);  // not the start of a block
    EXPECT_EQ(gfree(ram + 8), 1);
    // The arena stays allocated after the free, so the changed mark can still be read where GMEM
    // stood.
    EXPECT_EQ(std::memcmp(ram, "GFRE", 4), 0);
    EXPECT_EQ(findblockdata(ram), nullptr);
}

TEST_F(Memory, TwoThreadsShareTheHeaps) {
    // Each thread fills its blocks with a random byte and checks them before a free or resize, so
    // memory handed to both threads shows up as foreign bytes. Each thread has its own ok flag,
    // which is read after the joins.
    auto worker = [](unsigned seed, bool *ok) {
        std::mt19937 rng(seed);
        // These blocks are not movable, so plain data pointers stay good while the other thread
        // allocates.
        struct Live {
            unsigned char *p;
            int32_t size;
            unsigned char mark;
            bool guarded;
        };
        std::vector<Live> live;
        auto intact = [](const Live &l) {
            for (int32_t i = 0; i < l.size; ++i)
                if (l.p[i] != l.mark)
                    return false;
            return true;
        };
        for (int step = 0; step < 3000 && *ok; ++step) {
            // Of the eight values 0 is galloc, 1 to 3 are allocmem, 5 tries a shrink and the rest
            // free. With nothing live it allocates whatever the value is.
            unsigned op = rng() % 8;
            if (op < 4 || live.empty()) {
                int32_t size = int32_t(1 + rng() % 3000);
                bool guarded = op == 0;
                uint32_t flags = (rng() % 2) ? MEM_FROMTOP : 0;
                auto *p = bytes(guarded ? galloc(size) : allocmem("stress", size, flags));
                // The two threads together can use up the 60 headers, so a null here is no error.
                if (!p)
                    continue;
                auto mark = static_cast<unsigned char>(rng());
                std::memset(p, mark, size_t(size));
                live.push_back({p, size, mark, guarded});
            } else {
                size_t i = rng() % live.size();
                Live l = live[i];
                live.erase(live.begin() + long(i));
                *ok = *ok && intact(l);
                // gfree has to return 1, which also checks both marks. A shrink to size / 2 + 1 is
                // never above the old size (3000 gives 1501, 1 gives 1), so the block stays at its
                // address with its mark intact. If the shrink fails, the block is freed.
                if (l.guarded)
                    *ok = *ok && gfree(l.p) == 1;
                else if (op == 5 && resizemem(l.p, l.size / 2 + 1) == l.size / 2 + 1)
                    live.push_back({l.p, l.size / 2 + 1, l.mark, false});
                else
                    freemem(l.p);
            }
        }
        // What is left goes back too, or the free size and header count checked after the joins
        // would fall short.
        for (const Live &l : live) {
            *ok = *ok && intact(l);
            if (l.guarded)
                gfree(l.p);
            else
                freemem(l.p);
        }
    };
    bool ok1 = true, ok2 = true;
    std::thread t1(worker, 1u, &ok1), t2(worker, 2u, &ok2);
    t1.join();
    t2.join();
    EXPECT_TRUE(ok1);
    EXPECT_TRUE(ok2);
    EXPECT_EQ(largestfree(), empty);
    std::vector<void *> all;  // every header came back to the pool
    while (void *p = allocmem("count", 16, 0))
        all.push_back(p);
    EXPECT_EQ(all.size(), size_t(kHeaders - 4));
}

// Random allocations of every kind, frees, resizes, claims and purges:
// after each step the address index and the gap table agree with the
// lists, and every block still holds its bytes wherever compaction slid it.
TEST_F(Memory, LookUpsAndGapsFollowEveryChange) {
    // Holds the header because compaction changes a movable block's data address but not its
    // header.
    struct Live {
        MemBlock *block;
        uint8_t fill;
    };
    std::vector<Live> live;
    // The fixed seed repeats the same sequence, so the step number in a failure message can be
    // reached again.
    std::mt19937 rng(31);
    const char *const names[] = {"a.dat", "b.dat", "c.dat"};
    const uint32_t kinds[] = {0, MEM_FROMTOP, MEM_ALIGNED, MEM_MOVABLE, MEM_MOVABLE | MEM_FROMTOP, MEM_VMM};
    auto refill = [](Live &l) { std::memset(hdrdata(l.block), l.fill, size_t(hdrsize(l.block))); };
    for (int step = 0; step < 4000; ++step) {
        const unsigned op = rng() % 10;
        if (op < 4 || live.empty()) {
            // About three draws in four stay within 2000 bytes and the others go up to 60000, so
            // large requests meet a heap broken up by small blocks.
            const int32_t size = int32_t(1 + rng() % (rng() % 4 ? 2000 : 60000));
            if (rng() % 8 == 0) {
                allocmem(names[rng() % 3], size, MEM_PURGEABLE | (rng() % 8));  // left to be purged
            } else if (MemBlock *b = allocblock("live", size, kinds[rng() % std::size(kinds)] | (rng() % 8))) {
                live.push_back({b, uint8_t(step)});
                refill(live.back());
            }
        } else if (op < 7) {
            const size_t i = rng() % live.size();
            if (rng() & 1)
                freeblock(live[i].block);
            else
                freemem(hdrdata(live[i].block));
            live.erase(live.begin() + std::ptrdiff_t(i));
        } else if (op < 9) {
            Live &l = live[rng() % live.size()];
            // One time in five this asks for the room with -1, otherwise for 0 to 5999 bytes. Both
            // -1 and a failure must leave size and bytes alone, so the old fill is checked again
            // without a refill.
            const int32_t newsize = rng() % 5 == 0 ? -1 : int32_t(rng() % 6000);
            if (resizeblock(l.block, newsize) > 0 && newsize > 0)
                refill(l);
        } else if (MemBlock *b = claimnamedblock(names[rng() % 3])) {
            // The block was not filled when it was allocated, so it gets its fill now.
            live.push_back({b, uint8_t(step)});
            refill(live.back());
        } else {
            // Called for its compaction, which may move blocks; the figure itself is not used.
            largestfree();
        }
        ASSERT_TRUE(memindexconsistent()) << "step " << step;
        for (const Live &l : live) {
            const auto *p = static_cast<const uint8_t *>(hdrdata(l.block));
            const int32_t n = hdrsize(l.block);
            ASSERT_EQ(findblockdata(p), l.block) << "step " << step;
            // Three bytes stand for the whole block. A block resized to 0 has none, so the size is
            // tested before any read.
            ASSERT_TRUE(n == 0 || (p[0] == l.fill && p[n - 1] == l.fill && p[n / 2] == l.fill)) << "step " << step;
        }
    }
}

}  // namespace
