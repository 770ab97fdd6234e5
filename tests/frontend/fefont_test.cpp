// The front end's text drawing: justification and shadow on a bitmap, the
// colours of item states, vertical labels, and glyph quads on the device.
#include "tests/frontend/frontfixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kShadow565 = 0x0001;  // RGB 0x000008

struct Box {
    int x0 = 9999, y0 = 9999, x1 = -1, y1 = -1;
    int count = 0;
    void add(int x, int y) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        ++count;
    }
};

class FeFont : public FrontEnd {
protected:
    void SetUp() override {
        FrontEnd::SetUp();
        openScreen();
        Fe_LoadFonts();
    }
    // The pixels of the canvas that pass the test.
    template <class Test>
    Box boxOf(Test test) const {
        Box b;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (test(pixel(FeScreen_gCanvas, x, y)))
                    b.add(x, y);
        return b;
    }
    Box textBox() const {
        return boxOf([](uint16_t p) { return ((p >> 11) & 31) > 8; });
    }
    static void clear() { fillclip(0); }
    static std::vector<uint16_t> canvas() {
        std::vector<uint16_t> all;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                all.push_back(pixel(FeScreen_gCanvas, x, y));
        return all;
    }
};

TEST_F(FeFont, EachJustificationPlacesTheTextAndThreeToFiveAddAShadow) {
    const char *text = "Wij";
    Fe_SelectFont(18);
    const int width = textwidth(text);
    ASSERT_GT(width, 20);
    struct {
        int32_t justify;
        int shift;
        bool shadow;
    } cases[] = {{0, 0, false}, {1, width, false}, {2, width / 2, false},
                 {3, 0, true},  {4, width, true},  {5, width / 2, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.justify);
        // What the justification should give: left-justified text moved
        // left, after a shadow one pixel right and down in colour 0.
        clear();
        if (c.shadow)
            Fe_DrawText(text, 320 - c.shift + 1, 101, 18, kJustifyLeft, 0);
        Fe_DrawText(text, 320 - c.shift, 100, 18, kJustifyLeft, 2);
        const std::vector<uint16_t> expected = canvas();
        clear();
        Fe_DrawText(text, 320, 100, 18, c.justify, 2);
        EXPECT_EQ(canvas(), expected);
        const Box shadow = boxOf([](uint16_t p) { return p == kShadow565; });
        EXPECT_EQ(shadow.count > 10, c.shadow);
        EXPECT_GT(textBox().count, 20);
    }
}

TEST_F(FeFont, AnItemIsDrawnInItsNormalHighlightOrDisabledColour) {
    // One entry: font 18, colour 5, highlight 4, left, at (40, 60).
    std::vector<uint8_t> table = {18, 5, 4, 0, 40, 0, 60, 0, 12, 0, 0, 0, 'M', 'M', 'M', 0};
    Text_Use(table.data(), int32_t(table.size()));
    struct {
        int32_t state;
        uint32_t colour;
    } cases[] = {{0, 0x08F0F0}, {1, 0xF4CC28}, {2, 0x484040}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.state);
        clear();
        Fe_DrawItemText(0, 40, 60, c.state);
        const uint16_t full = uint16_t(colour565(c.colour));
        const Box box = boxOf([full](uint16_t p) { return p == full; });
        EXPECT_GT(box.count, 20);
        EXPECT_GE(box.x0, 40);
    }
    // An id the table does not hold draws nothing.
    clear();
    Fe_DrawItemText(1, 40, 60, 0);
    EXPECT_EQ(boxOf([](uint16_t p) { return p != 0; }).count, 0);
}

TEST_F(FeFont, ASpacedTextStandsOneCharacterARowApart) {
    Fe_SelectFont(16);
    const int pitch = fontlineheight() * 6 / 10;
    Fe_DrawSpacedText("--", 100, 100, 16, kJustifyLeft, 2);
    // Two marks in one column, pitch apart.
    std::vector<int> rows;  // the first row of each mark
    bool previous = false;
    for (int y = 90; y < 200; ++y) {
        bool any = false;
        for (int x = 90; x < 130; ++x)
            any = any || ((pixel(FeScreen_gCanvas, x, y) >> 11) & 31) > 8;
        if (any && !previous)
            rows.push_back(y);
        previous = any;
    }
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1] - rows[0], pitch);
}

TEST_F(FeFont, OnTheDeviceTextBecomesGlyphQuadsFromTheAtlases) {
    FeScreen_PreparePointer(nullptr);
    rec.clear();
    Fe_gTextOn3D = 1;
    Fe_DrawText("AB", 100, 50, 18, kJustifyLeft, 4);
    const FeScreenGlyph &a = FeScreen_gGlyphs['A' - 32];
    auto triangles = rec.triangles();
    ASSERT_EQ(triangles.size(), 4u);  // two quads
    EXPECT_EQ(triangles[0][0].x - kRastSnapBias, 100.0f);
    EXPECT_EQ(triangles[2][0].x - kRastSnapBias, float(100 + a.width));
    EXPECT_EQ(triangles[0][2].y - triangles[0][0].y, float(kFeAtlasRow));
    // In the colour, opaque: F4CC28.
    EXPECT_EQ(triangles[0][0].r, 244.0f);
    EXPECT_EQ(triangles[0][0].a, 255.0f);
    // The title font takes its capitals from slots 224 on, lower on the line.
    rec.clear();
    Fe_DrawText("A", 10, 20, 36, kJustifyLeft, 2);
    triangles = rec.triangles();
    ASSERT_EQ(triangles.size(), 2u);
    const FeScreenGlyph &title = FeScreen_gGlyphs[224];
    EXPECT_EQ(triangles[0][2].x - triangles[0][0].x, float(title.width - 1));
    EXPECT_EQ(triangles[0][0].y - kRastSnapBias, 24.0f);
    EXPECT_EQ(triangles[0][2].y - triangles[0][0].y, 50.0f);
    // Nothing reached the canvas.
    EXPECT_EQ(boxOf([](uint16_t p) { return p != 0; }).count, 0);
    Fe_gTextOn3D = 0;
}

}  // namespace
