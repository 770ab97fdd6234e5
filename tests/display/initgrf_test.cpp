// Graphics start-up on a screen that is already open: the size rules and the
// screen targets the 2D library makes through the device layer's lock.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/core.h"
#include "display/display.h"
#include "tools/testsupport/rastrecorder.h"

namespace {

using Log = std::vector<std::string>;

class GraphicsStartUp : public ::testing::Test {
protected:
    void SetUp() override {
        releasememory();
        ASSERT_GT(initmemory(256, 8 << 20), 0);
        std::memset(&Raster_gFrontWindow, 0, sizeof Raster_gFrontWindow);
        std::memset(&Raster_gBackWindow, 0, sizeof Raster_gBackWindow);
        Raster_gScratchWindow = nullptr;
        Raster_gScreenOpen = 0;
        setscreensize(0, 0, 0);  // makes the row-table pool
        // The display is open, so no window is asked for.
        Raster_gScreenOpen = 1;
    }
    void TearDown() override {
        Raster_gScreenOpen = 0;
        setscreensize(0, 0, 0);
    }
    testsupport::RastRecorder rec;
};

TEST_F(GraphicsStartUp, SizeCodesBecomeTheScreenSize) {
    struct Case {
        int32_t width, height, depth;
        int32_t screenWidth, screenHeight, screenDepth;
    };
    const Case cases[] = {
        {0, 0, 15, 640, 480, 16},
        {-1, -1, -1, 1024, 768, 16},
        {0, 0, 0, 640, 480, 16},
        {800, 600, 8, 800, 600, 8},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(initgraphics(c.width, c.height, c.depth), 1);
        EXPECT_EQ(Raster_gScreenWidth, c.screenWidth);
        EXPECT_EQ(Raster_gScreenHeight, c.screenHeight);
        EXPECT_EQ(Raster_gScreenDepth, c.screenDepth);
    }
}

TEST_F(GraphicsStartUp, TheScreenTargetsComeFromTheDeviceLayersLock) {
    WIND *scratch = newwindow(8, 8, 16, 0);
    ASSERT_NE(scratch, nullptr);
    Raster_gScratchWindow = scratch;
    EXPECT_EQ(initgraphics(0, 0, 0), 1);
    // The old scratch bitmap goes with its tables; it is made again at the
    // new depth when needed.
    EXPECT_EQ(Raster_gScratchWindow, nullptr);
    EXPECT_EQ(findblockdata(scratch), nullptr);
    EXPECT_EQ(rec.log(), (Log{"RenderBuffer(0)", "LfbLock(1,0,0,0,0)", "LfbUnlock(1,0)", "RenderBuffer(1)",
                              "LfbLock(1,1,0,0,0)", "LfbUnlock(1,1)"}));
    EXPECT_EQ(Raster_gFrontWindow.buffer, kBufferFront);
    EXPECT_EQ(Raster_gBackWindow.buffer, kBufferBack);
    EXPECT_EQ(Raster_gBackWindow.pitch, 1280);
    EXPECT_EQ(Raster_gBackWindow.width, 640);
    EXPECT_EQ(Raster_gBackWindow.height, 480);

    // Selecting a screen target holds its lock until the next selection.
    rec.clear();
    ASSERT_EQ(selectwindow(&Raster_gBackWindow), 1);
    EXPECT_EQ(Raster_gWindow.pixels, reinterpret_cast<uint8_t *>(rec.lfbPixels.data()));
    ASSERT_EQ(lockwindow(nullptr), 1);
    EXPECT_EQ(rec.log(), (Log{"RenderBuffer(1)", "LfbLock(1,1,0,0,0)", "LfbUnlock(1,1)"}));
}

TEST(GraphicsStartUpDeathTest, NeedsTheMemoryManager) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto start = [] {
        releasememory();
        Debug_gShowSource = 1;
        initgraphics(0, 0, 0);
    };
    EXPECT_EXIT(start(), ::testing::ExitedWithCode(1),
                "^initgraphics - INITMEMMAN REQUIRED BEFORE INITGRAPHICS\nFILE [^\n]*initgrf.cpp LINE [0-9]+\n");
}

}  // namespace
