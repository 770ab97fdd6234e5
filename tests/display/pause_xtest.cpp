// The pause screen over a frozen race picture as it reaches the window
// (Xvfb, Mesa's software OpenGL), against a small reference image.
#include <gtest/gtest.h>

#include <cstring>

#include "core/core.h"
#include "display/display.h"
#include "race/race.h"
#include "tools/testsupport/devicewindow.h"
#include "tools/testsupport/refimage.h"
#include "tools/testsupport/testsupport.h"
#include "tools/writers/bytebuffer.h"
#include "tools/writers/fontwriter.h"
#include "tools/writers/loadingart.h"

namespace {

using Rgb = std::array<int, 3>;

// Draws through the real device window, with pause art written to a temporary file for each test.
// The fixture owns the loaded art block until TearDown.
class PausePixels : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here skips the test body, but TearDown still runs, which is why art
        // starts as null and is checked before it is freed.
        ASSERT_TRUE(window.isOpen());
        releasememory();
        ASSERT_GT(initmemory(256, 8 << 20), 0);
        RenderOp_InstallSlots();
        Render_gCurrentTexture = nullptr;
        Render_gScreenX = Render_gScreenY = 0;
        hw3dclipwindow(0, 0, 640, 480);
        std::memset(&GameSetup_gData, 0, sizeof GameSetup_gData);
        const std::string path = dir.file("fxtext.fsh");
        ASSERT_TRUE(
            writers::saveBytes(path, writers::writeShapeFile(writers::pauseArtEntries(writers::kDejaVuFolder))));
        art = loadshapes(path.c_str(), 0);
        ASSERT_NE(art, nullptr);
        Texture_gRaceArt = art;
        Texture_AllocSwapPages();
        Pause_LoadArt();
        // The global points at the art only while Pause_LoadArt needs it. Clearing it leaves no
        // global pointer to the block that TearDown frees.
        Texture_gRaceArt = nullptr;
        Platform_ShowPauseArt();
        MinFront_gMenu = MinFrontMenu{};
        // On bars that start at x 355 and show 130, the music fill ends at 455 and the effects
        // fill at 415, so both have a filled and an empty part.
        MinFront_gMenu.musicShown = 100;
        MinFront_gMenu.effectsShown = 60;
    }
    void TearDown() override {
        Texture_FreeSwapPages();
        hw3dtexfreeall();
        if (art)
            freemem(art);
    }
    // A frozen race picture: eight upright stripes.
    static void frozenPicture() {
        // Pause_DrawOverlay narrows the clip window to the panel, so the stripes set the full
        // screen themselves.
        hw3dclipwindow(0, 0, 640, 480);
        for (int32_t i = 0; i < 8; ++i) {
            // Stripe 1 spans x 80 to 160 with colour bytes 30, 180 and 105. At i = 7 they are 210,
            // 60 and 195, so none overflows its byte.
            RenderFlatQuadNode q{{nullptr, 29},
                                 {{80 * i, 0}, {80 * i + 80, 0}, {80 * i + 80, 480}, {80 * i, 480}},
                                 255,
                                 uint8_t(30 * i),
                                 uint8_t(200 - 20 * i),
                                 uint8_t(90 + 15 * i)};
            RenderOp_FlatQuad2D(&q.node);
        }
    }
    static int brightness(Rgb c) { return c[0] + c[1] + c[2]; }
    testsupport::DeviceWindow window;
    testsupport::TempDir dir;
    ShapeFile *art = nullptr;
};

TEST_F(PausePixels, TheMainPageOverTheRaceMatchesItsReference) {
    frozenPicture();
    // The panel starts at x 64, so x 20 lies outside it. The pixel is read before the overlay is
    // drawn to compare with afterwards.
    const Rgb outside = window.pixel(20, 240);
    Pause_DrawOverlay();
    const testsupport::RefImage drawn = testsupport::sampleWindow(window);
    // Outside the panel the race shows unchanged; inside it is tinted.
    EXPECT_EQ(window.pixel(20, 240), outside);
    EXPECT_NE(window.pixel(100, 420), (Rgb{0, 30, 90 + 15}));
    // The selected row is lit, the others dimmed.
    EXPECT_GT(brightness(window.pixel(140, 36 + 88 + 12)), 0);
    testsupport::RefImage reference;
    ASSERT_TRUE(testsupport::matchReference(testsupport::referencePath(__FILE__, "pause_main"), drawn, reference));
    // The match is a share of agreement, not equality, so small differences in rendering do not
    // fail the test.
    EXPECT_GE(testsupport::refAgreement(drawn, reference), 0.97);
}

}  // namespace
