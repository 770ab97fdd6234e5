// The race's 256-colour RGB palette and its bookkeeping: the current and a
// second 768-byte palette, the colour ranges that divide the palette into
// consecutive bands, the colour remap block, and the palette of a shape file.
// Apart from the 32-bit drawing palette Raster_gPalette.
#pragma once

#include <cstdint>

#include "shape.h"

// One band of the palette. Ranges keep no first index: they lie end to end
// from index 0 in the order of their numbers.
struct PaletteRange {
    int32_t flag;  // bit 0 of the flag given when the range was defined
    int32_t count;  // palette entries in the range
    int32_t used;  // 0 when defined
};

constexpr int32_t kPaletteRanges = 8;
constexpr int32_t kRemapTableSize = 0x2E000;

struct PaletteState {
    uint8_t current[768];  // R, G, B per entry
    uint8_t second[768];  // kept for the race display, cleared at start-up
    int32_t secondValues[2];
    PaletteRange ranges[kPaletteRanges];
    int32_t cursor;  // next free index; the ranges never pass 254
    uint8_t *remaptable;  // the "remaptable" block, null when it could not be had
    int32_t remapValue;  // 16 once the block is made
};

extern PaletteState Palette_gState;

// Resets everything and defines the standard bands 0-25, 26-145 and 146-253.
void Palette_Init();
uint8_t *Palette_Get();
void Palette_FreeRemapTable();
// Range n gets count entries from the cursor on, fewer where they would pass
// index 254.
void Palette_DefineRange(int32_t n, int32_t count, int32_t flag);
// Copies the palette nearest the end of the file's directory into out as 256
// R, G, B triplets and returns its header's x centre field; 0 and out
// untouched when the file has no palette of kinds 0x22, 0x24 or 0x2A whose
// 256 entries lie inside the file.
int32_t Palette_FromShapeFile(const ShapeFile *file, uint8_t *out);
