// Car colours.
#include "color.h"

#include <algorithm>
#include <cstring>

#include "core/core.h"

// Repaints the key-green entries of a palette in a chosen paint. The palette routine picks a table
// record, raises its flag, turns hue, saturation and value into one RGB target, and then shades
// that target for each entry by how green the source was. Components are integers on a scale where
// 256 is a full turn or full strength, fractions of a hue sector are 16.16 fixed point, and
// palette bytes are cut to 0..255 when stored.
const CarColour Color_gTable[kColorCount] = {
    {0, 0, 210, 80},      {0, 0, 60, 110},      {254, 215, 249, 96},  {253, 219, 133, 100}, {249, 179, 101, 81},
    {28, 253, 209, 58},   {13, 225, 249, 89},   {42, 151, 89, 92},    {89, 175, 63, 105},   {150, 255, 230, 106},
    {169, 165, 177, 117}, {211, 205, 132, 79},  {127, 207, 100, 100}, {25, 196, 200, 73},   {0, 0, 120, 86},
    {248, 197, 210, 95},  {120, 163, 211, 102}, {163, 86, 211, 102},  {26, 89, 250, 94},    {43, 211, 239, 102},
    {15, 204, 244, 159},  {26, 218, 255, 123},  {53, 167, 176, 145},  {246, 112, 247, 105}, {228, 255, 125, 143},
    {88, 223, 101, 231},  {8, 24, 48, 152},     {136, 24, 240, 136},  {249, 240, 135, 128}, {32, 24, 255, 48},
    {253, 241, 248, 88},  {26, 254, 255, 58},   {142, 229, 55, 74},   {160, 32, 37, 148},   {20, 16, 255, 52},
    {128, 8, 224, 112},   {254, 248, 176, 96},  {163, 240, 129, 97},  {40, 248, 238, 73},   {206, 248, 46, 72},
    {70, 8, 255, 73},     {78, 8, 31, 177},     {253, 223, 165, 127}, {170, 194, 70, 80},   {5, 248, 198, 48},
    {254, 248, 216, 104}, {31, 245, 255, 49},   {109, 223, 165, 127}, {45, 16, 86, 56},     {162, 224, 55, 97},
    {70, 8, 255, 73},     {8, 24, 48, 152},     {254, 255, 224, 104}, {26, 254, 255, 58},   {176, 225, 136, 112},
    {70, 8, 255, 73},     {0, 255, 208, 88},    {88, 175, 45, 127},   {163, 208, 97, 97},   {45, 0, 254, 104},
    {8, 24, 48, 152},     {26, 254, 255, 58},   {142, 229, 55, 74},   {128, 9, 224, 64},    {0, 0, 200, 128},
    {252, 240, 135, 120}, {45, 0, 254, 104},    {254, 248, 216, 104}, {136, 24, 240, 136},  {8, 24, 16, 128},
    {26, 254, 255, 58},   {163, 240, 129, 97},  {157, 74, 250, 110},  {78, 8, 31, 177},     {163, 208, 97, 97},
    {254, 248, 176, 96},  {131, 230, 27, 56},   {26, 254, 255, 58},   {2, 255, 176, 120},   {206, 248, 54, 104},
    {107, 176, 30, 128},  {128, 8, 255, 104},   {254, 248, 216, 104}, {26, 254, 255, 58},   {45, 0, 14, 80},
    {163, 208, 97, 97},   {45, 0, 254, 86},     {254, 248, 216, 104}, {0, 0, 0, 0},
};

// A flag per index, not a count: two cars in one paint leave a single 1. Equal records, such as 40
// and 50, have separate flags.
uint8_t Color_gUsed[kColorCount];

namespace {

constexpr int32_t kFull = 256;
// The key green: red and blue below this, green at least kGreenFloor.
constexpr int32_t kKeyRedBlueLimit = 86;
constexpr int32_t kGreenFloor = 128;

int32_t clampScale(int32_t x) { return std::clamp(x, 0, kFull); }
uint8_t clampByte(int32_t x) { return static_cast<uint8_t>(std::clamp(x, 0, 255)); }

}  // namespace

const CarColour &Color_Record(int32_t index) {
    return Color_gTable[index >= 0 && index < kColorCount ? index : kColorNoPaint];
}

void Color_GetCarColour(int32_t index, int32_t *hue, int32_t *saturation, int32_t *value, int32_t *threshold) {
    const CarColour &c = Color_Record(index);
    *hue = c.hue;
    *saturation = c.saturation;
    *value = c.value;
    *threshold = c.threshold;
}

void Color_HsvToRgb(int32_t h, int32_t s, int32_t v, int32_t *r, int32_t *g, int32_t *b) {
    int32_t out[3];
    if (v <= 0) {
        out[0] = out[1] = out[2] = 0;
    } else if (s <= 0) {
        out[0] = out[1] = out[2] = v;
    } else {
        h = clampScale(h);
        // For h = 64, s = 256, v = 200: 6 * 64 = 384 gives sector 1 and f = 0.5, so p = 0 and q =
        // 100, and the result is red 100, green 200, blue 0.
        const int32_t sector = (6 * h) >> 8;  // 6 only for a full turn, which is sector 0 again
        const Fix16 f = (6 * h - 256 * sector) << 8;
        const int32_t p = (kFull - s) * v >> 8;
        const int32_t q = (kFull - fixmul(s, f)) * v >> 8;
        const int32_t t = (kFull - fixmul(s, kFixOne - f)) * v >> 8;
        const int32_t sectors[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
        std::memcpy(out, sectors[sector % 6], sizeof out);
    }
    *r = clampScale(out[0]);
    *g = clampScale(out[1]);
    *b = clampScale(out[2]);
}

void Color_RgbToHsv(int32_t r, int32_t g, int32_t b, int32_t *h, int32_t *s, int32_t *v) {
    const int32_t max = std::max({r, g, b});
    const int32_t delta = max - std::min({r, g, b});
    int32_t hue = 0, saturation = 0;
    // Black and greys skip this block and report hue 0 and saturation 0; both divisors below are
    // therefore nonzero.
    if (max != 0 && delta != 0) {
        saturation = (delta << 8) / max;
        Fix16 sixths;
        if (r == max)
            sixths = fixdiv(g - b, delta);
        else if (g == max)
            sixths = 2 * kFixOne + fixdiv(b - r, delta);
        else
            sixths = 4 * kFixOne + fixdiv(r - g, delta);
        Fix16 turn = fixdiv(sixths, 6 * kFixOne);
        // With red the largest and blue above green, the angle is negative; adding a turn brings
        // -1/12 to 11/12.
        if (turn < 0)
            turn += kFixOne;
        hue = fixmul(kFull, turn);
    }
    *h = clampScale(hue);
    *s = clampScale(saturation);
    *v = clampScale(max);
}

// The source colour comes in by value because the palette loop passes bytes of the same entry that
// is overwritten here.
void Color_RecolourEntry(int32_t r, int32_t g, int32_t b, int32_t threshold, const int32_t (&target)[3],
                         uint8_t *entry) {
    // With threshold 80 and a target of 100, green 168 gives 100 * 40 / 80 = 50, green 208 gives
    // exactly 100, and green 255 reaches the bright end, 255.
    const int32_t excess = (g - kGreenFloor) - threshold;
    for (int k = 0; k < 3; ++k) {
        const int32_t t = target[k];
        int32_t shade;
        if (excess > 0) {
            const int32_t bright = std::min(4 * t, 255);
            // For a green of at most 255, a positive excess means a threshold below 127, so the
            // divisor is at least 1. Paints with a higher threshold stay in the other branch and
            // do not reach their full target.
            shade = t + (bright - t) * excess / (127 - threshold);
        } else {
            shade = threshold == 0 ? 0 : t * (g - kGreenFloor) / threshold;
        }
        entry[k] = clampByte(shade);
    }
    // Entries with some red and some blue are lifted towards white: red 20, green 208, blue 20
    // adds 30, 40 and 30. If either is 0, the plain shade stays.
    if (r > 0 && b > 0) {
        entry[0] = clampByte(entry[0] + 3 * r / 2);
        entry[1] = clampByte(entry[1] + (g - kGreenFloor) / 2);
        entry[2] = clampByte(entry[2] + 3 * b / 2);
    }
}

void Color_RecolourPalette(int32_t colour, uint8_t *palette, int32_t count) {
    // The index is resolved before the flag is written, so a colour outside the table marks entry
    // 88 and cannot write past the array.
    const int32_t index = colour >= 0 && colour < kColorCount ? colour : kColorNoPaint;
    Color_gUsed[index] = 1;
    const CarColour &c = Color_gTable[index];
    int32_t target[3];
    Color_HsvToRgb(c.hue, c.saturation, c.value, &target[0], &target[1], &target[2]);
    for (int32_t i = 0; i < count; ++i) {
        uint8_t *e = palette + 3 * i;
        // Entries are replaced in place and usually stop matching the key, so painting in another
        // colour needs the palette with its original greens.
        if (e[0] < kKeyRedBlueLimit && e[1] >= kGreenFloor && e[2] < kKeyRedBlueLimit)
            Color_RecolourEntry(e[0], e[1], e[2], c.threshold, target, e);
    }
}

void Color_ClearUsed() { std::memset(Color_gUsed, 0, sizeof Color_gUsed); }

void Color_FreeTable() {}
