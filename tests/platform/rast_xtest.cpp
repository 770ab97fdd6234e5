// The rasteriser drawing into a real window (Xvfb, Mesa's software OpenGL):
// pixels are read back before the swap unless a test is about the swap.
// Values the pipeline fixes are compared exactly; where Mesa rounds a
// blend or a power the tolerance is stated beside the check.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/gamewindow.h"
#include "platform/rast.h"
#include "platform/rast_internal.h"
#include "platform/startup.h"

namespace {

using Rgb = std::array<int, 3>;

class RastWindow : public ::testing::Test {
protected:
    void TearDown() override {
        close();
        rastGatherTexturesInAtlas(true);
    }

    // A single-buffered context shows the swap's own drawing (the bars)
    // in the buffer that is read afterwards.
    void open(int width, int height, bool keepAspect, bool doubleBuffer = true) {
        close();
        // Video stays up to the end of the process: quitting it would unload
        // the GL driver before the leak checker can name its allocations.
        if (!SDL_WasInit(SDL_INIT_VIDEO)) {
            ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        }
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, doubleBuffer ? 1 : 0);
        window_ =
            SDL_CreateWindow("rast", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_OPENGL);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        Config_gKeepAspectRatio = keepAspect;
        Config_gVSync = 0;
        Platform_gViewportDirty = 0;
        ASSERT_EQ(rastWinOpen(window_, 7, 0, 0, 0, 2, 1), 1);
        ASSERT_EQ(Config_gWindowWidth, width);
        ASSERT_EQ(Config_gWindowHeight, height);
        rastAlphaBlendFunction(1, 5, 0, 0);
        rastColorCombine(1, 0, 0, 2, 0);
        rastBufferClear(0, 0, 0xFFFF);
    }

    void close() {
        if (!window_)
            return;
        rastShutdown();
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }

    // A pixel of the window, x right and y down from its top-left corner.
    Rgb pixel(int x, int y) {
        rastDepthMask(1);  // draws what is queued
        uint8_t p[4] = {};
        glReadPixels(x, Config_gWindowHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2]};
    }

    SDL_Window *window_ = nullptr;
};

RastVertex vertex(float x, float y, uint32_t rgb, float a = 255.0f, float oow = 1.0f, float s = 0.0f, float t = 0.0f) {
    RastVertex v{};
    v.x = x + kRastSnapBias;
    v.y = y + kRastSnapBias;
    v.r = float((rgb >> 16) & 0xFF);
    v.g = float((rgb >> 8) & 0xFF);
    v.b = float(rgb & 0xFF);
    v.a = a;
    v.oow = oow;
    v.tmu[0] = {s * oow, t * oow, oow};
    return v;
}

// A quad of game pixels as two triangles; s and t run 0..256 across it.
void quad(float x0, float y0, float x1, float y1, uint32_t rgb, float a = 255.0f, float oow = 1.0f) {
    const RastVertex v0 = vertex(x0, y0, rgb, a, oow, 0, 0);
    const RastVertex v1 = vertex(x1, y0, rgb, a, oow, 256, 0);
    const RastVertex v2 = vertex(x1, y1, rgb, a, oow, 256, 256);
    const RastVertex v3 = vertex(x0, y1, rgb, a, oow, 0, 256);
    rastDrawTriangle(&v0, &v1, &v2);
    rastDrawTriangle(&v0, &v2, &v3);
}

void fullScreen(uint32_t rgb, float a = 255.0f) { quad(0, 0, 640, 480, rgb, a); }

void expectNear(const Rgb &got, const Rgb &want, int tolerance, const char *what) {
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], want[i], tolerance) << what << " channel " << i;
}

TEST_F(RastWindow, OpeningMeasuresTheDrawable) {
    Platform_gPixelScale = 3.0;
    Config_gWindowWidth = Config_gWindowHeight = 1;
    open(800, 600, true);  // the sizes are checked by open()
    EXPECT_EQ(Platform_gPixelScale, 1.0);
}

TEST_F(RastWindow, FlatTriangleHasItsExactColour) {
    open(640, 480, true);
    RastVertex a = vertex(100, 100, 0), b = vertex(300, 100, 0), c = vertex(100, 300, 0);
    struct Case {
        float r, g, b;
        Rgb want;
    } cases[] = {
        {200, 100, 50, {200, 100, 50}},
        {255.9f, 0.99f, 17.5f, {255, 0, 17}},  // truncated, not rounded
        {300, -5, std::numeric_limits<float>::quiet_NaN(), {255, 0, 0}},  // clamped
    };
    for (const Case &k : cases) {
        for (RastVertex *v : {&a, &b, &c}) {
            v->r = k.r;
            v->g = k.g;
            v->b = k.b;
        }
        rastDrawTriangle(&a, &b, &c);
        EXPECT_EQ(pixel(150, 150), k.want);
    }
    EXPECT_EQ(pixel(350, 350), (Rgb{0, 0, 0}));  // outside the triangle
}

TEST_F(RastWindow, AdditiveAgainstAlphaBlending) {
    open(640, 480, true);
    rastBufferClear(0x646464, 0, 0xFFFF);  // grey 100
    rastAlphaBlendFunction(1, 5, 0, 0);
    quad(0, 0, 100, 100, 0xC80000, 128);
    rastAlphaBlendFunction(1, 4, 0, 0);
    quad(200, 0, 300, 100, 0xC80000, 128);
    rastAlphaBlendFunction(1, 7, 0, 0);  // other destinations keep additive
    quad(400, 0, 500, 100, 0xC80000, 128);
    const double a = 128 / 255.0;
    // Mesa rounds the blend: within 1.
    expectNear(pixel(50, 50),
               {int(std::lround(200 * a + 100 * (1 - a))), int(std::lround(100 * (1 - a))),
                int(std::lround(100 * (1 - a)))},
               1, "alpha");
    expectNear(pixel(250, 50), {int(std::lround(200 * a + 100)), 100, 100}, 1, "additive");
    expectNear(pixel(450, 50), {int(std::lround(200 * a + 100)), 100, 100}, 1, "kept");
}

TEST_F(RastWindow, AlphaAtOrBelowSixteenIsDiscarded) {
    open(640, 480, true);
    rastAlphaBlendFunction(1, 4, 0, 0);
    quad(0, 0, 100, 100, 0xFFFFFF, 16);
    quad(100, 0, 200, 100, 0xFFFFFF, 17);
    quad(200, 0, 300, 100, 0xFFFFFF, 3);
    EXPECT_EQ(pixel(50, 50), (Rgb{0, 0, 0}));
    EXPECT_EQ(pixel(250, 50), (Rgb{0, 0, 0}));
    expectNear(pixel(150, 50), {17, 17, 17}, 1, "alpha 17");
}

TEST_F(RastWindow, FogRisesWithWToTheFogColour) {
    open(640, 480, true);
    RastFogTable table;
    rastFogGenerateExp(table, 0.002f);
    rastFogTable(table);
    rastFogColor(0xFF00FF00);  // green fog
    rastFogMode(kRastFogModeTable);
    const float ws[] = {2.0f, 64.0f, 512.0f, 4096.0f, 60000.0f};
    for (int i = 0; i < 5; ++i)
        quad(i * 100.0f, 0, i * 100.0f + 100, 100, 0xFF0000, 255, 1.0f / ws[i]);
    int previous = -1;
    for (int i = 0; i < 5; ++i) {
        const Rgb p = pixel(i * 100 + 50, 50);
        const int fog = rastFogLookup(1.0f / ws[i]);
        expectNear(p, {255 - fog, fog, 0}, 1, "fogged");  // Mesa rounds the mix
        EXPECT_GT(p[1], previous) << "w " << ws[i];
        previous = p[1];
    }
    EXPECT_EQ(rastFogLookup(0.5f), table[6]);  // w = 2 takes entry 6
    EXPECT_GE(previous, 254);

    rastFogMode(0);
    quad(0, 200, 100, 300, 0xFF0000, 255, 1.0f / 60000.0f);
    EXPECT_EQ(pixel(50, 250), (Rgb{255, 0, 0}));
}

// Draws a 2x2 texture over a 200x200 quad and samples each quadrant well
// inside its clamped corner, where linear filtering gives the texel itself.
std::array<Rgb, 4> drawTexture(uint32_t address, const RastTexInfo &info) {
    rastTexSource(0, address, 3, &info);
    rastColorCombine(3, 1, 0, 1, 0);
    quad(100, 100, 300, 300, 0xFFFFFF);
    rastColorCombine(1, 0, 0, 2, 0);
    std::array<Rgb, 4> out;
    const int at[4][2] = {{110, 110}, {290, 110}, {110, 290}, {290, 290}};
    for (int i = 0; i < 4; ++i) {
        uint8_t p[4] = {};
        rastDepthMask(1);
        glReadPixels(at[i][0], Config_gWindowHeight - 1 - at[i][1], 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        out[i] = {p[0], p[1], p[2]};
    }
    return out;
}

TEST_F(RastWindow, SixteenBitFormatsShowTheirTexels) {
    open(640, 480, true);
    struct Case {
        int32_t format;
        uint16_t texels[4];
        Rgb want[4];
        int tolerance;  // alpha below 255 is blended over black by Mesa
    } cases[] = {
        {kRastTexRgb565, {0xF800, 0x07E0, 0x001F, 0xFFFF}, {{248, 0, 0}, {0, 252, 0}, {0, 0, 248}, {248, 252, 248}}, 0},
        // The top bit is alpha: 0 is discarded and leaves the black clear.
        {kRastTexArgb1555, {0xFC00, 0x83E0, 0x801F, 0x7FFF}, {{248, 0, 0}, {0, 248, 0}, {0, 0, 248}, {0, 0, 0}}, 0},
        {kRastTexArgb4444,
         {0xFF00, 0xF0F0, 0xF00F, 0x8FFF},
         {{240 * 240 / 255, 0, 0},
          {0, 240 * 240 / 255, 0},
          {0, 0, 240 * 240 / 255},
          {240 * 128 / 255, 240 * 128 / 255, 240 * 128 / 255}},
         1},
        // Alpha in the high nibble, intensity in the low one.
        {kRastTexAlphaIntensity44, {0xFF, 0xF5, 0x0F, 0x00}, {{255, 255, 255}, {85, 85, 85}, {0, 0, 0}, {0, 0, 0}}, 0},
    };
    uint32_t address = 0x1000;
    for (const Case &c : cases) {
        rastBufferClear(0, 0, 0xFFFF);
        uint8_t bytes[8];
        if (c.format == kRastTexAlphaIntensity44) {
            for (int i = 0; i < 4; ++i)
                bytes[i] = static_cast<uint8_t>(c.texels[i]);
        } else {
            std::memcpy(bytes, c.texels, sizeof bytes);
        }
        const RastTexInfo info{7, 7, 3, c.format, bytes};
        rastTexDownload(0, address, 3, &info);
        const std::array<Rgb, 4> got = drawTexture(address, info);
        for (int i = 0; i < 4; ++i)
            expectNear(got[i], c.want[i], c.tolerance, "texel");
        address += rastTexMemRequired(7, 7, 3, c.format);
    }
}

TEST_F(RastWindow, DownloadNamesAreKeptAtTheirAddresses) {
    open(640, 480, true);
    uint16_t red[4] = {0xF800, 0xF800, 0xF800, 0xF800};
    uint16_t blue[4] = {0x001F, 0x001F, 0x001F, 0x001F};
    RastTexInfo info{7, 7, 3, kRastTexRgb565, red};
    auto nameAt = [](uint32_t address) {
        uint32_t name;
        std::memcpy(&name, &Platform_gTextureMemory[address], 4);
        return name;
    };
    rastTexDownload(0, 0, 3, &info);
    rastTexDownload(0, 8, 3, &info);
    EXPECT_EQ(nameAt(0), 6u);
    EXPECT_EQ(nameAt(8), 7u);
    info.data = blue;
    rastTexDownload(0, 0, 3, &info);  // reuses the texture at address 0
    EXPECT_EQ(nameAt(0), 6u);
    EXPECT_EQ(drawTexture(0, info)[0], (Rgb{0, 0, 248}));
    info.data = red;
    EXPECT_EQ(drawTexture(8, info)[0], (Rgb{248, 0, 0}));

    // A texture or its name that would end past the memory is refused.
    rastTexDownload(0, kRastTextureMemorySize - 4, 3, &info);
    EXPECT_EQ(nameAt(kRastTextureMemorySize - 8), 0u);
    EXPECT_EQ(nameAt(kRastTextureMemorySize - 4), 0u);
    RastTexInfo tiny{8, 8, 3, kRastTexRgb565, red};
    rastTexDownload(0, kRastTextureMemorySize - 2, 3, &tiny);
    for (uint32_t a = kRastTextureMemorySize - 4; a < kRastTextureMemorySize; ++a)
        EXPECT_EQ(Platform_gTextureMemory[a], 0) << a;
}

// A texture downloaded again at another size takes a new square of the
// atlas; its old square serves the next texture without showing through.
TEST_F(RastWindow, DownloadsChangingSizeKeepTheirOwnTexels) {
    open(640, 480, true);
    std::vector<uint16_t> red(4, 0xF800), blue(16, 0x001F), green(4, 0x07E0);
    for (int i : {10, 11, 14, 15})
        blue[size_t(i)] = 0xFFFF;  // its bottom right quarter white
    const RastTexInfo small{7, 7, 3, kRastTexRgb565, red.data()};
    const RastTexInfo larger{6, 6, 3, kRastTexRgb565, blue.data()};
    const RastTexInfo other{7, 7, 3, kRastTexRgb565, green.data()};
    rastTexDownload(0, 0, 3, &small);
    EXPECT_EQ(drawTexture(0, small)[0], (Rgb{248, 0, 0}));
    rastTexDownload(0, 0, 3, &larger);
    rastTexDownload(0, 0x100, 3, &other);
    EXPECT_EQ(drawTexture(0, larger)[3], (Rgb{248, 252, 248}));
    EXPECT_EQ(drawTexture(0x100, other)[3], (Rgb{0, 252, 0}));
    EXPECT_EQ(drawTexture(0, larger)[0], (Rgb{0, 0, 248}));
}

TEST_F(RastWindow, PalettisedTexturesExpandThroughThePalette) {
    open(640, 480, true);
    uint32_t palette[256] = {};
    palette[1] = 0xFFFF0000;
    palette[2] = 0xFF00FF00;
    palette[3] = 0xFF0000FF;
    palette[4] = 0x00FFFFFF;  // transparent: discarded
    for (int32_t lod : {7, 2}) {  // 2x2 into a pre-made texture, 64x64 beyond them
        SCOPED_TRACE(lod);
        const int n = 256 >> lod;
        std::vector<uint8_t> texels(size_t(n) * n);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                texels[size_t(y) * n + x] = uint8_t(1 + (y >= n / 2) * 2 + (x >= n / 2));
        const RastTexInfo info{lod, lod, 3, kRastTexPalettised8, texels.data()};
        rastTexDownload(0, 0x4000, 3, &info);
        rastBufferClear(0, 0, 0xFFFF);
        rastTexDownloadTable(0, kRastTableTypePalette, palette);
        const std::array<Rgb, 4> got = drawTexture(0x4000, info);
        EXPECT_EQ(got[0], (Rgb{255, 0, 0}));
        EXPECT_EQ(got[1], (Rgb{0, 255, 0}));
        EXPECT_EQ(got[2], (Rgb{0, 0, 255}));
        EXPECT_EQ(got[3], (Rgb{0, 0, 0}));
    }
}

// A download of another texture, or a new palette, leaves the texture the
// game sourced last in place, as a card's texture unit does: the game skips
// re-selecting a texture that is already current.
TEST_F(RastWindow, DownloadsAndPalettesKeepTheSourcedTexture) {
    open(640, 480, true);
    uint16_t red[4] = {0xF800, 0xF800, 0xF800, 0xF800};
    uint16_t blue[4] = {0x001F, 0x001F, 0x001F, 0x001F};
    const RastTexInfo redInfo{7, 7, 3, kRastTexRgb565, red};
    const RastTexInfo blueInfo{7, 7, 3, kRastTexRgb565, blue};
    rastTexDownload(0, 0, 3, &redInfo);
    rastTexSource(0, 0, 3, &redInfo);
    rastTexDownload(0, 0x100, 3, &blueInfo);  // a swap page downloaded mid-race
    rastColorCombine(3, 1, 0, 1, 0);
    quad(100, 100, 300, 300, 0xFFFFFF);
    EXPECT_EQ(pixel(200, 200), (Rgb{248, 0, 0}));

    // A palettised source takes a newly downloaded palette at once, drawing
    // what was queued under the old one first.
    uint32_t first[256] = {}, second[256] = {};
    first[1] = 0xFFFF0000;
    second[1] = 0xFF0000FF;
    uint8_t ones[4] = {1, 1, 1, 1};
    const RastTexInfo paletted{7, 7, 3, kRastTexPalettised8, ones};
    rastTexDownload(0, 0x4000, 3, &paletted);
    rastTexDownloadTable(0, kRastTableTypePalette, first);
    rastTexSource(0, 0x4000, 3, &paletted);
    quad(100, 100, 300, 300, 0xFFFFFF);
    rastTexDownloadTable(0, kRastTableTypePalette, second);
    quad(400, 100, 600, 300, 0xFFFFFF);
    EXPECT_EQ(pixel(200, 200), (Rgb{255, 0, 0}));
    EXPECT_EQ(pixel(500, 200), (Rgb{0, 0, 255}));
    // New texels at the sourced address show as well.
    uint8_t zeros[4] = {};
    const RastTexInfo cleared{7, 7, 3, kRastTexPalettised8, zeros};
    rastTexDownload(0, 0x4000, 3, &cleared);
    rastBufferClear(0x00FFFFFF, 0, 0xFFFF);
    quad(100, 100, 300, 300, 0xFFFFFF);
    EXPECT_EQ(pixel(200, 200), (Rgb{255, 255, 255}));  // entry 0 is transparent
    rastColorCombine(1, 0, 0, 2, 0);
}

// A palettised texture is expanded once per palette and kept: sourcing it
// again shows the palette it is sourced with, entries changed behind the
// palette's pointer, and texels downloaded while another texture was sourced.
TEST_F(RastWindow, KeptExpansionsFollowTheirPaletteAndTexels) {
    open(640, 480, true);
    uint32_t first[256] = {}, second[256] = {};
    first[1] = 0xFFFF0000;
    second[1] = 0xFF0000FF;
    first[2] = second[2] = 0xFF00FF00;
    uint8_t ones[4] = {1, 1, 1, 1}, twos[4] = {2, 2, 2, 2};
    const RastTexInfo paletted{7, 7, 3, kRastTexPalettised8, ones};
    rastTexDownload(0, 0x4000, 3, &paletted);
    auto seen = [&](const uint32_t *palette) {
        rastTexDownloadTable(0, kRastTableTypePalette, palette);
        return drawTexture(0x4000, paletted)[0];
    };
    EXPECT_EQ(seen(first), (Rgb{255, 0, 0}));
    EXPECT_EQ(seen(second), (Rgb{0, 0, 255}));
    EXPECT_EQ(seen(first), (Rgb{255, 0, 0})) << "the first palette's expansion again";
    first[1] = 0xFFFFFF00;  // rewritten in place
    EXPECT_EQ(seen(first), (Rgb{255, 255, 0}));

    uint16_t white[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    const RastTexInfo other{7, 7, 3, kRastTexRgb565, white};
    rastTexDownload(0, 0, 3, &other);
    rastTexSource(0, 0, 3, &other);
    const RastTexInfo repainted{7, 7, 3, kRastTexPalettised8, twos};
    rastTexDownload(0, 0x4000, 3, &repainted);
    EXPECT_EQ(seen(second), (Rgb{0, 255, 0})) << "new texels under every palette";
    EXPECT_EQ(seen(first), (Rgb{0, 255, 0}));
}

// A quad whose s and t run from s0, t0 to s1, t1, its top at 1/w near and
// its bottom at far, so that texels are picked through the perspective.
void texturedQuad(float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1, float near,
                  float far) {
    const RastVertex v0 = vertex(x0, y0, 0xFFFFFF, 255, near, s0, t0);
    const RastVertex v1 = vertex(x1, y0, 0xFFFFFF, 255, near, s1, t0);
    const RastVertex v2 = vertex(x1, y1, 0xFFFFFF, 255, far, s1, t1);
    const RastVertex v3 = vertex(x0, y1, 0xFFFFFF, 255, far, s0, t1);
    rastDrawTriangle(&v0, &v1, &v2);
    rastDrawTriangle(&v0, &v2, &v3);
}

// Textures of every size class and kind, sourced in turn between quads
// with texels in and far beyond their edges (clamped), transparent texels,
// a palette changed mid-batch and additive blending; the whole picture and
// the batches it took.
struct AtlasScene {
    std::vector<uint8_t> pixels;
    uint32_t draws;
};

AtlasScene drawAtlasScene() {
    uint32_t warm[256], cold[256];
    for (int i = 0; i < 256; ++i) {
        warm[i] = 0xFF000000u | uint32_t(i) << 16 | uint32_t(255 - i) << 8 | uint32_t(i * 7 & 0xFF);
        cold[i] = 0xFF000000u | uint32_t(i * 3 & 0xFF) << 16 | uint32_t(i) | uint32_t(i / 2) << 8;
    }
    warm[0] = cold[0] = 0;  // transparent: discarded
    std::vector<uint8_t> indexed(64 * 64);
    for (size_t i = 0; i < indexed.size(); ++i)
        indexed[i] = uint8_t((i * 37 + i / 64 * 11) % 97 == 0 ? 0 : (i * 29 + i / 64 * 53) & 0xFF);
    std::vector<uint16_t> wide(256 * 256), small(16 * 16);
    for (size_t i = 0; i < wide.size(); ++i)
        wide[i] = uint16_t(i * 2654435761u >> 16);
    for (size_t i = 0; i < small.size(); ++i)
        small[i] = uint16_t((i % 5 == 0 ? 0 : 0x8000) | (i * 977 & 0x7FFF));  // 1555, some transparent
    uint16_t tiny[4] = {0xF00F, 0x80F0, 0xFF00, 0x4FFF};  // 4444
    const RastTexInfo palettised{2, 2, 3, kRastTexPalettised8, indexed.data()};
    const RastTexInfo big{0, 0, 3, kRastTexRgb565, wide.data()};
    const RastTexInfo mid{4, 4, 3, kRastTexArgb1555, small.data()};
    const RastTexInfo two{7, 7, 3, kRastTexArgb4444, tiny};
    rastTexDownload(0, 0x0000, 3, &palettised);
    rastTexDownload(0, 0x10000, 3, &big);
    rastTexDownload(0, 0x30000, 3, &mid);
    rastTexDownload(0, 0x30400, 3, &two);
    rastTexDownloadTable(0, kRastTableTypePalette, warm);
    rastBufferClear(0x203040, 0, 0xFFFF);
    rastColorCombine(3, 1, 0, 1, 0);
    const RastDrawStats before = rastDrawStats();
    struct Source {
        uint32_t address;
        const RastTexInfo *info;
    } sources[] = {{0x0000, &palettised}, {0x10000, &big}, {0x30000, &mid}, {0x30400, &two}};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 6; ++column) {
            const Source &from = sources[(row + column) % 4];
            rastTexSource(0, from.address, 3, from.info);
            const float x = 10.0f + column * 104.0f, y = 10.0f + row * 116.0f;
            // Odd columns reach far past the edges; the rest stay inside.
            const float lo = column % 2 ? -300.0f : 3.7f, hi = column % 2 ? 600.0f : 250.1f;
            texturedQuad(x, y, x + 97, y + 109, lo, lo * 0.5f, hi, hi, 1.0f, 0.25f + 0.2f * row);
        }
        if (row == 1)
            rastTexDownloadTable(0, kRastTableTypePalette, cold);
        if (row == 2)
            rastAlphaBlendFunction(1, 4, 0, 0);
    }
    rastDepthMask(1);  // draws what is queued
    AtlasScene scene{std::vector<uint8_t>(size_t(640) * 480 * 4), rastDrawStats().batchDraws - before.batchDraws};
    glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, scene.pixels.data());
    rastAlphaBlendFunction(1, 5, 0, 0);
    rastColorCombine(1, 0, 0, 2, 0);
    return scene;
}

// Gathered into the atlas, textures draw the picture they draw each in a
// texture of its own, in far fewer batches.
TEST_F(RastWindow, AtlasedTexturesDrawAsTexturesOfTheirOwn) {
    rastGatherTexturesInAtlas(false);
    open(640, 480, true);
    const AtlasScene own = drawAtlasScene();
    rastGatherTexturesInAtlas(true);
    open(640, 480, true);
    const AtlasScene atlased = drawAtlasScene();
    int differing = 0, largest = 0;
    for (size_t i = 0; i < own.pixels.size(); ++i) {
        if (i % 4 == 3)
            continue;
        const int d = std::abs(int(own.pixels[i]) - int(atlased.pixels[i]));
        differing += d != 0;
        largest = std::max(largest, d);
    }
    // Texels sampled through the atlas's offsets can round a filter weight
    // the other way: a step of 1 or 2 in a few channels, never another texel.
    EXPECT_LE(largest, 2);
    EXPECT_LT(differing, int(own.pixels.size() / 500));
    EXPECT_EQ(atlased.draws, 2u) << "ended only by the blend change and the read";
    EXPECT_GT(own.draws, 20u) << "textures of their own end a batch at nearly every source";
}

TEST_F(RastWindow, ClipWindowRestrictsAndMapsGamePixels) {
    open(640, 480, true);
    rastClipWindow(100, 50, 300, 250);
    fullScreen(0x00FF00);
    EXPECT_EQ(pixel(100, 50), (Rgb{0, 255, 0}));
    EXPECT_EQ(pixel(299, 249), (Rgb{0, 255, 0}));
    EXPECT_EQ(pixel(99, 100), (Rgb{0, 0, 0}));
    EXPECT_EQ(pixel(200, 250), (Rgb{0, 0, 0}));
    // Game pixels keep their place on the screen inside the clip window.
    quad(150, 100, 160, 110, 0xFF0000);
    EXPECT_EQ(pixel(155, 105), (Rgb{255, 0, 0}));
    EXPECT_EQ(pixel(165, 105), (Rgb{0, 255, 0}));
    EXPECT_EQ(pixel(155, 95), (Rgb{0, 255, 0}));
}

TEST_F(RastWindow, NearerPointsHideFartherOnesWhileDepthIsWritten) {
    open(640, 480, true);
    quad(0, 0, 100, 100, 0xFF0000, 255, 1.0f);  // near: depth 0
    quad(0, 0, 100, 100, 0x0000FF, 255, 0.01f);  // far: hidden
    EXPECT_EQ(pixel(50, 50), (Rgb{255, 0, 0}));
    quad(0, 0, 100, 100, 0x00FF00, 255, 1.0f);  // equal depth passes
    EXPECT_EQ(pixel(50, 50), (Rgb{0, 255, 0}));

    rastDepthMask(0);
    quad(200, 0, 300, 100, 0xFF0000, 255, 1.0f);
    quad(200, 0, 300, 100, 0x0000FF, 255, 0.01f);  // nothing was written to hide it
    EXPECT_EQ(pixel(250, 50), (Rgb{0, 0, 255}));

    // A clear to depth 0 hides everything but the nearest points, also
    // where nothing was drawn yet and while depth writes are off; they
    // stay off after it.
    rastDepthMask(0);
    rastBufferClear(0, 0, 0);
    GLboolean writes = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
    EXPECT_EQ(writes, GL_FALSE);
    quad(0, 0, 100, 100, 0xFF0000, 255, 0.5f);
    quad(400, 0, 500, 100, 0xFF0000, 255, 0.5f);
    EXPECT_EQ(pixel(50, 50), (Rgb{0, 0, 0}));
    EXPECT_EQ(pixel(450, 50), (Rgb{0, 0, 0}));
}

TEST_F(RastWindow, TheSwapClearsTheDepthOfTheBarsWhileDepthWritesAreOff) {
    open(1280, 720, true, false);
    rastDepthMask(0);
    // Depth 0 everywhere, bars included, as a frame that drew there leaves it.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearDepth(0.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    glClearDepth(1.0);  // back to the clear depth of the last buffer clear
    glDepthMask(GL_FALSE);
    glEnable(GL_SCISSOR_TEST);
    rastBufferSwap(1);
    float depth = 0.0f;
    glReadPixels(10, 300, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_EQ(depth, 1.0f);  // the clear depth the bars get
}

TEST_F(RastWindow, LinesAreDrawnBetweenTheirVertices) {
    open(640, 480, true);
    const RastVertex a = vertex(100, 200, 0xFFFF00), b = vertex(500, 200, 0xFFFF00);
    rastDrawLine(&a, &b);
    EXPECT_EQ(rastDrawStats().lineDraws, 0u) << "queued until the next state change";
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 2.0f);  // the two scale factors added
    EXPECT_EQ(pixel(300, 200), (Rgb{255, 255, 0}));
    EXPECT_EQ(rastDrawStats().lineDraws, 1u);
    EXPECT_EQ(pixel(300, 210), (Rgb{0, 0, 0}));
    // The batch arrays are used again afterwards.
    quad(0, 0, 10, 10, 0x0000FF);
    EXPECT_EQ(pixel(5, 5), (Rgb{0, 0, 255}));

    // Lines in a row are one draw, each with its own ends and colour; the
    // triangles queued before them are drawn first, beneath them.
    quad(0, 290, 640, 300, 0x00FF00);
    const uint32_t colours[] = {0xFF0000, 0x00FFFF, 0xFF00FF};
    for (int i = 0; i < 3; ++i) {
        const RastVertex p = vertex(100, 250 + 20.0f * i, colours[i]), q = vertex(500, 310 + 20.0f * i, colours[i]);
        rastDrawLine(&p, &q);
    }
    const RastDrawStats before = rastDrawStats();
    EXPECT_EQ(pixel(300, 280), (Rgb{255, 0, 0}));
    EXPECT_EQ(pixel(300, 300), (Rgb{0, 255, 255}));
    EXPECT_EQ(pixel(300, 320), (Rgb{255, 0, 255}));
    EXPECT_EQ(pixel(50, 295), (Rgb{0, 255, 0}));
    EXPECT_EQ(rastDrawStats().lineDraws, before.lineDraws + 1);
}

TEST_F(RastWindow, GammaIsAppliedInTheShader) {
    open(640, 480, true);
    // The gamma is set without drawing what is queued: read in between.
    rastGamma(2.0f);
    quad(0, 0, 100, 100, 0x40C0FF);
    const Rgb two = pixel(50, 50);
    rastGamma(0.5f);
    quad(100, 0, 200, 100, 0x40C0FF);
    auto corrected = [](int v, double gamma) { return int(std::lround(255.0 * std::pow(v / 255.0, 1.0 / gamma))); };
    // Mesa's pow is approximate: within 2.
    expectNear(two, {corrected(0x40, 2), corrected(0xC0, 2), 255}, 2, "gamma 2");
    expectNear(pixel(150, 50), {corrected(0x40, 0.5), corrected(0xC0, 0.5), 255}, 2, "gamma 0.5");
}

TEST_F(RastWindow, BatchHoldsTriangles1024AtATime) {
    open(640, 480, true);
    const RastVertex a = vertex(0, 0, 0x808080), b = vertex(4, 0, 0x808080), c = vertex(0, 4, 0x808080);
    const RastDrawStats before = rastDrawStats();
    for (int i = 0; i < 1025; ++i)
        rastDrawTriangle(&a, &b, &c);
    EXPECT_EQ(rastDrawStats().batchDraws, before.batchDraws + 1);
    EXPECT_EQ(rastDrawStats().lastBatchTriangles, 1024u);
    EXPECT_EQ(Platform_gBatchCount, 1);

    // These change state without drawing the batch.
    RastFogTable table = {};
    rastFogTable(table);
    rastFogMode(kRastFogModeTable);
    rastFogMode(0);
    rastGamma(1.0f);
    rastCullMode(1);
    rastTexClampMode(0, 1, 1);
    EXPECT_EQ(Platform_gBatchCount, 1);
    EXPECT_EQ(rastDrawStats().batchDraws, before.batchDraws + 1);

    rastDepthMask(1);
    EXPECT_EQ(rastDrawStats().batchDraws, before.batchDraws + 2);
    EXPECT_EQ(rastDrawStats().lastBatchTriangles, 1u);
    EXPECT_EQ(Platform_gBatchCount, 0);
}

TEST_F(RastWindow, EveryDrawStateChangeDrawsTheBatchFirst) {
    open(640, 480, true);
    uint16_t texels[4] = {};
    const RastTexInfo texture{7, 7, 3, kRastTexRgb565, texels};
    const RastVertex a = vertex(0, 0, 0), b = vertex(4, 0, 0), c = vertex(0, 4, 0);
    struct Case {
        const char *name;
        void (*change)(const RastTexInfo &);
    } cases[] = {
        {"clip window", [](const RastTexInfo &) { rastClipWindow(0, 0, 640, 480); }},
        {"clear", [](const RastTexInfo &) { rastBufferClear(0, 0, 0xFFFF); }},
        {"blend", [](const RastTexInfo &) { rastAlphaBlendFunction(1, 4, 0, 0); }},
        {"combine", [](const RastTexInfo &) { rastColorCombine(1, 0, 0, 2, 0); }},
        {"depth mask", [](const RastTexInfo &) { rastDepthMask(0); }},
        {"fog colour", [](const RastTexInfo &) { rastFogColor(0); }},
        {"download", [](const RastTexInfo &t) { rastTexDownload(0, 0, 3, &t); }},
        {"source", [](const RastTexInfo &t) { rastTexSource(0, 0, 3, &t); }},
        {"line",
         [](const RastTexInfo &) {
             const RastVertex p = vertex(0, 0, 0), q = vertex(1, 1, 0);
             rastDrawLine(&p, &q);
         }},
        {"swap", [](const RastTexInfo &) { rastBufferSwap(1); }},
    };
    for (const Case &k : cases) {
        rastDrawTriangle(&a, &b, &c);
        const uint32_t draws = rastDrawStats().batchDraws;
        k.change(texture);
        EXPECT_EQ(Platform_gBatchCount, 0) << k.name;
        EXPECT_EQ(rastDrawStats().batchDraws, draws + 1) << k.name;
    }
}

TEST_F(RastWindow, BlendChangeDrawsPendingTrianglesWithTheOldBlend) {
    open(640, 480, true);
    rastBufferClear(0x646464, 0, 0xFFFF);
    quad(0, 0, 100, 100, 0xC80000, 128);  // queued under alpha blending
    rastAlphaBlendFunction(1, 4, 0, 0);
    const double a = 128 / 255.0;
    expectNear(pixel(50, 50), {int(std::lround(200 * a + 100 * (1 - a))), 50, 50}, 1, "drawn before the change");
}

// What the swap left in a single-buffered window.
Rgb afterSwap(int x, int y) {
    uint8_t p[4] = {};
    glReadPixels(x, Config_gWindowHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

// Fills the whole window, bars included, with one colour.
void fillWindow(float grey) {
    glDisable(GL_SCISSOR_TEST);
    glClearColor(grey, grey, grey, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
}

TEST_F(RastWindow, WideWindowKeepsFourByThreeBetweenBars) {
    open(1280, 720, true, false);
    fillWindow(1.0f);
    fullScreen(0xFF0000);
    quad(320, 240, 330, 250, 0x0000FF);
    // Scale 1.5, picture 960x720 from x 160.
    EXPECT_EQ(pixel(160, 0), (Rgb{255, 0, 0}));
    EXPECT_EQ(pixel(1119, 719), (Rgb{255, 0, 0}));
    EXPECT_EQ(pixel(159, 300), (Rgb{255, 255, 255}));
    EXPECT_EQ(pixel(1120, 300), (Rgb{255, 255, 255}));
    EXPECT_EQ(pixel(160 + 320 * 3 / 2 + 7, 240 * 3 / 2 + 7), (Rgb{0, 0, 255}));
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 3.0f);

    rastBufferSwap(1);
    EXPECT_EQ(afterSwap(10, 300), (Rgb{0, 0, 0}));
    EXPECT_EQ(afterSwap(159, 300), (Rgb{0, 0, 0}));
    EXPECT_EQ(afterSwap(1120, 300), (Rgb{0, 0, 0}));
    EXPECT_EQ(afterSwap(1279, 300), (Rgb{0, 0, 0}));
    EXPECT_EQ(afterSwap(160, 300), (Rgb{255, 0, 0}));
    EXPECT_EQ(afterSwap(1119, 300), (Rgb{255, 0, 0}));
}

TEST_F(RastWindow, TallWindowGetsBarsAboveAndBelow) {
    open(640, 720, true, false);  // scale 1, picture 640x480 from y 120
    fillWindow(1.0f);
    fullScreen(0xFF0000);
    EXPECT_EQ(pixel(300, 120), (Rgb{255, 0, 0}));
    EXPECT_EQ(pixel(300, 119), (Rgb{255, 255, 255}));
    rastBufferSwap(1);
    EXPECT_EQ(afterSwap(300, 119), (Rgb{0, 0, 0}));
    EXPECT_EQ(afterSwap(300, 600), (Rgb{0, 0, 0}));
    EXPECT_EQ(afterSwap(300, 599), (Rgb{255, 0, 0}));
}

TEST_F(RastWindow, StretchedWithoutKeptAspectAndAfterAResize) {
    open(1280, 720, false);
    fullScreen(0xFF0000);
    EXPECT_EQ(pixel(0, 0), (Rgb{255, 0, 0}));
    EXPECT_EQ(pixel(1279, 719), (Rgb{255, 0, 0}));
    quad(320, 240, 330, 250, 0x0000FF);  // x scaled by 2, y by 1.5
    EXPECT_EQ(pixel(650, 367), (Rgb{0, 0, 255}));

    // A resize marks the viewport; the next swap lays the picture out again.
    Config_gKeepAspectRatio = 1;
    Platform_gViewportDirty = 1;
    rastBufferSwap(1);
    EXPECT_EQ(Platform_gViewportDirty, 0);
    fillWindow(1.0f);
    fullScreen(0x00FF00);
    EXPECT_EQ(pixel(159, 300), (Rgb{255, 255, 255}));
    EXPECT_EQ(pixel(160, 300), (Rgb{0, 255, 0}));
}

}  // namespace
