// Track world: chunk residency and streaming.
#include "bworldchunks.h"

#include <cstring>

#include "bworld_internal.h"

namespace {

// Keeps a limited set of chunks resident by pointing slots at records inside the stream image. A
// request stores a chunk number and its block; the install walks that block, takes a slot for a
// missing chunk and fills it, so only one request can be pending at a time. chunkOfSlot and
// slotOfChunk mirror each other and have to change together. The flag byte of a chunk decides
// whether it may be evicted, and the end of a frame uses the wanted marks before it wipes them.
ChunkList *chunkList() { return BWorld_gState.chunks; }

void clearRequest() {
    BWorld_gState.pendingChunk = -1;
    BWorld_gState.pendingBlock = nullptr;
}

// Clears both directions of the chunk/slot mapping but leaves the chunk's flags to the caller. The
// slot's record pointers keep their old values, so judge a slot by chunkOfSlot or its chunk
// pointer.
void freeSlot(ChunkList &list, int32_t slot) {
    const int32_t chunk = list.chunkOfSlot[slot];
    if (chunk >= 0)
        list.slotOfChunk[chunk] = -1;
    list.chunkOfSlot[slot] = -1;
    list.slots[slot].chunk = nullptr;
}

void fillSlot(ChunkSlot &slot, const uint8_t *chunk) {
    slot.chunk = chunk;
    slot.geometry = Chunk_Geometry(chunk);
    slot.rec8 = Chunk_FindRecord(chunk, kRecDefinitions);
    slot.rec7 = Chunk_FindRecord(chunk, kRecInstances);
    slot.rec19 = Chunk_FindRecord(chunk, kRecInstancesList3);
    slot.rec18 = Chunk_FindRecord(chunk, kRecInstancesList0);
    slot.rec6 = Chunk_FindRecord(chunk, kRecSlices);
    slot.rec13 = Chunk_FindRecord(chunk, kRecSurfaceDescs);
    slot.rec5 = Chunk_FindRecord(chunk, kRecSurfaces);
    slot.rec11 = Chunk_FindRecord(chunk, kRecKnockables);
    slot.rec17 = Chunk_FindRecord(chunk, kRecAmbient);
    slot.rec10 = Chunk_FindRecord(chunk, kRecCached10);
    Geom_PolygonArrays(slot.geometry, slot.polys);
    slot.firstSlice = Chunk_FirstSlice(chunk);
}

// A slot whose chunk is resident and lacks the flag bits of wanted: its
// flags lose the bits of lost.
int32_t reclaim(ChunkList &list, uint8_t wanted, uint8_t lost) {
    for (int32_t slot = 0; slot < kResidentSlots; ++slot) {
        const int32_t chunk = list.chunkOfSlot[slot];
        if (chunk < 0)
            continue;
        uint8_t &flags = list.chunkFlags[chunk];
        if ((flags & kChunkResident) && !(flags & wanted)) {
            // Both calls pass the resident bit in lost, which lets a later request see the chunk
            // as missing. In the first pass flags 0x05 become 0x00; in the second 0x06 become
            // 0x02, so that chunk stays wanted.
            flags &= uint8_t(~lost);
            freeSlot(list, slot);
            return slot;
        }
    }
    return -1;
}

}  // namespace

ChunkList *BWorld_Chunks() { return chunkList(); }

const ChunkSlot *BWorld_ResidentSlot(int32_t c) {
    const ChunkList *list = chunkList();
    if (!list || c < 0 || c >= kMaxChunks || list->slotOfChunk[c] < 0)
        return nullptr;
    return &list->slots[list->slotOfChunk[c]];
}

void BWorld_ClearChunkList(ChunkList *list) {
    std::memset(static_cast<void *>(list), 0, sizeof *list);
    // Bytes of 0xFF read back as -1 in the int16_t arrays, so this must follow the zeroing above.
    std::memset(list->chunkOfSlot, 0xFF, sizeof list->chunkOfSlot);
    std::memset(list->slotOfChunk, 0xFF, sizeof list->slotOfChunk);
}

int32_t BWorld_RequestChunk(int32_t c) {
    if (c == -1 || BWorld_gState.pendingChunk != -1)
        return -1;
    if (!BWorld_IsLoaded() || c < 0 || c > BWorld_gState.lastChunk)
        c = 0;
    const StreamFile *stream = BWorld_gState.stream;
    ChunkList *list = chunkList();
    // A track without chunks has nothing to install.
    if (!stream || !list || c > BWorld_gState.lastChunk || list->slotOfChunk[c] >= 0)
        return -1;
    BWorld_gState.pendingChunk = c;
    BWorld_gState.pendingBlock = Stream_ChunkBlock(stream, stream->metaI[c]);
    return 0;
}

int32_t BWorld_FindFreeSlot() {
    ChunkList *list = chunkList();
    if (!list)
        return -1;
    for (int32_t slot = 0; slot < kResidentSlots; ++slot)
        if (list->chunkOfSlot[slot] < 0)
            return slot;
    // The first pass gives up a chunk that is not marked wanted; the second takes a wanted one
    // that was not used in full. When the slots are filled with chunks carrying both marks, the
    // result is -1.
    const int32_t unwanted = reclaim(*list, kChunkWanted, kChunkUsedFull | kChunkResident);
    return unwanted >= 0 ? unwanted : reclaim(*list, kChunkUsedFull, kChunkResident);
}

void BWorld_CopyVisibleList(ChunkSlot *slot, const uint8_t *chunk) {
    std::memset(slot->visible, 0xFF, sizeof slot->visible);
    const uint8_t *record = Chunk_FindRecord(chunk, kRecVisible);
    if (!record)
        return;
    const int32_t count = Rec_Count(record) < kVisibleListSize ? Rec_Count(record) : kVisibleListSize;
    for (int32_t i = 0; i < count; ++i)
        slot->visible[i] = loadles16(record + 8 + 2 * i);
}

void BWorld_InstallPending() {
    ChunkList *list = chunkList();
    const uint8_t *block = BWorld_gState.pendingBlock;
    if (!list || !block) {
        clearRequest();
        return;
    }
    for (int32_t i = 0; i < Block_ChunkCount(block); ++i) {
        const uint8_t *chunk = Block_Chunk(block, i);
        const int32_t number = Chunk_Number(chunk);
        if (list->slotOfChunk[number] >= 0)
            continue;
        const int32_t slot = BWorld_FindFreeSlot();
        if (slot < 0)
            continue;
        fillSlot(list->slots[slot], chunk);
        list->chunkOfSlot[slot] = int16_t(number);
        list->slotOfChunk[number] = int16_t(slot);
        // This mark shields the requested chunk from the second reclaim pass while the rest of its
        // block is installed; its neighbours are not given it here.
        if (number == BWorld_gState.pendingChunk)
            list->chunkFlags[number] |= kChunkUsedFull;
        list->chunkFlags[number] |= kChunkWanted | kChunkResident;
        BWorld_CopyVisibleList(&list->slots[slot], chunk);
    }
    clearRequest();
}

int32_t BWorld_EnsureChunk(int32_t c) {
    // A pending request would make the next one be refused, so it is installed first.
    if (BWorld_gState.pendingChunk != -1)
        BWorld_InstallPending();
    if (BWorld_RequestChunk(c) == 0)
        BWorld_InstallPending();
    return 1;
}

void BWorld_RequestWanted() {
    const ChunkList *list = chunkList();
    if (!list)
        return;
    for (int32_t c = 0; c <= BWorld_gState.lastChunk; ++c) {
        const uint8_t flags = list->chunkFlags[c];
        if ((flags & kChunkWanted) && !(flags & kChunkResident)) {
            BWorld_RequestChunk(c);
            return;
        }
    }
}

void BWorld_EndFrame() {
    ChunkList *list = chunkList();
    if (!list)
        return;
    BWorld_RequestWanted();
    if (BWorld_gState.pendingChunk != -1)
        BWorld_InstallPending();
    // The wanted, used-full and view bits go: 0x77 becomes 0x04. This has to follow the request
    // above, which looks for wanted bits.
    for (uint8_t &flags : list->chunkFlags)
        flags &= kChunkFlagsKept;
}
