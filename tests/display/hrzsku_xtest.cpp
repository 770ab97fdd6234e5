// The sky drawn through the real rasteriser: the demo track's daylight sky
// fills the top of the view, the ground band lies below the horizon, and the
// clear colour shows beneath the ring.
#include <gtest/gtest.h>

#include <cstring>

#include "core/core.h"
#include "display/display.h"
#include "displayfixture.h"
#include "race/race.h"
#include "tools/testsupport/devicewindow.h"
#include "tools/writers/skywriter.h"

namespace {

using Rgb = std::array<int, 3>;

class SkyPixels : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window.isOpen());
        releasememory();
        ASSERT_GT(initmemory(256, 8 << 20), 0);
        std::memset(&GameSetup_gData, 0, sizeof GameSetup_gData);
        GameSetup_gData.track = 1;
        RaceView_gBuilders = kRaceViewNoBuilders;
        Proj_BuildRecipTable();
        RaceView_InstallOps();
        RaceView_AllocRenderBuffer();
        Render_SetupFrame();
        Render_ApplyScreenShift();
        View_SetViewport(0, 0, 640, 480, 90, 0, 0, 0);
        Render_gScreenX = Render_gScreenY = 0;
        hw3dclipwindow(0, 0, 640, 480);
        const writers::HorizonFields fields = writers::demoHorizon(1);
        HorizonFile file;
        std::memcpy(&file, fields.data(), sizeof file);
        Hrzsku_SetFile(file);
        Hrzsku_SetTextures(nullptr);
        Horizon_Init();
        resetViewAlongZ();
    }
    void TearDown() override {
        Horizon_Free();
        Platform_FreeRenderBuffer(RaceView_gBuffer.base);
        RaceView_gBuffer = {nullptr, 0, 0, 0};
        hw3dtexfreeall();
    }
    testsupport::DeviceWindow window;
};

TEST_F(SkyPixels, SkyAboveBandBelowAndTheClearColourUnderneath) {
    Render_SetClearColour();
    hw3dclear();
    RaceView_gBuffer.used = 0;
    RenderList_Execute(Horizon_Draw(&RaceView_gView).head);
    const Rgb top = window.pixel(320, 20);
    EXPECT_GT(top[2], top[0]);  // blue above
    EXPECT_GT(top[2], 180);
    const Rgb ground = window.pixel(320, 262);
    EXPECT_GT(ground[1], ground[0]);  // the green band below the horizon
    EXPECT_GT(ground[1], ground[2]);
    EXPECT_EQ(window.pixel(320, 400), (Rgb{64, 118, 206}));  // the sky colour clears the rest
    // Nearer the horizon the sky pales towards the gradient's start.
    const Rgb low = window.pixel(320, 236);
    EXPECT_GT(low[0], top[0]);
}

}  // namespace
