// The 3D device layer against the recording rasteriser: the exact calls of
// each operation, texture codes and memory, the vertex conversion and the
// frame-buffer lock.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "display/display.h"
#include "tools/testsupport/rastrecorder.h"

namespace {

using Log = std::vector<std::string>;

// Runs the device layer against a recorder that stands in for the rasteriser, and compares the
// calls it makes, written out as text, with the expected ones. The layer remembers things between
// calls: the next free texture address, the selected texture, the current buffer, and the values
// for the next clear and swap. SetUp therefore brings these to a known point first and clears the
// recorder last, so a log starts with the test's own calls.
class DeviceLayer : public ::testing::Test {
protected:
    void SetUp() override {
        hw3dinit();  // fills the colour table; the recorder reports no board
        hw3dtexfreeall();
        hw3dtexselect(nullptr);
        hw3dsetbuffer(2);
        rec.clear();
    }
    void TearDown() override {
        hw3dtexfreeall();
        // The clear colour and the swap value outlive a test, and the state test leaves its own in
        // both, so they are put back here.
        hw3dsetstate(4, 0);
        hw3dsetstate(103, 1);
    }
    testsupport::RastRecorder rec;
};

// States 101 and 102 take a float through the integer parameter as raw bits; an ordinary
// conversion would turn 1.5 into 1.
int32_t floatBits(float f) { return std::bit_cast<int32_t>(f); }

TEST_F(DeviceLayer, TextureCodesFollowTheLargerSideAndTheRatio) {
    struct Case {
        int32_t width, height, format;
        int32_t lod, aspect, code;
    };
    // The level counts down from 256: 8 less the base-two logarithm of the larger side, so 64
    // gives 2 and 1 gives 8. The aspect is 3 for a square, one less for each doubling of width
    // over height and one more for the reverse: 128x64 gives 2, 16x64 gives 5.
    const Case cases[] = {
        {256, 32, 3, 0, 0, 11}, {32, 256, 3, 0, 6, 11}, {1, 1, 3, 8, 3, 11},
        {64, 64, 2, 2, 3, 5},   {128, 64, 4, 1, 2, 10}, {16, 64, 7, 2, 5, 12},
        {32, 16, 8, 3, 2, 4},   {8, 64, 9, 2, 6, 14},   {2, 2, 0, 7, 3, 0},
    };
    for (const Case &c : cases) {
        Hw3dTexture *t = hw3dtexalloc(c.width, c.height, c.format, 0, 0);
        ASSERT_NE(t, nullptr) << c.width << "x" << c.height;
        EXPECT_EQ(t->largeLod, c.lod) << c.width << "x" << c.height;
        EXPECT_EQ(t->smallLod, c.lod);
        EXPECT_EQ(t->aspect, c.aspect) << c.width << "x" << c.height;
        EXPECT_EQ(t->format, c.code) << "game format " << c.format;
        EXPECT_EQ(t->evenOdd, 3);
        EXPECT_EQ(t->data, nullptr);
    }
}

TEST_F(DeviceLayer, SidesAboveTheTableAreRefused) {
    // The last two pairs have sides within range but a ratio of 16 to 1. The aspect codes run from
    // 0 to 6, which covers 8 to 1 either way and no more.
    const int32_t sides[][2] = {{0, 16}, {16, 0}, {-4, 16}, {257, 256}, {512, 512}, {256, 16}, {1, 16}};
    for (const auto &s : sides)
        EXPECT_EQ(hw3dtexalloc(s[0], s[1], 3, 0, 0), nullptr) << s[0] << "x" << s[1];
}

TEST_F(DeviceLayer, TexturesTakeConsecutiveMemoryAndAnExactFitFails) {
    // A 256x256 16-bit texture takes 128 KB: fifteen fit in 2 MB, the
    // sixteenth would fill it exactly.
    for (uint32_t i = 0; i < 15; ++i) {
        Hw3dTexture *t = hw3dtexalloc(256, 256, 3, 0, 0);
        ASSERT_NE(t, nullptr) << i;
        EXPECT_EQ(t->address, i * 131072);
    }
    EXPECT_EQ(hw3dtexalloc(256, 256, 3, 0, 0), nullptr);
    Hw3dTexture *small = hw3dtexalloc(128, 128, 3, 0, 0);
    ASSERT_NE(small, nullptr);
    // The refused texture took no memory: the smaller one starts exactly where it would have
    // started.
    EXPECT_EQ(small->address, 15u * 131072);
    hw3dtexfreeall();
    Hw3dTexture *again = hw3dtexalloc(256, 256, 3, 0, 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->address, 0u);
}

TEST_F(DeviceLayer, DownloadSendsTheRecordAndThePalette) {
    // Takes the first 1024 bytes (32 x 32, one byte a texel), so that the download of the second
    // texture has to show a non-zero address.
    Hw3dTexture *first = hw3dtexalloc(32, 32, 2, 0, 0);
    Hw3dTexture *t = hw3dtexalloc(64, 64, 2, 0, 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(t, nullptr);
    // The texture record keeps this pointer, as the check on its data shows, so the texels must
    // outlive the call.
    static const uint8_t texels[64 * 64] = {};
    static const uint32_t palette[256] = {};
    EXPECT_EQ(hw3dtexdownload(t, texels, palette), t);
    EXPECT_EQ(t->data, texels);
    // Without a texture the palette is still sent, which accounts for the second table download in
    // the log.
    EXPECT_EQ(hw3dtexdownload(nullptr, nullptr, palette), nullptr);
    EXPECT_EQ(rec.log(), (Log{"TexDownload(0,1024,3,{2,2,3,5})", "TexDownloadTable(0,2)", "TexDownloadTable(0,2)"}));
}

TEST_F(DeviceLayer, SelectionSwitchesTheCombineOnlyOnAChange) {
    Hw3dTexture *a = hw3dtexalloc(32, 32, 3, 0, 0);
    Hw3dTexture *b = hw3dtexalloc(32, 32, 3, 0, 0);
    // SetUp already selected no texture, so this leaves nothing in the log.
    hw3dtexselect(nullptr);
    hw3dtexselect(a);
    // Going from one texture to another changes only the source; its address 2048 is the size of
    // the first, 32 x 32 texels of two bytes.
    hw3dtexselect(b);
    // State 1 with 0 returns to the untextured combine, and repeating it makes no call.
    hw3dsetstate(1, 0);
    hw3dsetstate(1, 0);
    EXPECT_EQ(rec.log(), (Log{
                             "TexSource(0,0,3,{3,3,3,11})",
                             "AlphaCombine(3,1,0,1,0)",
                             "ColorCombine(3,1,0,1,0)",
                             "TexSource(0,2048,3,{3,3,3,11})",
                             "AlphaCombine(1,0,0,2,0)",
                             "ColorCombine(1,0,0,2,0)",
                         }));
}

TEST_F(DeviceLayer, EveryStateCodeMakesItsCalls) {
    struct Case {
        int32_t state;
        int32_t value;
        int32_t handled;
        Log calls;
    };
    // States 4 and 103 are handled yet make no call, because their values wait for a later
    // operation. The depth bias is cut toward zero and then kept to 16 bits: -2.7 gives -2, and
    // 70000.5 gives 70000 - 65536 = 4464. The fog colour -1 is logged as unsigned.
    const Case cases[] = {
        {0, 0, 0, {}},
        {2, 1, 1, {"CullMode(1)"}},
        {3, 0, 1, {"TexFilterMode(0,0,0)"}},
        {4, 0x00FF8000, 1, {}},
        {5, 1, 0, {}},
        {6, 1, 1, {"DitherMode(2)"}},
        {6, 0, 1, {"DitherMode(0)"}},
        {7, 1, 0, {}},
        {8, 0, 1, {"ChromakeyMode(0)", "AlphaTestFunction(7)"}},
        {8, 1, 1, {"ChromakeyMode(1)", "AlphaTestFunction(4)"}},
        {8, 2, 1, {"ChromakeyMode(0)", "AlphaTestFunction(4)"}},
        {8, 3, 0, {}},
        {9, 0, 0, {}},
        {10, 0, 1, {"DepthBufferFunction(7)", "DepthMask(0)"}},
        {10, 1, 1, {"DepthBufferMode(1)", "DepthBufferFunction(3)", "DepthMask(1)"}},
        {10, 3, 0, {}},
        {11, 0, 0, {}},
        {12, 0, 0, {}},
        {13, 0, 1, {"FogMode(0)"}},
        {13, 5, 1, {"FogMode(2)"}},
        {14, -1, 1, {"FogColor(4294967295)"}},
        {15, 0, 1, {"TexClampMode(0,1,1)"}},
        {15, 1, 1, {"TexClampMode(0,1,0)"}},
        {16, 0, 0, {}},
        {100, 0, 0, {}},
        {101, floatBits(1.5f), 1, {"Gamma(1.5)"}},
        {102, floatBits(-2.7f), 1, {"DepthBiasLevel(-2)"}},
        {102, floatBits(70000.5f), 1, {"DepthBiasLevel(4464)"}},
        {103, 2, 1, {}},
        {104, 0, 0, {}},
    };
    for (const Case &c : cases) {
        rec.clear();
        EXPECT_EQ(hw3dsetstate(c.state, c.value), c.handled) << c.state << " = " << c.value;
        EXPECT_EQ(rec.log(), c.calls) << c.state << " = " << c.value;
    }
    // States 4 and 103 are kept for the next clear and swap.
    rec.clear();
    // The colour 0x00FF8000 is 16744448 in decimal. It and the swap value 2 come from the table
    // above, so this check relies on the loop having run.
    hw3dclear();
    hw3dswap();
    EXPECT_EQ(rec.log(), (Log{"BufferClear(16744448,0,65535)", "BufferSwap(2)"}));
}

TEST_F(DeviceLayer, QueriesAnswerOrWaitForIdle) {
    EXPECT_EQ(hw3dquery(0), 0);
    // A code with no query of its own waits for idle just as 0 does.
    EXPECT_EQ(hw3dquery(5), 0);
    EXPECT_EQ(hw3dquery(1), 0);
    EXPECT_EQ(hw3dquery(2), 0);  // the status word's queue bits are all set
    EXPECT_EQ(rec.log(), (Log{"Idle", "Idle", "BufferNumPending", "Status"}));
}

TEST_F(DeviceLayer, VerticesAreConvertedIntoTheRasterisersRecord) {
    // The colour bytes come in the order blue, green, red, alpha, hence red 3 and blue 1 below.
    const Hw3dVertex v = {10.5f, 20.25f, 0.5f, 0.25f, 1, 2, 3, 4, 0, 0.5f, 1.0f};
    hw3ddrawline(&v, &v);
    RastVertex expected{};
    // 786432 is added to each screen coordinate: 10.5 becomes 786442.5. A float of that size still
    // resolves sixteenths, so the fraction survives.
    expected.x = 786442.5f;
    expected.y = 786452.25f;
    expected.r = 3.0f;
    expected.g = 2.0f;
    expected.b = 1.0f;
    expected.a = 4.0f;
    expected.ooz = 32768.0f;
    expected.oow = 0.25f;
    // Texture coordinates are scaled by 255 and multiplied by the vertex's 0.25: 0.5 x 0.25 x 255
    // = 31.875.
    expected.tmu[0].sow = 31.875f;
    expected.tmu[0].tow = 63.75f;
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].text, "DrawLine");
    EXPECT_EQ(rec.calls[0].vertices, (std::vector<RastVertex>{expected, expected}));
}

TEST_F(DeviceLayer, QuadsAndQuadListsSplitAlongTheFirstDiagonal) {
    Hw3dVertex v[6] = {};
    for (int i = 0; i < 6; ++i)
        v[i].x = float(i);
    // Takes off the snap bias, so each triangle reads as the numbers of its vertices, and clears
    // the recorder so the next call sees only newer drawing.
    auto xs = [&] {
        std::vector<std::vector<float>> out;
        for (const auto &t : rec.triangles())
            out.push_back({t[0].x - kRastSnapBias, t[1].x - kRastSnapBias, t[2].x - kRastSnapBias});
        rec.clear();
        return out;
    };
    hw3ddrawquad(&v[0], &v[1], &v[2], &v[3]);
    EXPECT_EQ(xs(), (std::vector<std::vector<float>>{{0, 1, 2}, {0, 2, 3}}));
    const int32_t indices[] = {5, 4, 3, 2, 0, 1, 2, 3};
    hw3ddrawquadlist(0, v, indices);
    hw3ddrawquadlist(-1, v, indices);
    EXPECT_TRUE(xs().empty());
    // The count is in quads, so 2 uses all eight indices. The quad 5, 4, 3, 2 becomes 5, 4, 3 and
    // 5, 3, 2.
    hw3ddrawquadlist(2, v, indices);
    EXPECT_EQ(xs(), (std::vector<std::vector<float>>{{5, 4, 3}, {5, 3, 2}, {0, 1, 2}, {0, 2, 3}}));
    hw3ddrawtriangle(&v[2], &v[0], &v[1]);
    EXPECT_EQ(xs(), (std::vector<std::vector<float>>{{2, 0, 1}}));
}

TEST_F(DeviceLayer, TheFrameBufferLockNamesTheCurrentBuffer) {
    // The layer's buffers 1 and 2 are the rasteriser's 0 and 1, which is why the lock below names
    // buffer 0.
    hw3dsetbuffer(1);
    Hw3dLfbLock *lock = hw3dlfblock();
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->pixels, rec.lfbPixels.data());
    EXPECT_EQ(lock->stride, 1280u);
    EXPECT_EQ(lock->format, 10);
    EXPECT_EQ(lock->buffer, 0);
    EXPECT_EQ(hw3dlfbunlock(lock), 1);
    // Unlocking nothing also reports success, but the log holds only the one real unlock.
    EXPECT_EQ(hw3dlfbunlock(nullptr), 1);
    rec.lfbLockFails = true;
    hw3dsetbuffer(2);
    EXPECT_EQ(hw3dlfblock(), nullptr);
    EXPECT_EQ(rec.log(), (Log{"RenderBuffer(0)", "LfbLock(1,0,0,0,0)", "LfbUnlock(1,0)", "RenderBuffer(1)",
                              "LfbLock(1,1,0,0,0)"}));
}

TEST_F(DeviceLayer, StartUpSelectsBoardZeroOnlyWhenABoardIsReported) {
    EXPECT_EQ(hw3dinit(), 0);
    EXPECT_EQ(rec.log(), (Log{"Init", "QueryHardware"}));
    rec.clear();
    // A board count alone is not enough: with the query itself failing, start-up still returns 0
    // and selects nothing.
    rec.queryHardwareResult = 0;
    rec.boardCount = 1;
    EXPECT_EQ(hw3dinit(), 0);
    rec.queryHardwareResult = 1;
    EXPECT_EQ(hw3dinit(), 1);
    EXPECT_EQ(rec.log(), (Log{"Init", "QueryHardware", "Init", "QueryHardware", "SelectBoard(0)"}));
    rec.clear();
    EXPECT_EQ(hw3dselectboard(1), 0);
    EXPECT_EQ(hw3dshutdown(), 1);
    // A second shutdown succeeds without reaching the rasteriser, so the log holds a single call.
    EXPECT_EQ(hw3dshutdown(), 1);
    EXPECT_EQ(rec.log(), (Log{"Shutdown"}));
}

TEST_F(DeviceLayer, TheDeviceWindowOpensWithItsStateSequence) {
    Hw3dTexture *kept = hw3dtexalloc(32, 32, 3, 0, 0);
    ASSERT_NE(kept, nullptr);
    rec.winOpenResult = 0;
    EXPECT_EQ(hw3dopenwindow(1, 2, 1), 0);
    EXPECT_EQ(rec.log(), (Log{"WinOpen(7,0,0,0,2,1)"}));
    // A failed open leaves the texture memory as it was.
    Hw3dTexture *next = hw3dtexalloc(32, 32, 3, 0, 0);
    ASSERT_NE(next, nullptr);
    // The kept texture fills 2048 bytes, so this address shows that its memory is still taken.
    EXPECT_EQ(next->address, 2048u);

    rec.clear();
    rec.winOpenResult = 1;
    // The log opens with WinOpen and no WinClose, because the failed attempt did not count as an
    // open window.
    EXPECT_EQ(hw3dopenwindow(4, 2, 1), 1);
    EXPECT_EQ(rec.log(), (Log{
                             "WinOpen(1,0,0,0,2,1)",
                             "TexCombineFunction(0,1)",
                             "ChromakeyValue(0)",
                             "AlphaTestReference(16)",
                             "TexFilterMode(0,1,1)",
                             "TexMipMapMode(0,0,0)",
                             "TexCombine(0,1,0,1,0,0,0)",
                             "AlphaCombine(1,0,0,2,0)",
                             "ColorCombine(1,0,0,2,0)",
                             "AlphaBlendFunction(1,5,0,0)",
                             "CullMode(1)",
                             "TexFilterMode(0,1,1)",
                             "ChromakeyMode(0)",
                             "AlphaTestFunction(4)",
                             "DitherMode(2)",
                             "DepthBufferMode(2)",
                             "DepthBufferFunction(3)",
                             "DepthMask(1)",
                             "FogMode(0)",
                             "FogColor(4294967295)",
                             "TexClampMode(0,1,1)",
                             "Gamma(1)",
                         }));
    // The open reset the texture memory.
    Hw3dTexture *fresh = hw3dtexalloc(32, 32, 3, 0, 0);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->address, 0u);

    // Opening again closes the window first; without depth buffers the
    // depth test is off.
    rec.clear();
    hw3dopenwindow(1, 2, 0);
    // Stops here if too little was recorded, since the next check indexes the list.
    ASSERT_GE(rec.calls.size(), 2u);
    EXPECT_EQ(rec.calls[0].text, "WinClose");
    EXPECT_EQ(rec.count("DepthBufferFunction(7)"), 1);
    hw3dclosewindow();
    hw3dclosewindow();
    // One close came from opening again and one from the first closing call; the second found no
    // window open and made no call.
    EXPECT_EQ(rec.count("WinClose"), 2);
}

}  // namespace
