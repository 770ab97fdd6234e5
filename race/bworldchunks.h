// Track world: chunk residency. A track holds up to 300 chunks of road and
// scenery; at most 100 are resident, each in a slot that points into the
// mapped stream copy (no chunk data is copied). The drawer and the locators
// mark what they need; once a frame one missing chunk is requested and its
// whole block installed, slots being reclaimed by a fixed three-pass order.
#pragma once

#include <cstdint>

constexpr int32_t kMaxChunks = 300;
constexpr int32_t kResidentSlots = 100;
constexpr int32_t kVisibleListSize = 100;

// Chunk flag bits.
constexpr uint8_t kChunkUsedFull = 0x01;  // drawn at the middle or near level, or located precisely
constexpr uint8_t kChunkWanted = 0x02;
constexpr uint8_t kChunkResident = 0x04;
constexpr uint8_t kChunkView1 = 0x10;
constexpr uint8_t kChunkView2 = 0x20;
constexpr uint8_t kChunkLocated = 0x40;
constexpr uint8_t kChunkFlagsKept = 0x8C;  // what survives the end of a frame

// Chunk sub-record ids.
constexpr uint16_t kRecVisible = 4;
constexpr uint16_t kRecSurfaces = 5;
constexpr uint16_t kRecSlices = 6;
constexpr uint16_t kRecInstances = 7;
constexpr uint16_t kRecDefinitions = 8;
constexpr uint16_t kRecStrips = 9;
constexpr uint16_t kRecCached10 = 10;
constexpr uint16_t kRecKnockables = 11;
constexpr uint16_t kRecSurfaceDescs = 13;
constexpr uint16_t kRecAmbient = 17;
constexpr uint16_t kRecInstancesList0 = 18;
constexpr uint16_t kRecInstancesList3 = 19;

struct ChunkSlot {
    const uint8_t *chunk;  // the chunk record in the mapped file, 0 when free
    const uint8_t *geometry;  // chunk + 64
    const uint8_t *rec8, *rec7, *rec19, *rec18, *rec6, *rec13, *rec5, *rec11, *rec17, *rec10;
    const uint8_t *polys[6];  // the six polygon arrays
    int16_t visible[kVisibleListSize];  // chunks to draw from this one, -1 after the last
    int32_t firstSlice;
};

struct ChunkList {
    int16_t chunkOfSlot[kResidentSlots];  // -1 free
    int16_t slotOfChunk[kMaxChunks];  // -1 not resident
    uint8_t chunkFlags[kMaxChunks];
    ChunkSlot slots[kResidentSlots];
};

// Records a request (0); -1 when refused: c is -1, a request is pending, or
// the chunk is resident. Any other c outside the track, or any c while no
// track is loaded, asks for chunk 0.
int32_t BWorld_RequestChunk(int32_t c);
// Installs every chunk of the pending request's block that is not resident
// and finds a slot, then clears the request.
void BWorld_InstallPending();
int32_t BWorld_FindFreeSlot();
// Installs any pending request, then c at once; 1. Chunk c is resident
// afterwards unless no slot could be reclaimed.
int32_t BWorld_EnsureChunk(int32_t c);
// Requests the lowest-numbered wanted chunk that is not resident.
void BWorld_RequestWanted();
// Once a frame, before the frame's views are drawn: one request, its
// install, and the flags cut to the resident bit.
void BWorld_EndFrame();
void BWorld_CopyVisibleList(ChunkSlot *slot, const uint8_t *chunk);

// Empties every slot and forgets every chunk's slot and flags.
void BWorld_ClearChunkList(ChunkList *list);

// The chunk list of the loaded track (0 when none).
ChunkList *BWorld_Chunks();
// The slot holding chunk c, 0 when c is not resident.
const ChunkSlot *BWorld_ResidentSlot(int32_t c);
