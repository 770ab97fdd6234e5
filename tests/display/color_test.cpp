// Car colours: the table, HSV and RGB on the 0..256 scale, the key-green
// recolour.
#include <gtest/gtest.h>

#include <array>

#include "display/display.h"

namespace {

using Rgb = std::array<int32_t, 3>;

Rgb hsvToRgb(int32_t h, int32_t s, int32_t v) {
    Rgb out;
    Color_HsvToRgb(h, s, v, &out[0], &out[1], &out[2]);
    return out;
}

Rgb rgbToHsv(int32_t r, int32_t g, int32_t b) {
    Rgb out;
    Color_RgbToHsv(r, g, b, &out[0], &out[1], &out[2]);
    return out;
}

TEST(CarColours, TheTableHoldsEightyNineRecordsEndingWithoutPaint) {
    int32_t h, s, v, t;
    Color_GetCarColour(25, &h, &s, &v, &t);
    EXPECT_EQ((std::array<int32_t, 4>{h, s, v, t}), (std::array<int32_t, 4>{88, 223, 101, 231}));
    Color_GetCarColour(87, &h, &s, &v, &t);
    EXPECT_EQ((std::array<int32_t, 4>{h, s, v, t}), (std::array<int32_t, 4>{254, 248, 216, 104}));
    // Indices outside the table read as the colour without paint.
    for (int32_t index : {88, 89, -1, 255}) {
        Color_GetCarColour(index, &h, &s, &v, &t);
        EXPECT_EQ((std::array<int32_t, 4>{h, s, v, t}), (std::array<int32_t, 4>{0, 0, 0, 0})) << index;
    }
}

TEST(CarColours, HsvConversionsAtTheEndsOfTheScale) {
    EXPECT_EQ(hsvToRgb(0, 256, 256), (Rgb{256, 0, 0}));
    EXPECT_EQ(hsvToRgb(0, 0, 210), (Rgb{210, 210, 210}));
    EXPECT_EQ(hsvToRgb(128, 200, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(hsvToRgb(256, 256, 256), (Rgb{256, 0, 0}));  // a full turn is red again
    EXPECT_EQ(hsvToRgb(300, 256, 400), (Rgb{256, 0, 0}));  // clamped
    EXPECT_EQ(rgbToHsv(256, 0, 0), (Rgb{0, 256, 256}));
    EXPECT_EQ(rgbToHsv(0, 0, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(rgbToHsv(200, 200, 200), (Rgb{0, 0, 200}));
    EXPECT_EQ(rgbToHsv(0, 256, 0), (Rgb{85, 256, 256}));
    EXPECT_EQ(rgbToHsv(256, 0, 1), (Rgb{256, 256, 256}));  // just below a full turn rounds to it
    // Hues between the sectors come back within the scale's step: green's
    // hue 85 lies a third of a step short of the sector boundary.
    EXPECT_EQ(hsvToRgb(85, 256, 256), (Rgb{2, 256, 0}));
    // Round trips at the ends of the scale come back exactly.
    for (const Rgb &c : {Rgb{256, 0, 0}, Rgb{128, 128, 128}, Rgb{0, 0, 0}, Rgb{256, 256, 256}, Rgb{1, 1, 1}}) {
        const Rgb hsv = rgbToHsv(c[0], c[1], c[2]);
        EXPECT_EQ(hsvToRgb(hsv[0], hsv[1], hsv[2]), c) << c[0] << "," << c[1] << "," << c[2];
    }
}

TEST(CarColours, TheKeyGreenTakesTheCarColour) {
    uint8_t palette[5 * 3] = {
        40, 200, 40,  // a highlight under colour 0
        0,  128, 0,  // green 128: black
        0,  255, 0,  // the bright end
        86, 200, 0,  // red 86: not key green
        0,  127, 0,  // green below 128: not key green
    };
    Color_ClearUsed();
    Color_RecolourPalette(0, palette, 5);
    EXPECT_EQ(Color_gUsed[0], 1);
    EXPECT_EQ(Color_gUsed[1], 0);
    // e = 72 - 80 = -8: 210 x 72 / 80 = 189, plus the highlight terms.
    EXPECT_EQ((Rgb{palette[0], palette[1], palette[2]}), (Rgb{249, 225, 249}));
    EXPECT_EQ((Rgb{palette[3], palette[4], palette[5]}), (Rgb{0, 0, 0}));
    // e = 47: 210 + (255 - 210) x 47 / 47.
    EXPECT_EQ((Rgb{palette[6], palette[7], palette[8]}), (Rgb{255, 255, 255}));
    EXPECT_EQ((Rgb{palette[9], palette[10], palette[11]}), (Rgb{86, 200, 0}));
    EXPECT_EQ((Rgb{palette[12], palette[13], palette[14]}), (Rgb{0, 127, 0}));

    // The colour without paint turns every key green black, and an index
    // outside the table is taken as it.
    for (int32_t colour : {88, 200}) {
        uint8_t entry[3] = {20, 230, 10};
        Color_RecolourPalette(colour, entry, 1);
        EXPECT_EQ((Rgb{entry[0], entry[1], entry[2]}), (Rgb{30, 51, 15})) << colour;  // only the highlight terms
    }
}

}  // namespace
