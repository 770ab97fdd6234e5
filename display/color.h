// Car colours: the table of paint colours, conversions between RGB and
// hue/saturation/value on a 0..256 scale, and the recolouring of the key
// green that the car art paints its bodies in.
#pragma once

#include <cstdint>

constexpr int32_t kColorCount = 89;
// The colour without paint: every key green turns black.
constexpr int32_t kColorNoPaint = 88;

struct CarColour {
    int32_t hue, saturation, value;  // 0..255
    int32_t threshold;  // the green above 128 that gives the colour itself
};
extern const CarColour Color_gTable[kColorCount];

// Which of the 89 car colours are taken by a car of the race.
extern uint8_t Color_gUsed[kColorCount];

// The colour record of an index; indices outside the table give the colour
// without paint.
const CarColour &Color_Record(int32_t index);
void Color_GetCarColour(int32_t index, int32_t *hue, int32_t *saturation, int32_t *value, int32_t *threshold);
// Conversions on the 0..256 scale, each output clamped to 0..256.
void Color_HsvToRgb(int32_t h, int32_t s, int32_t v, int32_t *r, int32_t *g, int32_t *b);
void Color_RgbToHsv(int32_t r, int32_t g, int32_t b, int32_t *h, int32_t *s, int32_t *v);
// Marks the colour in use and recolours the key-green entries (red below
// 86, green 128 or more, blue below 86) of the first count entries of a
// palette of red, green, blue bytes.
void Color_RecolourPalette(int32_t colour, uint8_t *palette, int32_t count);
// One entry from its source red, green and blue, the colour's threshold and
// its target red, green and blue.
void Color_RecolourEntry(int32_t r, int32_t g, int32_t b, int32_t threshold, const int32_t (&target)[3],
                         uint8_t *entry);
// Clears the colour-in-use flags (at every palette start-up).
void Color_ClearUsed();
// Frees the module's auxiliary colour block; none is ever made.
void Color_FreeTable();
