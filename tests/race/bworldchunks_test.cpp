// Track world: chunk residency and streaming.
#include "trackfixture.h"

namespace {

using namespace trackfixture;

class ChunkResidency : public TrackTest {
protected:
    ChunkList &list() { return *BWorld_Chunks(); }
    uint8_t flags(int c) { return list().chunkFlags[c]; }
    // Takes chunk c out of its slot, as a reclaim does.
    void evict(int c) {
        const int slot = list().slotOfChunk[c];
        list().slotOfChunk[c] = -1;
        list().chunkOfSlot[slot] = -1;
        list().slots[slot].chunk = nullptr;
        list().chunkFlags[c] = 0;
    }
    bool resident(int c) { return BWorld_ResidentSlot(c) != nullptr; }
};

TEST_F(ChunkResidency, RequestsOutsideTheTrackAskForChunkZeroOneAtATime) {
    load(build(ring(64)));  // chunks 0..7, one a block; chunk 0 resident after the load
    EXPECT_TRUE(resident(0));
    EXPECT_EQ(BWorld_RequestChunk(300), -1);  // chunk 0, resident already
    EXPECT_EQ(BWorld_RequestChunk(-5), -1);
    EXPECT_EQ(BWorld_RequestChunk(-1), -1);
    evict(0);
    EXPECT_EQ(BWorld_RequestChunk(300), 0);
    EXPECT_EQ(BWorld_gState.pendingChunk, 0);
    EXPECT_EQ(BWorld_RequestChunk(3), -1);  // one request at a time
    EXPECT_FALSE(resident(0));
    // Ensuring installs the pending request first.
    EXPECT_EQ(BWorld_EnsureChunk(3), 1);
    EXPECT_TRUE(resident(0));
    EXPECT_TRUE(resident(3));
    EXPECT_EQ(BWorld_gState.pendingChunk, -1);
    EXPECT_EQ(flags(3), kChunkUsedFull | kChunkWanted | kChunkResident);
}

TEST_F(ChunkResidency, ABlockInstallsAllItsChunksThatAreNotResident) {
    load(build(ring(96), {8, 3, 0}));  // blocks {0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {9, 10, 11}
    EXPECT_TRUE(resident(1) && resident(2));
    BWorld_EnsureChunk(10);
    const int slotOf10 = list().slotOfChunk[10];
    evict(9);
    evict(11);
    BWorld_EnsureChunk(9);
    EXPECT_EQ(list().slotOfChunk[10], slotOf10);
    EXPECT_TRUE(resident(9) && resident(11));
    EXPECT_EQ(flags(9), kChunkUsedFull | kChunkWanted | kChunkResident);
    // Only the requested chunk counts as used at full detail.
    EXPECT_EQ(flags(11), kChunkWanted | kChunkResident);
    const ChunkSlot *slot = BWorld_ResidentSlot(11);
    EXPECT_EQ(Chunk_Number(slot->chunk), 11);
    EXPECT_EQ(slot->firstSlice, 88);
    EXPECT_EQ(slot->geometry, slot->chunk + 64);
    EXPECT_NE(slot->rec6, nullptr);
    EXPECT_EQ(slot->rec7, nullptr);
    EXPECT_EQ(slot->polys[5], slot->polys[4] + 8 * Geom_PolygonCount(slot->geometry, 4));
}

// 101 chunks, one a block.
class FullSlots : public ChunkResidency {
protected:
    void SetUp() override {
        ChunkResidency::SetUp();
        load(build(ring(808)));
        for (int c = 1; c < kResidentSlots; ++c)
            BWorld_EnsureChunk(c);
    }
    int chunkIn(int slot) { return list().chunkOfSlot[slot]; }
};

TEST_F(FullSlots, WantedChunksUsedAtFullDetailAreNeverReclaimed) {
    for (int c = 0; c < kResidentSlots; ++c)
        ASSERT_EQ(flags(c), kChunkUsedFull | kChunkWanted | kChunkResident) << c;
    BWorld_EnsureChunk(100);
    EXPECT_FALSE(resident(100));
    EXPECT_EQ(BWorld_gState.pendingChunk, -1);
    // Once the frame's marks are gone the first slot goes.
    BWorld_EndFrame();
    BWorld_EnsureChunk(100);
    EXPECT_EQ(chunkIn(0), 100);
    EXPECT_FALSE(resident(0));
    EXPECT_EQ(flags(0), 0);
}

TEST_F(FullSlots, ReclaimTakesAFreeSlotThenAnUnwantedChunkThenAnUnusedOne) {
    struct Case {
        const char *name;
        int freed;  // a free slot, -1 none
        int unwanted, unused;  // slots whose chunks lack the wanted or the used bit, -1 none
        int slot;  // the slot chosen
        uint8_t flagsAfter;  // of the chunk that was in it
    } cases[] = {
        {"free slot first", 80, 30, 20, 80, 0},
        {"unwanted before unused", -1, 60, 30, 60, 0},
        {"unused last", -1, -1, 30, 30, kChunkWanted},
        {"nothing to reclaim", -1, -1, -1, -1, 0},
    };
    const ChunkList saved = list();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        list() = saved;
        if (c.freed >= 0)
            evict(chunkIn(c.freed));
        if (c.unwanted >= 0)
            list().chunkFlags[chunkIn(c.unwanted)] = kChunkUsedFull | kChunkResident;
        if (c.unused >= 0)
            list().chunkFlags[chunkIn(c.unused)] = kChunkWanted | kChunkResident;
        const int chunk = c.slot >= 0 ? chunkIn(c.slot) : -1;
        EXPECT_EQ(BWorld_FindFreeSlot(), c.slot);
        if (c.slot >= 0 && chunk >= 0) {
            EXPECT_EQ(flags(chunk), c.flagsAfter);
            EXPECT_EQ(list().slotOfChunk[chunk], -1);
            EXPECT_EQ(chunkIn(c.slot), -1);
        }
    }
}

TEST_F(ChunkResidency, VisibleListsHoldAtMost100Entries) {
    load(build(ring(960), {8, 1, 120}));  // 120 chunks, lists of 120 entries
    const ChunkSlot *slot = BWorld_ResidentSlot(0);
    for (int i = 0; i < kVisibleListSize; ++i)
        EXPECT_EQ(slot->visible[i], i) << i;
    BWorld_UnloadTrack();

    load(build(ring(64), {8, 1, 5}));
    slot = BWorld_ResidentSlot(0);
    EXPECT_EQ(slot->visible[4], 4);
    EXPECT_EQ(slot->visible[5], -1);
    EXPECT_EQ(slot->visible[99], -1);
}

TEST_F(ChunkResidency, EndOfFrameInstallsTheLowestWantedChunkAndKeepsOnlyTheResidentBit) {
    load(build(ring(64)));
    list().chunkFlags[5] |= kChunkWanted;
    list().chunkFlags[3] |= kChunkWanted | kChunkView2;
    list().chunkFlags[0] |= kChunkLocated | kChunkView1;
    BWorld_EndFrame();
    EXPECT_TRUE(resident(3));
    EXPECT_FALSE(resident(5));
    EXPECT_EQ(flags(0), kChunkResident);
    EXPECT_EQ(flags(3), kChunkResident);
    EXPECT_EQ(flags(5), 0);
    // An unmarked chunk is not asked for again.
    BWorld_EndFrame();
    EXPECT_FALSE(resident(5));
    list().chunkFlags[5] |= kChunkWanted;
    BWorld_EndFrame();
    EXPECT_TRUE(resident(5));
}

}  // namespace
