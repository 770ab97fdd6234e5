// Textures: shapes of the shape files turned into textures of the device
// layer, each described to the renderer by a small record that says which
// device texture to select and which corner of it each polygon vertex takes.
// Also the race's fixed set of track textures and the two swap pages (the
// HUD page and the pause art) that share one 256x256 device texture.
#pragma once

#include <cstdint>

struct Hw3dTexture;
struct ShapeFile;
struct ShapeHeader;

struct TextureRecord {
    // The shape's header copy in the header ring: its width and height scale
    // sprite texels. Null for a record whose shape was missing.
    const ShapeHeader *shape;
    // Corner index 0..3 taken by polygon vertex k: corner 0 is (0, 0), 1 is
    // (1, 0), 2 is (1, 1), 3 is (0, 1). A fresh record has 0, 1, 2, 3.
    int32_t corners[4];
    Hw3dTexture *texture;  // null: drawn untextured
    int32_t keyed;  // 1 when some texels are transparent
};

// The header ring: a record's header copy stays valid for the next 2999 loads.
inline constexpr int32_t kTextureHeaderSlots = 3000;
// The conversion buffer: a 16-byte header, then up to 256 x 256 16-bit texels.
inline constexpr int32_t kTextureBufferSize = 131092;
inline constexpr int32_t kTextureBufferHeader = 16;
// Swap pages: 0 the HUD page ("tpg"), 1 the pause art ("paz").
inline constexpr int32_t kSwapPageHud = 0;
inline constexpr int32_t kSwapPagePause = 1;
inline constexpr int32_t kSwapPageSide = 256;
// Palettised textures keep to the sides the rasteriser has textures for.
inline constexpr int32_t kTexturePalettisedMaxSide = 32;

inline constexpr int32_t kTrackLineTextures = 8;
inline constexpr int32_t kTrackSkidTextures = 4;

// The race's art shape file ("fxtext.fsh"): its "paz" and "tpg" shapes go to
// the swap pages. Set by the race load while the file is held; null otherwise.
extern const ShapeFile *Texture_gRaceArt;

// Conversion switches other modules set before they load.
// 256 entries {blue, green, red, x} for 8-bit shapes; null: 8-bit shapes
// converted through a palette are left blank.
void Texture_SetPalette(const void *palette);
const void *Texture_GetPalette();
// 8-bit shapes stay palettised (the car texture build).
void Texture_SetKeepPalettised(int32_t on);
// Sides up to 128 (the track's own textures).
void Texture_SetLargeTextures(int32_t on);
// Every texture takes this side (0: chosen from the shape's width).
void Texture_SetForcedSide(int32_t side);

// Chooses the square side for a shape width under the current switches.
int32_t Texture_Side(int32_t width);

// With a file: the shape named by the four characters at nameOrShape;
// without: nameOrShape is the shape. Fills the record's header copy, corners
// and texture; from the race's art file a name holding "paz" goes to swap
// page 1 and one holding "tpg" to page 0. A missing shape leaves the empty
// record (no header, corners 0..3, no texture, not keyed).
void Texture_Load(const ShapeFile *file, const void *nameOrShape, TextureRecord *record);
// Texture_Load without a file, for the track world's art records.
void Texture_LoadShape(ShapeHeader *shape, TextureRecord *record);
// Converts, allocates and downloads a texture of its own; null when the
// texture memory is full or the shape cannot be converted.
Hw3dTexture *Texture_Upload(const ShapeHeader *shape, int32_t *keyed);

void Texture_AllocSwapPages();
void Texture_FreeSwapPages();
// Converts the shape into the page (page 0 is downloaded at once); the shared
// texture, or null for another page number or while the pages are not there.
Hw3dTexture *Texture_LoadSwapPage(const ShapeHeader *shape, int32_t page);
// Downloads page 0 or 1 into the shared texture; other numbers do nothing.
void Texture_UploadSwapPage(int32_t page);
void Platform_ShowPauseArt();
void Platform_ShowHudPage();

// Race load: the track set from the race's art file, the particle textures,
// then the swap pages.
void Texture_LoadTrack();
// The track set.
const TextureRecord *Texture_ShadowRecord();  // "shad"
const TextureRecord *Texture_ShineRecord();  // "chr1" or "chr0"
// "lin0".."lin7" and "skd0".."skd3"; null for other numbers.
const TextureRecord *Texture_LineRecord(int32_t n);
const TextureRecord *Texture_SkidRecord(int32_t n);

void Texture_CopyRecord(const TextureRecord *source, TextureRecord *destination);
// Copies a record and reorders its corners; orientations other than 0..4
// copy unchanged. source and destination may be the same record. The first
// serves the track world, the second the car texture build.
void Texture_CopyOriented(const TextureRecord *source, int32_t orientation, TextureRecord *destination);
void Texture_CopyOrientedAlt(const TextureRecord *source, int32_t orientation, TextureRecord *destination);
