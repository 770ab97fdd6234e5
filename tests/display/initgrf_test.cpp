// The graphics start-up's own rules, without a screen.
#include "core/core.h"
#include "display/display.h"

#include <gtest/gtest.h>

namespace {

TEST(InitGraphicsDeathTest, StopsWhenTheMemoryManagerIsNotStarted) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(initgraphics(0, 0, 0), ::testing::ExitedWithCode(1),
                "^initgraphics - INITMEMMAN REQUIRED BEFORE INITGRAPHICS\nFILE [^\n]*initgrf.cpp LINE [0-9]+\n");
}

// With the screen already open (a second start-up), the old scratch bitmap
// goes with its tables; it is made again at the new depth when needed.
TEST(InitGraphics, ReleasesTheOldScratchBitmap) {
    ASSERT_NE(initmemory(1000, 10485760), 0);
    setscreensize(640, 480, 16);  // the row-table pool
    WIND *scratch = newwindow(8, 8, 16, 0);
    ASSERT_NE(scratch, nullptr);
    Raster_gScratchWindow = scratch;
    Raster_gScreenOpen = 1;
    EXPECT_EQ(initgraphics(0, 0, 0), 1);
    EXPECT_EQ(Raster_gScratchWindow, nullptr);
    EXPECT_EQ(findblockdata(scratch), nullptr);
    Raster_gScreenOpen = 0;
}

}  // namespace
