// Track world: everything of a track that does not move. The files that
// carry it (collection ".col", stream ".trk" with its local copy
// "main.trk", draw depths ".dis", art "0.qfs"), the order a race loads them
// in, and the unload and restart steps.
#pragma once

#include <cstdint>

#include "bworldchunks.h"
#include "bworldslices.h"
#include "bworldview.h"
#include "chunk.h"
#include "col.h"
#include "stmrdpc.h"

struct ShapeFile;
struct ShapeHeader;
struct TextureRecord;

constexpr int32_t kWorldLoaded = 0x1234;
constexpr int32_t kArtRecords = 1028;  // room of the art block (800 x 36 bytes of 28-byte records)
constexpr int32_t kObjectStates = 256;
constexpr int32_t kDefaultDrawDepth = 100;
constexpr int32_t kPersistMinimum = 92160;

// The race display's services the track world uses while it loads, in one
// table so that tests can watch the calls; it starts out with the display's
// own functions.
struct BWorldDisplay {
    void (*loadTexture)(ShapeHeader *shape, TextureRecord *record);  // Texture_LoadShape
    void (*setSkyTextures)(TextureRecord *base);  // Hrzsku_SetTextures
    void (*drawProgress)(int32_t step);  // Loading_DrawProgress
    void (*setupFog)(int32_t kind);  // Fog_Setup
    void (*setTrackTextureLoading)(int32_t on);  // Texture_SetLargeTextures
    void (*setTrackPalette)(const uint32_t *palette);  // Texture_SetPalette
};
extern BWorldDisplay BWorld_gDisplay;
// The table as it starts out.
BWorldDisplay BWorld_DisplayServices();

// Line 7 of the installation text is the track folder, line 8 the
// temporary folder ("main.trk"), line 9 the keyframe-path folder.
constexpr int32_t kInstallTrackFolder = 7;
constexpr int32_t kInstallTempFolder = 8;
constexpr int32_t kInstallPathFolder = 9;

// "%sTr%02d%s": track folder, track number, suffix; in the module's buffer,
// which the next call overwrites.
const char *BWorld_TrackFileName(const char *suffix);
// The same with the keyframe-path folder and no suffix, in a second buffer.
const char *BWorld_AnimBaseName();
// The stream copy "%smain.trk" in the temporary folder.
const char *BWorld_StreamCopyName();

// Race load, early: records the track number and loads the art file
// ("0m.qfs" for a mirrored race, else "0.qfs"); a missing art file leaves
// the track without textures.
void BWorld_LoadArtFile();
// Race load, main step: views, collection, art, stream, chunk list, draw
// depths, chunk 0, fog. A damaged track file is fatal, naming the file.
void BWorld_LoadTrack();
void BWorld_UnloadTrack();
// Every race (re)start: every slot emptied, chunks last - 8, last, 0 and 8
// made resident in that order.
void BWorld_ResetTrack();
int32_t BWorld_IsLoaded();

// The collection: slices, texture records and whole-track objects; returns
// at once when the file does not exist.
void BWorld_LoadCollection(const char *name);
void BWorld_SetSlices(const uint8_t *entry);

// The art records of the track: one per shape of the art file, in shape
// order, then the oriented copies made for flagged texture records.
struct ArtRes {
    TextureRecord *base;
    int32_t loadedShapes;
    int32_t nextFree;
    int32_t orientedStart;
};
extern ArtRes BWorld_gArt;

// An entry of a view's art table: the 10-byte texture record of the
// collection and the texture's first art record (0: no art).
struct ArtTableEntry {
    const uint8_t *texture;
    TextureRecord *art;
};
extern ArtTableEntry BWorld_gArtTables[2][kArtTableSize];
extern int32_t BWorld_gTextureCount;
// The art table of the selected view.
extern ArtTableEntry *BWorld_gArtTable;

void BWorld_BuildArt();
void BWorld_LoadTextures();
void BWorld_BuildTextureTable(ArtTableEntry *table);

// Draw depth (visible-list entries) for a camera at slice looking along
// direction: the forward byte when it faces along the track, else the
// backward byte.
int32_t BWorld_DrawDepth(int32_t slice, const Vec3 &direction);
int32_t BWorld_ViewFacesForward(int32_t slice, const Vec3 &direction);
void BWorld_LoadDrawDepths(const char *name);

// Knockable-object states: {255, 0, 0} at rest.
extern uint8_t BWorld_gObjectStates[kObjectStates][3];
void BWorld_ResetObjectStates();

// The collection's whole-track object instances and definitions (0 none).
const uint8_t *BWorld_TrackInstances();
const uint8_t *BWorld_TrackDefinitions();
// The depth offset of the fourth world list: -12.0 on track 2, else 0.
Fix16 BWorld_FourthListOffset();

// A whole file in a new galloc block (0 when the file is missing or empty);
// running out of memory is fatal.
void *Trvx_loadfileadr(const char *name, int32_t *size = nullptr);
// Every world allocation; running out of memory is fatal.
void *BWorld_Alloc(const char *name, int32_t size);
void BWorld_Free(void *block);
