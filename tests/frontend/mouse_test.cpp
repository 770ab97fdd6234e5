// The mouse pointer: the items' hit rectangles, strict hits, pointing at an
// item, rows and rectangles, and redrawing only when the pointer moved.
#include "tests/frontend/frontfixture.h"

#include <vector>

#include "tools/writers/shapewriter.h"

namespace {

// A table of three texts: 0 "Left" at (50, 100) left with shadow, 1 "Right"
// right-justified at (300, 140), 2 a small centred text.
std::vector<uint8_t> tableImage() {
    std::vector<uint8_t> t;
    // Packs one 12-byte entry, with x and y stored low byte first. The offset is written as a
    // single byte, so every string must start below byte 256.
    auto entry = [&t](uint8_t font, uint8_t justify, int16_t x, int16_t y, uint32_t offset) {
        const uint8_t e[12] =
            {font, 2, 4, justify, uint8_t(x), uint8_t(x >> 8), uint8_t(y), uint8_t(y >> 8), uint8_t(offset), 0, 0, 0};
        t.insert(t.end(), e, e + 12);
    };
    // Offsets count from the start of the table: three 12-byte entries put "Left" at 36, its five
    // bytes with the terminator put "Right" at 41, and six more put "Tiny" at 47. Changing a
    // string's length moves the offsets behind it.
    entry(18, 3, 50, 100, 36);
    entry(18, 4, 300, 140, 41);
    entry(13, 2, 400, 200, 47);
    for (const char *s : {"Left", "Right", "Tiny"})
        t.insert(t.end(), s, s + std::strlen(s) + 1);
    return t;
}

// Gives each test a text table, loaded fonts and a background with one picture, so that hit
// rectangles come from real text widths and a real shape file.
class Mouse : public FrontEnd {
protected:
    void SetUp() override {
        FrontEnd::SetUp();
        const std::vector<uint8_t> table = tableImage();
        Text_Use(table.data(), int32_t(table.size()));
        Fe_LoadFonts();
        zqInput_SetMouseBounds(0, 0, 640, 480);
        // The background file with one picture button "pict" at (300, 200).
        writers::ShapeEntrySpec pict;
        pict.name = "pict";
        // The 800 pixels are 40 x 20. Together with the position below they make the rectangle 300
        // to 340 by 200 to 220 that the tests expect for a picture item.
        pict.shape = writers::shapeImage(0x78, 40, 20, std::vector<uint32_t>(800, 0xFFFF));
        pict.shape.position = writers::shapePosition(300, 200);
        testsupport::writeFile(dir.file("back.fsh"), writers::writeShapeFile({pict}));
        Menu_gBackground = loadshapes(dir.file("back.fsh").c_str(), 0);
        // A fatal failure in SetUp keeps the test body from running, so no test works with a null
        // background.
        ASSERT_NE(Menu_gBackground, nullptr);
    }
    // The label is an index into tableImage's texts. Passing edited makes a value item, whose
    // rectangle reaches beyond its label unless the item is an accept button.
    static FeMenuItem text(int16_t label, uint8_t action = 0, uint8_t flags = 0, uint8_t *edited = nullptr) {
        FeMenuItem item{};
        item.kind = kMenuItemSelectable;
        item.label = label;
        item.action = action;
        item.flags = flags;
        item.edited = edited;
        return item;
    }
    // The shape names are four bytes without a terminator and must match the entry written to
    // back.fsh in SetUp.
    static FeMenuItem picture(uint8_t flags = 0) {
        FeMenuItem item{};
        item.kind = kMenuItemPicture;
        item.flags = flags;
        std::memcpy(item.shape, "pict", 4);
        std::memcpy(item.selectedShape, "pict", 4);
        return item;
    }
    // textwidth is given only the string, so the label's own font has to be selected first; it
    // stays selected afterwards.
    static int32_t width(int16_t label) {
        Fe_SelectFont(Text_GetFont(label));
        return textwidth(Text_Get(label));
    }
    testsupport::TempDir dir;
    uint8_t byte = 0;
};

TEST_F(Mouse, EveryItemGetsItsRectangleAndLinesNone) {
    FeMenuItem items[] = {
        text(0),
        text(1, 0, 0, &byte),  // a value item: its value belongs to it
        FeMenuItem{kMenuItemText, 0, 2, 0, 0, nullptr, nullptr, {}, {}},
        text(0, 18),
        text(0, 13),
        text(0, 5),
        text(2, 0, kMenuItemAccept, &byte),  // an accept button gets nothing more
        picture(),
        picture(kMenuItemDisabled),  // hidden
    };
    FeMenuItem *list[] = {&items[0], &items[1], &items[2], &items[3], &items[4],
                          &items[5], &items[6], &items[7], &items[8], nullptr};
    FeMenu menu{"main", "blk4", 0, 0, list};
    Mouse_BuildRects(&menu);
    // Widths are measured instead of written as numbers, so the expected edges follow the loaded
    // fonts.
    const int32_t wl = width(0), wr = width(1), wt = width(2);
    // Items 2 and 8 are absent: a plain text line and a disabled picture get no rectangle, so list
    // indexes and rectangle indexes drift apart. Font 18 gives a height of 30 and font 13 one of
    // 25. Actions 18, 13 and 5 widen the label by 300, 240 and 110 pixels, and the right-justified
    // value item runs from 300 - wr to 432.
    struct Expected {
        int16_t x0, x1, y0, y1, item;
    } expected[] = {
        {50, int16_t(50 + wl), 100, 130, 0},
        {int16_t(312 - wr - 12), 312 + 120, 140, 170, 1},
        {50, int16_t(50 + wl + 300), 100, 130, 3},
        {50, int16_t(50 + wl + 240), 100, 130, 4},
        {50, int16_t(50 + wl + 110), 100, 130, 5},
        {400, int16_t(400 + wt), 200, 225, 6},
        {300, 340, 200, 220, 7},
    };
    ASSERT_EQ(Mouse_gRectCount, 7);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const MouseRect &r = Mouse_gRects[i];
        EXPECT_EQ(r.x0, expected[i].x0);
        EXPECT_EQ(r.x1, expected[i].x1);
        EXPECT_EQ(r.y0, expected[i].y0);
        EXPECT_EQ(r.y1, expected[i].y1);
        EXPECT_EQ(r.item, expected[i].item);
    }
}

TEST_F(Mouse, APointerOnAnEdgeHitsNothingAndLeavingEveryItemForgetsTheSelection) {
    FeMenuItem items[] = {text(0), text(1, 0, kMenuItemDisabled), picture()};
    FeMenuItem *list[] = {&items[0], &items[1], &items[2], nullptr};
    // The selection starts on the picture, so the first step, which hits nothing, already counts
    // as a change.
    FeMenu menu{"main", "blk4", 0, 2, list};
    Mouse_BuildRects(&menu);
    const MouseRect r = Mouse_gRects[0];
    struct {
        int32_t x, y;
        int32_t result, selection;
    } steps[] = {
        {r.x0, r.y0 + 5, 1, kMenuNoSelection},  // on the left edge: no item at all
        {r.x0 + 1, r.y0 + 1, 1, 0},  // just inside
        {r.x0 + 2, r.y0 + 2, 0, 0},  // already selected
        {r.x1, r.y0 + 5, 1, kMenuNoSelection},
        {r.x1 - 1, r.y1 - 1, 1, 0},
        {Mouse_gRects[1].x0 + 5, Mouse_gRects[1].y0 + 5, 0, 0},  // a disabled text item
        {310, 210, 1, 2},  // the picture button
        {5, 5, 1, kMenuNoSelection},
        {6, 6, 0, kMenuNoSelection},
    };
    // The steps share one menu and depend on their order: the result is 1 exactly when the
    // selection differs from the one the previous step left. The disabled text item does have a
    // rectangle, but pointing at it neither selects it nor clears selection 0.
    for (const auto &s : steps) {
        SCOPED_TRACE(testing::Message() << s.x << "," << s.y);
        Mouse_gX = s.x;
        Mouse_gY = s.y;
        EXPECT_EQ(Mouse_HitTest(&menu), s.result);
        EXPECT_EQ(menu.selection, s.selection);
    }
    // Item 2 was the last one selected before the pointer left everything; the final step, still
    // outside, does not overwrite it.
    EXPECT_EQ(Menu_gRememberedSelection, 2);
}

TEST_F(Mouse, PointingAtAnItemPutsThePointerOnItsLabel) {
    FeMenuItem items[] = {text(0), text(1, 0, kMenuItemCancel), text(0, 13), picture()};
    FeMenuItem *list[] = {&items[0], &items[1], &items[2], &items[3], nullptr};
    FeMenu menu{"main", "blk4", 0, 0, list};
    struct {
        int16_t selection;
        uint8_t controlsPlayer;
        int32_t x, y;
    } cases[] = {{0, 0, 53, 113}, {1, 0, 349, 153}, {2, 0, 53, 113}, {2, 1, 212, 113}};
    // For the left-justified label at (50, 100) the pointer lands 3 right and 13 down, at (53,
    // 113). The item with action 13 also depends on controlsPlayer: the value 1 moves x from 53 to
    // 212.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.selection);
        menu.selection = c.selection;
        Front_gSettings.controlsPlayer = c.controlsPlayer;
        Mouse_PointAtItem(&menu);
        EXPECT_EQ(Mouse_gX, c.x);
        EXPECT_EQ(Mouse_gY, c.y);
    }
    // A picture or no selection leaves the pointer where it is.
    for (int16_t selection : {int16_t(3), kMenuNoSelection}) {
        menu.selection = selection;
        Mouse_PointAtItem(&menu);
        // 212 is the x left by the last case above, so an unchanged value shows that nothing moved
        // the pointer.
        EXPECT_EQ(Mouse_gX, 212);
    }
}

TEST_F(Mouse, RowsAndRectanglesAreCountedFromTheirEdges) {
    Mouse_gX = 100;
    struct {
        int32_t y, row;
    } rows[] = {{97, -1}, {98, 0}, {119, 0}, {120, 1}, {98 + 22 * 8, 8}};
    // A row is the distance from the top divided by the height: 119 - 98 = 21 is still row 0, and
    // 22 is row 1. Above the top the answer is -1, where plain integer division would give 0. No
    // row count is passed, so a caller must check the upper end itself.
    for (const auto &r : rows) {
        Mouse_gY = r.y;
        EXPECT_EQ(Mouse_RowAt(98, 22), r.row) << r.y;
    }
    Mouse_gY = 20;
    // The arguments are x, y, width and height, tested against the pointer at (100, 20). The later
    // calls put it on the left, right and top edges in turn, and none of them counts as inside.
    EXPECT_EQ(Mouse_InRect(99, 0, 10, 100), 1);
    EXPECT_EQ(Mouse_InRect(100, 0, 10, 100), 0);  // on the edge
    EXPECT_EQ(Mouse_InRect(90, 0, 10, 100), 0);
    EXPECT_EQ(Mouse_InRect(50, 20, 100, 10), 0);
}

TEST_F(Mouse, ThePointerIsRedrawnOnlyWhenItMoved) {
    openScreen();
    FeMenuItem items[] = {text(0)};
    FeMenuItem *list[] = {&items[0], nullptr};
    FeMenu menu{"main", "blk4", 0, 0, list};
    Mouse_PrepareMenu(&menu);
    ASSERT_NE(Mouse_gPointer, nullptr);
    ASSERT_NE(FeScreen_gPointerTexture, nullptr);
    // Drops the calls made while the screen and menu were set up, so the counts below belong to
    // Mouse_Update alone.
    rec.clear();
    Mouse_Update();
    EXPECT_EQ(rec.count("BufferSwap(1)"), 1);
    EXPECT_EQ(rec.triangles().size(), 602u);  // the canvas and the pointer
    // The canvas takes the first 600 triangles, so index 600 is the pointer's first. Its corner
    // lies a hotspot's width left of the pointer position, once the rasteriser's snap bias is
    // taken off.
    const RastVertex pointer = rec.triangles()[600][0];
    EXPECT_EQ(pointer.x - kRastSnapBias, float(Mouse_gX - kPointerHotspotX));
    rec.clear();
    Mouse_Update();
    EXPECT_EQ(rec.count("BufferSwap(1)"), 0);
    Mouse_SetPos(200, 200);
    Mouse_Update();
    EXPECT_EQ(rec.count("BufferSwap(1)"), 1);
    Mouse_Release();
    rec.clear();
    // The pointer is moved first, so that the missing bitmaps and not an unmoved pointer are what
    // keeps Mouse_Update from drawing.
    Mouse_SetPos(300, 300);
    Mouse_Update();  // without the pointer bitmaps nothing is drawn
    EXPECT_EQ(rec.calls.size(), 0u);
}

}  // namespace
