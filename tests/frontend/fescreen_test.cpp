// The front-end screen on the 3D device, through the recording rasteriser:
// the canvas by tiles, small shapes, gamma, the texture set and atlases,
// layers with their fades and slides, and the icons.
#include "tests/frontend/frontfixture.h"

#include <string>
#include <vector>

namespace {

using testsupport::RastCall;

// The screen rectangle of a quad (its two triangles share vertices 0 and 2).
struct Rect {
    float x0, y0, x1, y1;
    bool operator==(const Rect &) const = default;
};

std::vector<Rect> quadsOf(const testsupport::RastRecorder &rec) {
    std::vector<Rect> quads;
    const auto triangles = rec.triangles();
    for (size_t i = 0; i + 1 < triangles.size(); i += 2) {
        const RastVertex &a = triangles[i][0], &c = triangles[i][2];
        quads.push_back({a.x - kRastSnapBias, a.y - kRastSnapBias, c.x - kRastSnapBias, c.y - kRastSnapBias});
    }
    return quads;
}

// The grey (red channel) of the first vertex of each quad, and of its right
// side.
struct Edge {
    int left, right;
};
std::vector<Edge> greysOf(const testsupport::RastRecorder &rec) {
    std::vector<Edge> out;
    const auto triangles = rec.triangles();
    for (size_t i = 0; i + 1 < triangles.size(); i += 2)
        out.push_back({int(triangles[i][0].r), int(triangles[i][1].r)});
    return out;
}

int downloadCount(const testsupport::RastRecorder &rec) {
    int n = 0;
    for (const RastCall &c : rec.calls)
        n += c.text.rfind("TexDownload", 0) == 0 ? 1 : 0;
    return n;
}

class FeScreen : public FrontEnd {};

TEST_F(FeScreen, TheCanvasIsPresentedAsThreeHundredTilesColumnByColumn) {
    openScreen();
    // A marker in the last tile.
    plotpixel(615, 450, 0xFFFF);
    FeScreen_Show();
    EXPECT_EQ(rec.count("TexDownload(0,0,3,{3,3,3,10})"), 300);
    const std::vector<Rect> quads = quadsOf(rec);
    ASSERT_EQ(quads.size(), 300u);
    EXPECT_EQ(quads[0], (Rect{0, 0, 32, 32}));
    EXPECT_EQ(quads[1], (Rect{0, 32, 32, 64}));  // down the first column first
    EXPECT_EQ(quads[15], (Rect{32, 0, 64, 32}));
    EXPECT_EQ(quads[299], (Rect{608, 448, 640, 480}));
    // Each tile's texels are its block of the canvas: the last one holds the
    // marker at its own place, the others are black.
    const auto texels = rec.downloads();
    ASSERT_EQ(texels.size(), 300u);
    auto texel = [&](size_t tile, int x, int y) {
        return uint16_t(texels[tile][size_t(2 * (32 * y + x))] | texels[tile][size_t(2 * (32 * y + x) + 1)] << 8);
    };
    EXPECT_EQ(texel(299, 7, 2), 0xFFFF);
    EXPECT_EQ(texel(299, 8, 2), 0);
    EXPECT_EQ(texel(0, 7, 2), 0);
    EXPECT_EQ(rec.count("BufferSwap(1)"), 1);
    EXPECT_EQ(rec.calls.back().text, "BufferSwap(1)");
    // White, opaque, full texture.
    const RastVertex v = rec.triangles()[0][1];
    EXPECT_EQ(v.r + v.g + v.b + v.a, 4 * 255.0f);
    EXPECT_FLOAT_EQ(v.tmu[0].sow, 255.0f);
}

TEST_F(FeScreen, AnotherSizeIsStretchedFromOneTexture) {
    openScreen();
    WIND *picture = newwindow(320, 200, 16, 0);
    ASSERT_NE(picture, nullptr);
    ShapeHeader *shape = windowshape(picture);
    setshapepos(shape, 100, 40);
    FeScreen_DrawShape(shape);
    EXPECT_EQ(rec.count("TexDownload(0,0,3,{3,3,3,10})"), 1);
    EXPECT_EQ(quadsOf(rec), (std::vector<Rect>{{100, 40, 420, 240}}));
    freewindow(picture);
}

TEST_F(FeScreen, GammaStepsWrapAtTheirEndsAndAStoredValueIsClamped) {
    struct Case {
        float from;
        int32_t direction;  // -1: clamp
        float to;
    } cases[] = {{2.3f, 0, 1.0f},  {1.0f, 1, 2.3f},  {1.5f, 0, 1.6f}, {1.5f, 1, 1.4f},
                 {2.5f, -1, 2.3f}, {0.4f, -1, 1.0f}, {1.7f, -1, 1.7f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.from);
        FeScreen_gGamma = c.from;
        rec.clear();
        if (c.direction < 0)
            FeScreen_ClampGamma();
        else
            FeScreen_StepGamma(c.direction);
        EXPECT_FLOAT_EQ(FeScreen_gGamma, c.to);
        char sent[32];
        std::snprintf(sent, sizeof sent, "Gamma(%g)", double(c.to));
        EXPECT_EQ(rec.log(), std::vector<std::string>{sent});
    }
    // Thirteen steps up from 1.0 reach 2.3 exactly; the fourteenth wraps.
    FeScreen_gGamma = 1.0f;
    for (int i = 0; i < 13; ++i)
        FeScreen_StepGamma(0);
    EXPECT_EQ(FeScreen_gGamma, 2.3f);
    FeScreen_StepGamma(0);
    EXPECT_EQ(FeScreen_gGamma, 1.0f);
}

TEST_F(FeScreen, ThePointerBuildsTheWholeTextureSetAndItsAtlasesOncePerReset) {
    openScreen();
    ShapeFile *mouse = loadshapes((frontfixture::dataFolder() + "/fedata/pc/screens/mouse.fsh").c_str(), 0);
    ASSERT_NE(mouse, nullptr);
    const ShapeHeader *ptr = lookupshape(mouse, "ptr0");
    FeScreen_PreparePointer(ptr);
    ASSERT_TRUE(FeScreen_gAtlasReady);
    ASSERT_NE(FeScreen_gPointerTexture, nullptr);
    // The set fits the texture memory: nothing was refused.
    for (auto &layer : FeScreen_gLayers)
        for (auto &column : layer)
            for (Hw3dTexture *tile : column)
                ASSERT_NE(tile, nullptr);
    for (Hw3dTexture *page : FeScreen_gAtlas)
        ASSERT_NE(page, nullptr);
    for (const FeScreenIcon &icon : FeScreen_gIcons)
        ASSERT_NE(icon.texture, nullptr);
    ASSERT_NE(FeScreen_gPicture, nullptr);
    // The 18 font's characters and the title font's capitals have slots.
    const FeScreenGlyph &a = FeScreen_gGlyphs['A' - 32], &title = FeScreen_gGlyphs[224], &space = FeScreen_gGlyphs[250];
    EXPECT_GE(a.page, 0);
    EXPECT_GT(a.width, 0);
    EXPECT_GE(title.page, 0);
    EXPECT_GT(title.width, a.width);  // the 36 font is the larger
    EXPECT_GE(space.page, 0);
    EXPECT_GE(FeScreen_gGlyphs[0xE9 - 32].page, 0);  // Latin-1 too
    for (const FeScreenGlyph &g : FeScreen_gGlyphs)
        if (g.page >= 0) {
            EXPECT_LE(g.x + g.width, 255);
            EXPECT_LE(g.y + kFeAtlasRow, 255);
        }
    // Built once until the next reset.
    rec.clear();
    FeScreen_PreparePointer(ptr);
    EXPECT_EQ(downloadCount(rec), 0);
    FeScreen_ResetTextures();
    EXPECT_FALSE(FeScreen_gAtlasReady);
    EXPECT_EQ(FeScreen_gPointerTexture, nullptr);
    EXPECT_EQ(FeScreen_gLayers[1][19][14], nullptr);
    freemem(mouse);
}

class FeLayers : public FeScreen {
protected:
    void SetUp() override {
        FeScreen::SetUp();
        openScreen();
        FeScreen_PreparePointer(nullptr);
        rec.clear();
    }
};

// 16-bit texels of a download.
uint16_t texel16(const std::vector<uint8_t> &t, int side, int x, int y) {
    const size_t at = size_t(2 * (side * y + x));
    return uint16_t(t[at] | t[at + 1] << 8);
}

TEST_F(FeLayers, ALayerIsCutIntoTilesWithBlackTransparent) {
    WIND *picture = newwindow(640, 480, 16, 0);
    ASSERT_NE(picture, nullptr);
    selectwindow(picture);
    fillclip(0);
    plotpixel(33, 1, colour565(0xF8FC00));  // tile (1, 0)
    plotpixel(639, 479, colour565(0x0000F8));  // the last tile
    FeScreen_LoadLayer(1, windowshape(picture));
    auto texels = rec.downloads();
    ASSERT_EQ(texels.size(), 300u);
    EXPECT_EQ(texel16(texels[15], 32, 1, 1), 0x8000 | 0x7FE0);  // opaque, green cut to 5 bits
    EXPECT_EQ(texel16(texels[15], 32, 0, 1), 0);  // black is transparent
    EXPECT_EQ(texel16(texels[299], 32, 31, 31), 0x8000 | 0x1F);
    // The same shape again is not loaded again, unless it is animated.
    rec.clear();
    FeScreen_LoadLayer(1, windowshape(picture));
    EXPECT_EQ(downloadCount(rec), 0);
    const ShapeHeader *animated[] = {windowshape(picture), nullptr};
    FeScreen_gAnimatedPictures = animated;
    FeScreen_LoadLayer(1, windowshape(picture));
    FeScreen_gAnimatedPictures = nullptr;
    EXPECT_EQ(downloadCount(rec), 300);
    freewindow(picture);
}

TEST_F(FeLayers, ThePictureKeepsOnlyItsDrawnPixelsAndThePointerItsAlpha) {
    WIND *shape = newwindow(16, 16, 16, 0);
    ASSERT_NE(shape, nullptr);
    selectwindow(shape);
    fillclip(0);
    fillrect(4, 4, 8, 8, colour565(0xFF0000));
    FeScreen_LoadPicture(windowshape(shape), 10, 20);
    auto texels = rec.downloads();
    ASSERT_EQ(texels.size(), 1u);
    EXPECT_EQ(texel16(texels[0], 128, 14, 24), 0x8000 | 0x7C00);
    EXPECT_EQ(texel16(texels[0], 128, 13, 23), 0);  // the key colour around it
    EXPECT_EQ(texel16(texels[0], 128, 0, 0), 0);
    freewindow(shape);
    // The pointer texture: 4-4-4-4 with the shape's alpha.
    ShapeFile *mouse = loadshapes((frontfixture::dataFolder() + "/fedata/pc/screens/mouse.fsh").c_str(), 0);
    ASSERT_NE(mouse, nullptr);
    FeScreen_ResetTextures();
    rec.clear();
    FeScreen_PreparePointer(lookupshape(mouse, "ptr0"));
    texels = rec.downloads();
    ASSERT_FALSE(texels.empty());
    const std::vector<uint8_t> &pointer = texels.back();
    ASSERT_EQ(pointer.size(), 32u * 32 * 2);
    EXPECT_EQ(texel16(pointer, 32, 7, 2) >> 12, 15);  // the tip is opaque
    EXPECT_EQ(texel16(pointer, 32, 1, 2) >> 12, 0);
    freemem(mouse);
}

TEST_F(FeLayers, TheRampGreysFallAcrossTheColumnsAndClampToTheirRange) {
    FeScreen_DrawLayerRamp(1, 0, 32, 0, 255, 1, 100);  // L = -47
    std::vector<Edge> greys = greysOf(rec);
    ASSERT_EQ(greys.size(), 300u);
    EXPECT_EQ(greys[0].left, 193);
    EXPECT_EQ(greys[0].right, 181);
    EXPECT_EQ(greys[10 * 15].left, 73);
    EXPECT_EQ(greys[19 * 15].right, 0);  // -47 + 228 - 228, clamped
    rec.clear();
    FeScreen_DrawLayerRamp(1, 0, 32, 60, 120, 0, 100);  // mode 0, clamped to 60..120
    greys = greysOf(rec);
    EXPECT_EQ(greys[0].left, 60);
    EXPECT_EQ(greys[19 * 15].right, 120);
    rec.clear();
    FeScreen_DrawLayerRamp(0, 0, 32, 0, 255, 1, -1);
    EXPECT_EQ(greysOf(rec)[0].left, 255);
}

TEST_F(FeLayers, AFadeSwapsOncePerStepWithTheOverlayInWhite) {
    FeScreen_FadeLayerOut(255, 0, 1, 0);
    // Levels 255, 245, ... 5: 26 steps of both layers.
    EXPECT_EQ(rec.count("BufferSwap(1)"), 26);
    EXPECT_EQ(rec.count("BufferClear(0,0,65535)"), 26);
    const std::vector<Edge> greys = greysOf(rec);
    ASSERT_EQ(greys.size(), 26u * 600);
    // First step: layer 1 at level 255 (L = 263), then layer 0 in white;
    // the last step's ramp is darker.
    EXPECT_EQ(greys[19 * 15].left, 255);
    EXPECT_EQ(greys[300].left, 255);
    const size_t last = 25 * 600;
    EXPECT_EQ(greys[last + 19 * 15].left, 0);  // 2 x 5 - 247 + 240 - 228
    EXPECT_LT(greys[last].left, greys[0].left);
    rec.clear();
    FeScreen_FadeLayerIn(200, 255, 0, 0);
    EXPECT_EQ(rec.count("BufferSwap(1)"), 6);  // 200 .. 250
}

TEST_F(FeLayers, HoldingSTurnsTheSqueezeIntoASlide) {
    FeScreen_LayerLeave(0);
    EXPECT_EQ(rec.count("BufferSwap(1)"), 33);  // tile widths 32 .. 0
    EXPECT_EQ(quadsOf(rec)[300 + 15], (Rect{31, 0, 62, 32}));
    rec.clear();
    Keys_gDown[0x1F] = 1;
    FeScreen_LayerLeave(0);
    EXPECT_EQ(rec.count("BufferSwap(1)"), 28);  // x 0, -12, ... -324
    EXPECT_EQ(quadsOf(rec)[300], (Rect{-12, 0, 20, 32}));
    rec.clear();
    FeScreen_LayerEnter(1);
    EXPECT_EQ(rec.count("BufferSwap(1)"), 27);  // x -312 .. 0
    EXPECT_EQ(quadsOf(rec)[0], (Rect{-312, 0, -280, 32}));
    Keys_gDown[0x1F] = 0;
}

TEST_F(FeLayers, TheSelectedItemsIconPulsesAndIconFourNeedsTwoPlayers) {
    for (FeScreenIcon &icon : FeScreen_gIcons)
        icon.y = 100;
    const uint32_t start = 1000;
    auto widths = [&](int32_t selected, uint32_t time) {
        rec.clear();
        FeScreen_DrawIcons(selected, time);
        std::vector<float> w;
        for (const Rect &q : quadsOf(rec))
            w.push_back(q.x1 - q.x0);
        return w;
    };
    Front_gSettings.gameMode = 0;
    EXPECT_EQ(widths(0, start).size(), 5u);  // icon 4 hidden
    // Still at phase 0 within the first 40 ticks, then the phase grows.
    EXPECT_EQ(widths(0, start + 39)[0], 0.0f);
    std::vector<float> later;
    for (uint32_t t = start + 40; t < start + 70; ++t)
        later = widths(0, t);
    EXPECT_GT(later[0], 0.0f);
    EXPECT_LT(later[0], 128.0f);
    for (size_t i = 1; i < later.size(); ++i)
        EXPECT_EQ(later[i], 128.0f);
    // Another item finishes the phase: all full width, and 1 no more.
    EXPECT_EQ(FeScreen_DrawIcons(2, start + 80), 0);
    Front_gSettings.gameMode = 1;  // a new game mode restarts, with icon 4
    EXPECT_EQ(widths(2, start + 90).size(), 6u);
    EXPECT_EQ(FeScreen_DrawIcons(2, start + 91), 1);
}

TEST_F(FeScreen, MoviesLeaveTheCanvasBlackAndSendTheGammaAfterAReset) {
    openScreen();
    fillclip(0xFFFF);
    FeScreen_MovieBegin();
    EXPECT_EQ(pixel(FeScreen_gCanvas, 10, 10), 0);
    fillclip(0xFFFF);
    rec.clear();
    FeScreen_MovieEnd();
    EXPECT_EQ(pixel(FeScreen_gCanvas, 10, 10), 0);
    EXPECT_EQ(rec.count("BufferSwap(1)"), 1);
    EXPECT_EQ(rec.calls.back().text, "Gamma(1.5)");
    EXPECT_FALSE(FeScreen_gAtlasReady);
}

TEST_F(FeScreen, OpeningAgainMakesAFreshCanvasAndClosingFreesIt) {
    openScreen();
    fillclip(0xFFFF);
    FeScreen_Open(0, 0);
    EXPECT_EQ(pixel(FeScreen_gCanvas, 5, 5), 0);
    FeScreen_Close();
    EXPECT_FALSE(FeScreen_gOpen);
    EXPECT_EQ(FeScreen_gCanvas, nullptr);
    FeScreen_Close();  // a second close changes nothing
}

}  // namespace
