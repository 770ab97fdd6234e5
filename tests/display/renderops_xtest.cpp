// Render lists drawn through the real rasteriser into a window (Xvfb,
// Mesa's software OpenGL), read back before the swap.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "display/display.h"
#include "tools/testsupport/devicewindow.h"

namespace {

using Rgb = std::array<int, 3>;

class ListPixels : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes the framework skip the test body, so no pixel is read without
        // a window.
        ASSERT_TRUE(window.isOpen());
        Proj_BuildRecipTable();
        RenderOp_InstallSlots();
        // TearDown frees the textures, so the pointer left by the previous test must not count as
        // current.
        Render_gCurrentTexture = nullptr;
        Render_gScreenX = Render_gScreenY = 0;
        Render_gFlipWinding = 0;
        View_SetViewport(0, 0, 640, 480, 90, 0, 0, 0);
        hw3dclipwindow(0, 0, 640, 480);
        clearTo(0xFF000000);
    }
    void TearDown() override { hw3dtexfreeall(); }
    static void clearTo(uint32_t argb) {
        // State 4 holds the clear colour as alpha, red, green, blue. It stays set, so later clears
        // use it too.
        hw3dsetstate(4, argb);
        hw3dclear();
    }
    // Links the nodes in the order given, overwriting their next pointers. The vector must not be
    // empty, because front and back are used without a check.
    static void run(std::vector<RenderNode *> nodes) {
        for (size_t i = 0; i + 1 < nodes.size(); ++i)
            nodes[i]->next = nodes[i + 1];
        nodes.back()->next = nullptr;
        RenderList_Execute(nodes.front());
    }
    testsupport::DeviceWindow window;
};

TEST_F(ListPixels, TheMirrorInsetClearStaysInsideItsRectangle) {
    clearTo(0xFFFF0000);
    // Only the clear colour changes here. The window stays red until the clip node performs its
    // own clear in blue.
    hw3dsetstate(4, 0xFF0000FF);
    RenderClipNode inset{{nullptr, 24}, 1, 486, 40, 636, 110};
    run({&inset.node});
    EXPECT_EQ(window.pixel(500, 50), (Rgb{0, 0, 255}));
    // The right and bottom edges are exclusive, so (635, 109) is the last pixel inside 636 by 110.
    EXPECT_EQ(window.pixel(635, 109), (Rgb{0, 0, 255}));
    EXPECT_EQ(window.pixel(480, 50), (Rgb{255, 0, 0}));
    EXPECT_EQ(window.pixel(500, 115), (Rgb{255, 0, 0}));
}

TEST_F(ListPixels, ScreenQuadsLandAtTheScreenOffsetAndInsideTheClip) {
    Render_gScreenX = 100;
    Render_gScreenY = 20;
    RenderFlatQuadNode flat{{nullptr, 29}, {{0, 0}, {50, 0}, {50, 50}, {0, 50}}, 255, 0, 255, 0};
    // A shaded quad reaching past the right edge of a 320-wide clip window.
    RenderClipNode clip{{nullptr, 24}, 0, -100, -20, 220, 460};
    RenderShadedQuadNode shaded{};
    shaded.node.op = 7;
    // With the offset the quad covers x 250 to 500 and y 220 to 320. The clip edge at 320 leaves
    // (300, 240) yellow and (330, 240) black.
    const int32_t xy[4][2] = {{150, 200}, {400, 200}, {400, 300}, {150, 300}};
    std::memcpy(shaded.xy, xy, sizeof xy);
    for (auto &c : shaded.colours)
        c[0] = 255, c[1] = 255, c[2] = 255, c[3] = 0;
    shaded.oow = 0.5f;
    Render_gViewClip = {0, 0, 320, 480};
    // An x0 of -1 makes the node take Render_gViewClip, so its own other corner values play no
    // part.
    clip.x0 = -1;
    run({&flat.node, &clip.node, &shaded.node});
    EXPECT_EQ(window.pixel(125, 45), (Rgb{0, 255, 0}));
    EXPECT_EQ(window.pixel(90, 45), (Rgb{0, 0, 0}));
    EXPECT_EQ(window.pixel(300, 240), (Rgb{255, 255, 0}));
    EXPECT_EQ(window.pixel(330, 240), (Rgb{0, 0, 0}));
}

TEST_F(ListPixels, AProjectedQuadShowsItsTexture) {
    Hw3dTexture *texture = hw3dtexalloc(32, 32, kHw3dTexRgb565, 0, 0);
    ASSERT_NE(texture, nullptr);
    std::vector<uint16_t> texels(32 * 32, 0x07E0);  // green
    hw3dtexdownload(texture, texels.data(), nullptr);
    static const ShapeHeader shape = {0, 32, 32, 0, 0, 0};
    const TextureRecord record = {&shape, {0, 1, 2, 3}, texture, 0};
    // A quad 1.0 across at depth 2.0 in front of the eye.
    const PackedVertex corners[4] = {{-128, 128, 512}, {128, 128, 512}, {128, -128, 512}, {-128, -128, 512}};
    // The entries are 16.16 fixed point, where 0x10000 is 1.0, so the corners are not rotated.
    const Mat3 identity = {{{0x10000, 0, 0}, {0, 0x10000, 0}, {0, 0, 0x10000}}};
    ProjVertex v[4] = {};
    View_ProjectPacked(identity, {0, 0, 0}, 4, corners, v);
    RenderQuadNode quad{};
    quad.node.op = 10;
    // Culling stays on, so the quad appears only if projection keeps its corners clockwise on
    // screen.
    quad.cull = kRenderCullBack;
    for (int k = 0; k < 4; ++k)
        quad.v[k] = &v[k];
    quad.texture = &record;
    // White leaves the texel colour as it is, whereas a shade of 0 would select the vertex
    // colours.
    quad.shade = 0xFFFFFFFF;
    run({&quad.node});
    // Full 6-bit green widens to 252.
    EXPECT_EQ(window.pixel(320, 240), (Rgb{0, 252, 0}));
    EXPECT_EQ(window.pixel(320, 100), (Rgb{0, 0, 0}));
}

}  // namespace
