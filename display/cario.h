// Car textures, palettes and cockpit windows: the texture records of every
// car in one block, built when a model is first loaded and copied for each
// further car of the model and each colour-cycling step of traffic cars;
// the 64 car palettes the art's key green is recoloured in; and the
// windscreen rectangle of each cockpit dashboard.
#pragma once

#include <cstdint>

#include "r3dcar.h"
#include "race/race.h"

struct RenderList;
struct ShapeFile;
struct TextureRecord;

inline constexpr int32_t kCarTextureRecords = 3000;
inline constexpr int32_t kCarPaletteSlots = 64;
inline constexpr int32_t kCarPaletteBytes = 1024;  // 256 x {blue, green, red, alpha}
inline constexpr int32_t kCarArtSlots = 16;
inline constexpr int32_t kDashboards = 12;

// The car's fields the texture build reads and writes are its
// CarTextureFields (the car object's textures).

// The "Draw_tPixMap" block and its next free record.
struct CarPixMap {
    TextureRecord *records;  // null while no race holds it
    int32_t nextFree;
};
extern CarPixMap CarIO_gPixMap;
// The palette bank op 26 selects from.
extern uint8_t CarIO_gPalettes[kCarPaletteSlots][kCarPaletteBytes];
// The palette of each art slot and cycle step.
extern int32_t CarIO_gPaletteRows[kCarArtSlots][kCarCycleSteps];
// x, y, width, height of the windscreen of dashboards 0..11.
extern const int16_t CarIO_gWindscreens[kDashboards][4];

// Race initialisation: the next free record 0, the block made when missing.
void CarIO_AllocPixMap();
void CarIO_FreePixMap();
// The records of a model loaded for the first time, from the car's art and
// with its palette. Polygons for which the block has no room left get a
// texture number past its end, and draw with the fallback texture.
void CarIO_BuildTextures(CarGeoModel &model, CarTextureFields &car);
// A further car of a cached model (step 0) or a colour-cycling step: a
// palette of its own and a copy of the model's records.
void CarIO_BuildVariant(CarTextureFields &car, CarGeoModel &model, int32_t colour, int32_t step);
// Takes the next of the 64 palette slots (wrapping) and fills it from the
// car art's palette recoloured in the colour.
void CarIO_BuildPalette(CarTextureFields &car, int32_t step, int32_t colour);
// A record of the block; null outside it or while there is none.
const TextureRecord *CarIO_Record(int32_t index);
const uint8_t *CarIO_Palettes();
// The windscreen of the HUD state's dashboard; null when it names none.
const int16_t *CarIO_WindscreenRect();
const int16_t *CarIO_WindscreenOf(int32_t dashboard);
RenderList CarIO_EmptyList();
// Only the program's first call yields a node (op 28 with the byte).
RenderList CarIO_OnceNode(uint8_t byte);
void Controls_GetPointerNone(int32_t *a, int32_t *b, int32_t *c);
