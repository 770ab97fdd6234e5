/*
 * Exercises the raster layer against real memory: bitmap records and their offset tables,
 * clipping, colour conversion, pixels and lines, and Targa screenshots. Selecting a bitmap copies
 * its record into Raster_gWindow. Drawing, reading and clipping go through that copy, so a test
 * selects first and draws second. Results are checked twice where possible, through readpixel and
 * in the raw bytes behind the 16-byte shape header. Layer state is global, so the fixtures start
 * the layer before a test and clear its pointers and memory afterwards.
 */
#include "core/core.h"
#include "rasterfixture.h"
#include "tools/testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Points = std::set<std::pair<int32_t, int32_t>>;

// Base fixture: each test gets a newly started layer. TearDown clears the global pointers before
// the memory goes, so the next test does not begin with a target, scratch bitmap or inverse table
// that belonged to this one.
class Raster : public ::testing::Test {
protected:
    void SetUp() override { startrasterlayer(); }
    void TearDown() override {
        lockwindow(nullptr);
        Raster_gInverseTable = nullptr;
        Raster_gScratchWindow = nullptr;
        std::memset(&Raster_gWindow, 0, sizeof Raster_gWindow);
        releasememory();
    }

    // A failed allocation is recorded here but does not end the test, and null is returned.
    // Callers that go on to use the record have to check it themselves.
    static WIND *make(int32_t width, int32_t height, int32_t depth) {
        WIND *w = newwindow(width, height, depth, 0);
        EXPECT_NE(w, nullptr) << width << "x" << height << "x" << depth;
        return w;
    }
    // A selected bitmap with every byte set to fill.
    static WIND *target(int32_t width, int32_t height, int32_t depth, uint8_t fill = 0) {
        // The bitmap stays selected on return, with a clip that covers all of it. The record
        // remains owned by the arena: tests free it with freewindow or leave it to releasememory
        // in TearDown.
        WIND *w = make(width, height, depth);
        if (!w)
            return nullptr;
        // The pixels pointer addresses the shape header, so filling starts 16 bytes later. Filling
        // from the pointer itself would overwrite the header's code and size.
        std::memset(w->pixels + 16, fill, size_t(w->pitch) * height);
        EXPECT_EQ(selectwindow(w), 1);
        return w;
    }
    // Gives a byte address, whatever the depth: pixel x of a 16-bit row is at byte 2 * x, and two
    // 4-bit pixels share a byte.
    static uint8_t *row(const WIND *w, int32_t y) { return w->pixels + 16 + y * w->pitch; }
    // Every pixel of an 8-bit target that is not 0.
    static Points lit(const WIND *w) {
        // A set makes the comparison independent of the order in which a line plots its pixels,
        // and of a pixel being plotted twice. One byte is read for each pixel, which holds at
        // depth 8 alone.
        Points p;
        for (int32_t y = 0; y < w->height; ++y)
            for (int32_t x = 0; x < w->width; ++x)
                if (row(w, y)[x])
                    p.insert({x, y});
        return p;
    }
};

// The pitch is the row's bits rounded up to whole bytes: 5 pixels at 4 bits are 20 bits, so 3
// bytes, and 9 pixels at 1 bit take 2. Depth 15 is stored in 16 bits per pixel, although the
// record and the name keep 15.
TEST_F(Raster, BitmapsHoldRecordHeaderAndRowsInOneNamedBlock) {
    struct Case {
        int32_t width, height, depth, pitch;
        const char *name;
        uint8_t format, bits;
    } cases[] = {
        {5, 1, 4, 3, "5x1x4", 0x7A, 4},     {5, 1, 24, 15, "5x1x24", 0x7F, 24},
        {5, 1, 1, 1, "5x1x1", 0x79, 1},     {9, 1, 1, 2, "9x1x1", 0x79, 1},
        {3, 2, 15, 6, "3x2x15", 0x7E, 16},  {3, 2, 16, 6, "3x2x16", 0x78, 16},
        {3, 2, 32, 12, "3x2x32", 0x7D, 32}, {7, 3, 8, 7, "7x3x8", 0x7B, 8},
        {4, 2, 0, 8, "4x2x16", 0x78, 16},  // depth 0: the screen depth
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WIND *w = make(c.width, c.height, c.depth);
        ASSERT_NE(w, nullptr);
        MemBlock *block = findblockdata(w);
        ASSERT_NE(block, nullptr);
        // The length is limited to 12 characters, so a name that fills its field without a
        // terminator is still read correctly.
        EXPECT_EQ(std::string(hdrname(block), strnlen(hdrname(block), 12)), c.name);
        EXPECT_GE(blocksize(w), int32_t(sizeof(WIND) + 16 + c.pitch * c.height));
        EXPECT_EQ(w->tag, 0x57494E44u);
        EXPECT_EQ(w->pitch, c.pitch);
        EXPECT_EQ(w->format, c.format);
        EXPECT_EQ(w->buffer, 0);
        EXPECT_EQ(w->depth, c.depth ? c.depth : 16);
        EXPECT_EQ((std::vector<int32_t>{w->x0, w->y0, w->x1, w->y1}), (std::vector<int32_t>{0, 0, c.width, c.height}));
        EXPECT_EQ(w->pixels, reinterpret_cast<uint8_t *>(w) + sizeof(WIND));
        const ShapeHeader *s = reinterpret_cast<const ShapeHeader *>(w->pixels);
        EXPECT_EQ(s->code, c.format);
        EXPECT_EQ(s->width, c.width);
        EXPECT_EQ(s->height, c.height);
        EXPECT_EQ(s->xcentre | s->ycentre | int32_t(s->position), 0);
        // Row offsets count from the shape header, so the first row is at 16 and not at 0. Column
        // offsets count from the start of a row and round down to a byte: at 4 bits they run 0, 0,
        // 1, 1, 2.
        for (int32_t y = 0; y < c.height; ++y)
            EXPECT_EQ(w->rows[y], 16 + y * c.pitch);
        for (int32_t x = 0; x < c.width; ++x)
            EXPECT_EQ(w->columns[x], x * c.bits / 8);
        freewindow(w);
        // The record can still be read after the free because the arena stays in place. The
        // changed tag marks it as dead, and the block lookup no longer finds it.
        EXPECT_EQ(w->tag, 0x57494E6Bu);
        EXPECT_EQ(findblockdata(w), nullptr);
    }
}

// A refusal can come after a table or block was already taken, so the free memory is compared
// after every case and the table pool once at the end.
TEST_F(Raster, RefusedBitmapsLeaveNothingAllocated) {
    struct Case {
        int32_t width, height, depth;
    } refused[] = {
        {16385, 1, 8},    {1, 8193, 8}, {-1, 4, 8},    {4, -1, 8},
        {4, 4, 12},       {4, 4, 9},    {14335, 1, 8},  // the column table does not fit the pool beside the row table
        {16384, 8192, 8},  // inside the size limits, but no pool holds 24576 entries
    };
    const int32_t freebytes = largestfree();
    for (const Case &c : refused) {
        EXPECT_EQ(newwindow(c.width, c.height, c.depth, 0), nullptr) << c.width << "x" << c.height << "x" << c.depth;
        EXPECT_EQ(largestfree(), freebytes);
    }
    // What the pool did hand out was given back: the largest table still fits.
    int32_t *all = getrowtable(0, 1, 0, Raster_gRowPoolSize - 2);
    // Two entries less than the pool is the largest possible table, because a span's header takes
    // two words. It fits only if no refused bitmap left a table in use.
    EXPECT_NE(all, nullptr);
    freerowtable(all);

    // Long tables alone are no reason to refuse. The 14000 x 1 bitmap needs 14000 column entries
    // and 1 row entry, plus two header words for each of the two tables.
    for (auto [width, height] : {std::pair{14000, 1}, std::pair{1, 8192}}) {
        WIND *w = make(width, height, 8);
        freewindow(w);
    }
}

// The arena itself starts, but setting the screen size cannot get the pool from 32768 bytes.
// Bitmaps and tables must then be refused with null.
TEST_F(Raster, NoBitmapWithoutTheTablePool) {
    releasememory();
    ASSERT_GT(initmemory(16, 32768), 0);  // too small for the 57344-byte pool
    setscreensize(0, 0, 0);
    EXPECT_EQ(newwindow(4, 4, 8, 0), nullptr);
    EXPECT_EQ(getrowtable(0, 1, 0, 4), nullptr);
}

// Tools and tests restart the memory manager (a demo race after a front-end
// test, one race after another): the pool of the old arena is never read
// again, even when the new arena holds a block where the pool was, and the
// next screen size makes a new one.
TEST_F(Raster, TheTablePoolGoesWithTheMemoryManager) {
    // Not freed on purpose: its tables are still in use when the arena under them is released.
    WIND *before = make(8, 8, 8);
    ASSERT_NE(before, nullptr);
    for (bool sameSizeArena : {true, false}) {
        SCOPED_TRACE(sameSizeArena ? "an arena like the last" : "a smaller arena");
        releasememory();
        ASSERT_GT(initmemory(256, sameSizeArena ? 8 << 20 : 1 << 20), 0);
        // The new arena's first block where the old pool may have been.
        const size_t fillerSize = size_t(Raster_gRowPoolSize) * 4;
        // The filler covers as many bytes as a pool has. If a stale pool pointer were followed,
        // the 0x5A bytes would be taken for span headers or overwritten by a new table.
        auto *filler = static_cast<uint8_t *>(allocmem("filler", int32_t(fillerSize), 0));
        ASSERT_NE(filler, nullptr);
        std::memset(filler, 0x5A, fillerSize);
        // Between the restart and the next setscreensize there is no pool, so both calls have to
        // give null even though the arena has room.
        EXPECT_EQ(getrowtable(0, 1, 0, 4), nullptr);
        EXPECT_EQ(newwindow(4, 4, 8, 0), nullptr);
        setscreensize(0, 0, 0);
        WIND *after = make(4, 4, 8);
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after->rows[3], int32_t(sizeof(ShapeHeader)) + 3 * after->pitch);
        freewindow(after);
        // Counts the filler bytes that are intact after a new pool was made, used and given back.
        // A single write through the old address would lower the count.
        EXPECT_EQ(std::count(filler, filler + fillerSize, uint8_t(0x5A)), std::ptrdiff_t(fillerSize));
    }
}

// Tables depend on size and pitch, not on the bitmap, so two equal bitmaps point to the same ones.
// Freeing the first must only drop a use: the second then plots at (63, 31), where x = 63 is byte
// 126 and the low byte 0xEF comes first.
TEST_F(Raster, BitmapsOfOneSizeShareTheirTables) {
    WIND *a = make(64, 32, 16);
    WIND *b = make(64, 32, 16);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->rows, b->rows);
    EXPECT_EQ(a->columns, b->columns);
    freewindow(a);
    ASSERT_EQ(selectwindow(b), 1);
    plotpixel(63, 31, 0xBEEF);
    EXPECT_EQ(readpixel(63, 31), 0xBEEFu);
    EXPECT_EQ(row(b, 31)[126], 0xEF);

    // A 1-bit and a 4-bit column table start alike (0, 0) but differ after.
    WIND *one = make(8, 1, 1);
    WIND *four = make(8, 1, 4);
    ASSERT_TRUE(one && four);
    EXPECT_NE(one->columns, four->columns);
    EXPECT_EQ((std::vector<int32_t>(four->columns, four->columns + 8)), (std::vector<int32_t>{0, 0, 1, 1, 2, 2, 3, 3}));
    EXPECT_EQ((std::vector<int32_t>(one->columns, one->columns + 8)), (std::vector<int32_t>(8, 0)));
}

// Entry i of a table is (start + i * step) >> shift. With 200, 3 and 1 that gives 200 >> 1 = 100,
// 203 >> 1 = 101, 206 >> 1 = 103 and 209 >> 1 = 104.
TEST_F(Raster, TablePoolSplitsReusesAndMergesSpans) {
    int32_t *t1 = getrowtable(0, 1, 0, 10);
    int32_t *t2 = getrowtable(100, 1, 0, 10);
    int32_t *t3 = getrowtable(200, 3, 1, 10);
    ASSERT_TRUE(t1 && t2 && t3);
    EXPECT_EQ(t2 - t1, 12);  // two header words per span
    EXPECT_EQ((std::vector<int32_t>(t3, t3 + 4)), (std::vector<int32_t>{100, 101, 103, 104}));
    // The request matches the first 6 entries of t2, so it returns the same table and adds a use.
    // Two frees are therefore needed before the span is free, and the word just before the table
    // holds the count.
    EXPECT_EQ(getrowtable(100, 1, 0, 6), t2);  // shorter use of a table in use
    freerowtable(t2);
    EXPECT_EQ(t2[-1], 1);  // one use left
    freerowtable(t2);
    EXPECT_EQ(getrowtable(300, 1, 0, 10), t2);  // the freed span is taken again
    freerowtable(t1);
    freerowtable(t2);
    // t1 and t2 merged: 10 + 10 + 2 entries.
    int32_t *merged = getrowtable(400, 1, 0, 22);
    // Merging also wins back the second span's two header words, which is why 22 entries fit where
    // two tables of 10 were. The last one is 400 + 21 = 421.
    EXPECT_EQ(merged, t1);
    EXPECT_EQ(merged[21], 421);
    freerowtable(merged);
    freerowtable(t3);
    // With everything freed, the pool is one span again: all its words less the two of the header
    // can be had, and not one more.
    EXPECT_EQ(getrowtable(0, 1, 0, Raster_gRowPoolSize - 1), nullptr);
    EXPECT_NE(getrowtable(0, 1, 0, Raster_gRowPoolSize - 2), nullptr);
}

// A new screen size must not reset a pool that live bitmaps point into. The second bitmap is made
// before the check because its tables would land on the first one's if the pool had been emptied.
TEST_F(Raster, ScreenSizeKeepsTablesThatBitmapsStillUse) {
    WIND *a = make(64, 32, 16);
    ASSERT_NE(a, nullptr);
    setscreensize(800, 600, 32);
    EXPECT_EQ(Raster_gScreenWidth, 800);
    EXPECT_EQ(Raster_gScreenDepth, 32);
    WIND *b = make(10, 10, 8);
    ASSERT_NE(b, nullptr);
    for (int32_t y = 0; y < 32; ++y)
        ASSERT_EQ(a->rows[y], 16 + y * 128);
    for (int32_t x = 0; x < 64; ++x)
        ASSERT_EQ(a->columns[x], 2 * x);
    EXPECT_EQ(newwindowdefault(2, 2, 0)->depth, 32);
}

// Each coordinate is limited on its own, x to 0..width and y to 0..height, and the corners are not
// sorted. So 700, 500, -1, 481 becomes 640, 480, 0, 480, an empty rectangle. The right and bottom
// edges are exclusive.
TEST_F(Raster, ClipRectangleIsClampedAndBelongsToTheCopy) {
    WIND *w = target(640, 480, 8);
    ASSERT_NE(w, nullptr);
    struct Case {
        int32_t in[4], out[4];
    } cases[] = {
        {{-5, -5, 10000, 10000}, {0, 0, 640, 480}},
        {{100, 0, 50, 480}, {100, 0, 50, 480}},
        {{10, 20, 30, 40}, {10, 20, 30, 40}},
        {{700, 500, -1, 481}, {640, 480, 0, 480}},
    };
    for (const Case &c : cases) {
        setclip(c.in[0], c.in[1], c.in[2], c.in[3]);
        EXPECT_EQ((std::vector<int32_t>{Raster_gWindow.x0, Raster_gWindow.y0, Raster_gWindow.x1, Raster_gWindow.y1}),
                  (std::vector<int32_t>(c.out, c.out + 4)));
    }
    // Corners out of order draw nothing.
    setclip(100, 0, 50, 480);
    plotpixel(75, 10, 9);
    drawline(0, 10, 639, 10, 9);
    EXPECT_TRUE(lit(w).empty());
    // The byte is written straight into memory, so the 0 that readpixel gives comes from the clip
    // and not from an empty pixel. After the reselection the same pixel reads 9.
    row(w, 10)[75] = 9;
    EXPECT_EQ(readpixel(75, 10), 0u);

    // The record kept its own clip: selecting it again restores it.
    EXPECT_EQ(w->x0, 0);
    selectwindow(w);
    EXPECT_EQ(readpixel(75, 10), 9u);
    setwindowclip(w, 1, 2, 3, 4);
    EXPECT_EQ(Raster_gWindow.x1, 640);  // not until it is selected again
    selectwindow(w);
    EXPECT_EQ((std::vector<int32_t>{Raster_gWindow.x0, Raster_gWindow.y0, Raster_gWindow.x1, Raster_gWindow.y1}),
              (std::vector<int32_t>{1, 2, 3, 4}));
    resetwindowclip(w);
    EXPECT_EQ((std::vector<int32_t>{w->x0, w->y0, w->x1, w->y1}), (std::vector<int32_t>{0, 0, 640, 480}));
}

// When the lock fails, selectwindow returns 0 but still leaves a usable target: a small 16-bit
// scratch bitmap. Callers that ignore the result then draw there and not into the surface, whose
// bytes all stay 0.
TEST_F(Raster, UnlockableTargetDrawsIntoTheScratchBitmap) {
    uint8_t pixels[64 * 32] = {};
    WIND surface;
    makesurfacewindow(&surface, 32, 32, 64, 16, pixels, &surface);
    EXPECT_EQ(surface.buffer, 255);
    // Surface rows have no shape header in front: row 3 starts at 3 * 64 = 192, while a bitmap's
    // would start 16 bytes later.
    EXPECT_EQ(surface.rows[3], 192);
    EXPECT_EQ(surface.columns[3], 6);
    EXPECT_EQ(selectwindow(&surface), 0);  // no display surface can be locked here
    ASSERT_NE(Raster_gScratchWindow, nullptr);
    EXPECT_EQ(Raster_gWindow.pixels, Raster_gScratchWindow->pixels);
    EXPECT_EQ(Raster_gWindow.width, 8);
    EXPECT_EQ(Raster_gWindow.depth, 16);
    plotpixel(1, 1, 0xFFFF);
    for (uint8_t p : pixels)
        ASSERT_EQ(p, 0);
    WIND *scratch = Raster_gScratchWindow;
    selectwindow(&surface);
    EXPECT_EQ(Raster_gScratchWindow, scratch);  // made once
    releasesurfacewindow(&surface);
    EXPECT_EQ(surface.rows, nullptr);
}

// Front and back records describe the screen at 640 * 2 = 1280 bytes per row and share one row
// table. Their picture address is known once they are selected, so the pixels pointer is compared
// after setfrontwindow.
TEST_F(Raster, ScreenBuffersAreLockedWhileTheyAreTheTarget) {
    makescreenwindow(1, nullptr, &Raster_gFrontWindow);
    makescreenwindow(2, nullptr, &Raster_gBackWindow);
    for (WIND *w : {&Raster_gFrontWindow, &Raster_gBackWindow}) {
        EXPECT_EQ(w->tag, 0x57494E44u);
        EXPECT_EQ((std::vector<int32_t>{w->width, w->height, w->x0, w->y0, w->x1, w->y1, w->depth, w->format}),
                  (std::vector<int32_t>{640, 480, 0, 0, 640, 480, 16, 0x78}));
        EXPECT_EQ(w->pitch, 1280);
        EXPECT_EQ(w->rows[2], 2560);
        EXPECT_EQ(w->columns[3], 6);
    }
    EXPECT_EQ(Raster_gFrontWindow.buffer, 1);
    EXPECT_EQ(Raster_gBackWindow.buffer, 2);
    EXPECT_EQ(Raster_gFrontWindow.rows, Raster_gBackWindow.rows);

    ASSERT_EQ(setfrontwindow(), 1);
    ASSERT_NE(Raster_gWindow.pixels, nullptr);
    EXPECT_EQ(Raster_gWindow.pixels, Raster_gFrontWindow.pixels);
    plotpixel(639, 479, 0xF800);
    drawline(0, 0, 639, 0, 0x07E0);
    EXPECT_EQ(readpixel(639, 479), 0xF800u);
    EXPECT_EQ(readpixel(320, 0), 0x07E0u);
    ASSERT_EQ(selectwindow(&Raster_gBackWindow), 1);
    EXPECT_EQ(Raster_gWindow.buffer, 2);
    plotpixel(1, 1, 0x001F);
    EXPECT_EQ(readpixel(1, 1), 0x001Fu);

    // A memory bitmap selected right after a locked screen buffer must work as usual, so the
    // change of target also has to deal with the buffer that was locked before.
    WIND *bitmap = target(4, 4, 16);
    plotpixel(1, 1, 0x1234);
    EXPECT_EQ(readpixel(1, 1), 0x1234u);
    freewindow(bitmap);
}

// The record takes the size of the picture that can be locked, 640 x 480, rather than the 1024 x
// 768 asked for. With the larger size, row 767 would be addressed beyond the end of the picture.
TEST_F(Raster, ScreenRecordsOfALargerScreenStayInsideTheLockedPicture) {
    setscreensize(1024, 768, 16);
    makescreenwindow(1, nullptr, &Raster_gFrontWindow);
    EXPECT_EQ(Raster_gFrontWindow.width, 640);
    EXPECT_EQ(Raster_gFrontWindow.height, 480);
    ASSERT_EQ(setfrontwindow(), 1);
    drawline(0, 767, 1023, 767, 0xFFFF);  // below the picture: clipped away
    plotpixel(1023, 479, 0xFFFF);
    plotpixel(639, 479, 0xF800);
    EXPECT_EQ(readpixel(639, 479), 0xF800u);
    freewindow(&Raster_gFrontWindow);
}

TEST_F(Raster, SurfaceRecordsFollowTheirLocks) {
    uint8_t first[20 * 4] = {}, second[32 * 4] = {};
    WIND s;
    // Depth 0 means the screen depth, here 16. The table is looked up by pitch, so a new lock with
    // the same pitch changes nothing but the pixels pointer.
    makesurfacewindow(&s, 10, 4, 20, 0, first, nullptr);
    EXPECT_EQ(s.depth, 16);
    EXPECT_EQ(s.rows[1], 20);
    int32_t *oldrows = s.rows;
    updatesurfacewindow(&s, 20, second);
    EXPECT_EQ(s.rows, oldrows);  // same pitch, same table
    EXPECT_EQ(s.pixels, second);

    // The clip is put out of range and out of order before the pitch changes. The update limits it
    // to the 10 x 4 surface and raises x1 from 9 to x0 = 10, so the result is empty but ordered,
    // unlike what setclip leaves.
    s.x0 = 11;
    s.x1 = 9;
    s.y0 = 2;
    s.y1 = 7;
    updatesurfacewindow(&s, 32, second);
    EXPECT_EQ(s.pitch, 32);
    EXPECT_EQ(s.rows[3], 96);
    EXPECT_EQ((std::vector<int32_t>{s.x0, s.y0, s.x1, s.y1}), (std::vector<int32_t>{10, 2, 10, 4}));
    EXPECT_EQ(s.rows, oldrows) << "the old table was given back and its span taken again";

    // A record without a display surface locks as it is.
    resetwindowclip(&s);
    ASSERT_EQ(selectwindow(&s), 1);
    plotpixel(2, 3, 0xABCD);
    // Pixel (2, 3) is at 3 * 32 + 2 * 2 = 100, low byte first.
    EXPECT_EQ(second[96 + 4], 0xCD);
    // Without a record the update applies to the current target, Raster_gWindow.
    updatesurfacewindow(nullptr, 32, first);
    EXPECT_EQ(Raster_gWindow.pixels, first);
    releasesurfacewindow(&s);
    EXPECT_EQ(s.columns, nullptr);
}

// The released target is a copy of the front record with its size and clip set to zero. Buffer 1
// shows where it came from, since the bitmap's own buffer is 0. The empty clip is what stops
// plotpixel; the tables and depth stay valid.
TEST_F(Raster, ReleasedTargetDrawsNothing) {
    WIND *w = target(4, 4, 8);
    Raster_gFrontWindow = *w;
    Raster_gFrontWindow.buffer = 1;
    EXPECT_EQ(releasewindow(), 1);
    EXPECT_EQ(Raster_gWindow.width, 0);
    EXPECT_EQ(Raster_gWindow.x1, 0);
    EXPECT_EQ(Raster_gWindow.depth, 8);
    EXPECT_EQ(Raster_gWindow.buffer, 1);
    EXPECT_EQ(Raster_gWindow.columns, w->columns);
    plotpixel(0, 0, 5);
    EXPECT_TRUE(lit(w).empty());
}

// The two saved records hold the target and the front record. The clip edge x1 = 4 exists only in
// the target's copy, because setclip does not touch the bitmap's record, so restoring has to bring
// back the copy and not just select the bitmap.
TEST_F(Raster, SavedStateSelectsTheSavedTargetAgain) {
    WIND *a = target(8, 8, 8);
    setclip(1, 1, 4, 4);
    Raster_gFrontWindow = *a;
    WIND saved[2];
    savescreenstate(saved);
    WIND *b = target(16, 16, 8);
    Raster_gFrontWindow = *b;
    restorescreenstate(saved);
    EXPECT_EQ(Raster_gWindow.pixels, a->pixels);
    EXPECT_EQ(Raster_gWindow.x1, 4);
    EXPECT_EQ(Raster_gFrontWindow.pixels, a->pixels);
}

// At depth 15 the top bit marks any colour other than black: 0x000007 loses its low bits but still
// gives 0x8000. At 16, 0x123456 becomes 2 << 11 | 13 << 5 | 10 = 0x11AA. Depths 24 and 32 pass the
// value through, palette depths search for the nearest entry, and the other depths give 0.
TEST_F(Raster, RgbToPixelAtEveryDepth) {
    Raster_gPalette[40] = 0xFF102030;
    struct Case {
        uint8_t depth;
        uint32_t rgb, pixel;
    } cases[] = {
        {15, 0x000000, 0x0000},   {15, 0x000008, 0x8001},
        {15, 0x000007, 0x8000},   {15, 0xFFFFFF, 0xFFFF},
        {15, 0xFF0000, 0xFC00},   {15, 0x00FF00, 0x83E0},
        {16, 0xFFFFFF, 0xFFFF},   {16, 0x000000, 0x0000},
        {16, 0xFF0000, 0xF800},   {16, 0x00FF00, 0x07E0},
        {16, 0x0000FF, 0x001F},   {16, 0x123456, 0x11AA},
        {24, 0x123456, 0x123456}, {32, 0xAB123456, 0xAB123456},
        {8, 0x112233, 40},        {4, 0x0F1F2F, 40},
        {1, 0x000000, 0},         {12, 0x123456, 0},
        {17, 0x123456, 0},        {23, 0xFFFFFF, 0},
    };
    for (const Case &c : cases) {
        Raster_gWindow.depth = c.depth;
        EXPECT_EQ(rgbtopixel(c.rgb), c.pixel) << int(c.depth) << " " << std::hex << c.rgb;
    }

    // An inverse table replaces the search at palette depths.
    uint8_t inverse[32768] = {};
    // The table is indexed by five bits of each channel: 2 << 10 | 6 << 5 | 10 = 2250. The exact
    // palette colour 0x102030 then gives 0, the table's value there, which shows that the palette
    // is no longer searched.
    inverse[(0x12 >> 3) << 10 | (0x34 >> 3) << 5 | (0x56 >> 3)] = 77;
    Raster_gInverseTable = inverse;
    Raster_gWindow.depth = 8;
    EXPECT_EQ(rgbtopixel(0x123456), 77u);
    EXPECT_EQ(rgbtopixel(0x102030), 0u);
    Raster_gInverseTable = nullptr;
}

// At 16 bits every pixel but 0 becomes opaque, while at 15 the alpha follows the top bit, so
// 0x7FFF is white with alpha 0. The low bits are left 0 and not filled up: full red gives 0xF8.
// Depth 24 adds no alpha.
TEST_F(Raster, PixelToRgbAtEveryDepth) {
    Raster_gPalette[0x21] = 0xFF445566;
    struct Case {
        uint8_t depth;
        uint32_t pixel, argb;
    } cases[] = {
        {16, 0x0000, 0x00000000}, {16, 0x0001, 0xFF000008},     {16, 0xFFFF, 0xFFF8FCF8}, {16, 0x07E0, 0xFF00FC00},
        {15, 0x8000, 0xFF000000}, {15, 0x7FFF, 0x00F8F8F8},     {15, 0xFC00, 0xFFF80000}, {15, 0x83E0, 0xFF00F800},
        {24, 0x123456, 0x123456}, {32, 0x80123456, 0x80123456}, {8, 0x21, 0xFF445566},    {4, 0x21, 0xFF445566},
    };
    for (const Case &c : cases) {
        Raster_gWindow.depth = c.depth;
        EXPECT_EQ(pixeltorgb(c.pixel), c.argb) << int(c.depth) << " " << std::hex << c.pixel;
    }
}

// The distance is the sum of the squared channel differences and has to be below 99999. Grey 0xB6
// is 3 * 182 * 182 = 99372 from black and is found; 0xB7 is 3 * 183 * 183 = 100467 away and is
// not. The white filler entries, at 195075 from black, cannot win there.
TEST_F(Raster, NearestColourSearchesEntriesZeroTo253) {
    struct Case {
        const char *what;
        std::vector<std::pair<int, uint32_t>> entries;  // over a white palette
        uint32_t rgb;
        int32_t index;
    } cases[] = {
        {"exact match", {{7, 0x103050}, {200, 0x123456}}, 0x123456, 200},
        {"254 and 255 are never chosen", {{7, 0x103050}, {254, 0x123456}, {255, 0x123456}}, 0x123456, 7},
        {"a tie goes to the lower index", {{9, 0x000030}, {3, 0x000010}}, 0x000020, 3},
        {"just below the starting bound", {{100, 0xB6B6B6}}, 0x000000, 100},
        {"nothing below 99999 gives 0", {{100, 0xB7B7B7}, {254, 0x000000}}, 0x000000, 0},
    };
    for (const Case &c : cases) {
        for (uint32_t &e : Raster_gPalette)
            e = 0xFFFFFFFF;
        for (auto [i, rgb] : c.entries)
            Raster_gPalette[i] = 0xFF000000 | rgb;
        EXPECT_EQ(nearestcolour(c.rgb), c.index) << c.what;
    }
}

// A call counts as one change however many entries it sets. Code that compares the counter can
// tell that the palette changed, but not by how much.
TEST_F(Raster, PaletteHoldsOpaqueEntriesAndCountsChanges) {
    const uint8_t rgb[] = {1, 2, 3, 4, 5, 6};
    const int32_t changes = Raster_gPaletteChanges;
    setpalette(254, 2, rgb);
    EXPECT_EQ(Raster_gPalette[254], 0xFF010203u);
    EXPECT_EQ(Raster_gPalette[255], 0xFF040506u);
    EXPECT_EQ(Raster_gPaletteChanges, changes + 1);
    uint8_t out[6] = {};
    getpalette(254, 2, out);
    EXPECT_EQ(std::memcmp(out, rgb, 6), 0);
}

// Entries reach the display object only when the screen state is 7 and the display has 8 bits per
// pixel; the first two pairs each miss one condition. The display object is global and the fixture
// does not reset it, so it is put back at the end.
TEST_F(Raster, PalettisedDisplayTakesTheChangedEntries) {
    const DisplayObject kept = Display_gObject;
    Display_gObject.dirtyFirst = kPaletteDirtyNone;
    Display_gObject.dirtyLast = kPaletteDirtyNoneLast;
    const uint8_t rgb[] = {10, 20, 30, 40, 50, 60};
    for (auto [state, bits] : {std::pair{1, 8}, std::pair{7, 16}}) {
        Raster_gScreenOpen = state;
        Display_gObject.bitsPerPixel = bits;
        setpalette(10, 2, rgb);
        EXPECT_EQ(Display_gObject.dirtyFirst, kPaletteDirtyNone) << state << " " << bits;
    }
    Raster_gScreenOpen = 7;
    Display_gObject.bitsPerPixel = 8;
    setpalette(10, 2, rgb);
    EXPECT_EQ((std::vector<uint8_t>(Display_gObject.paletteEntries[10], Display_gObject.paletteEntries[12])),
              (std::vector<uint8_t>{10, 20, 30, 0, 40, 50, 60, 0}));
    EXPECT_EQ(Display_gObject.dirtyFirst, 10);
    EXPECT_EQ(Display_gObject.dirtyLast, 11);
    // The dirty range is one span from the lowest to the highest changed entry. Changing 5 and
    // then 254..255 after 10..11 gives 5..255, with the untouched entries between included.
    setpalette(5, 1, rgb);
    setpalette(254, 2, rgb);
    EXPECT_EQ(Display_gObject.dirtyFirst, 5);
    EXPECT_EQ(Display_gObject.dirtyLast, 255);
    Raster_gScreenOpen = 0;
    Display_gObject = kept;
}

// At 4 bits the even pixel is the low half of the byte, so plotting 5 at x = 0 turns 0xAA into
// 0xA5. Values are cut to the pixel's size and stored low byte first; at depth 15 all 16 bits are
// kept. The 0xAA fill reveals any change to a neighbour.
TEST_F(Raster, PlotAndReadAtEveryDepth) {
    struct Case {
        int32_t depth;
        int32_t x;
        uint32_t value, read;
        std::vector<uint8_t> row;  // row 1 of a 3x2 bitmap filled with 0xAA
    } cases[] = {
        {4, 0, 0x15, 0x5, {0xA5, 0xAA}},
        {4, 1, 0x15, 0x5, {0x5A, 0xAA}},
        {4, 2, 0x1F, 0xF, {0xAA, 0xAF}},
        {8, 2, 0x1FF, 0xFF, {0xAA, 0xAA, 0xFF}},
        {15, 1, 0x12345, 0x2345, {0xAA, 0xAA, 0x45, 0x23, 0xAA, 0xAA}},
        {16, 0, 0xBEEF, 0xBEEF, {0xEF, 0xBE, 0xAA, 0xAA, 0xAA, 0xAA}},
        {24, 1, 0x11223344, 0x223344, {0xAA, 0xAA, 0xAA, 0x44, 0x33, 0x22, 0xAA, 0xAA, 0xAA}},
        {32, 2, 0x11223344, 0x11223344, {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0x44, 0x33, 0x22, 0x11}},
        {1, 1, 1, 0, {0xAA}},  // no pixel access at 1 bit
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.depth);
        WIND *w = target(3, 2, c.depth, 0xAA);
        ASSERT_NE(w, nullptr);
        plotpixel(c.x, 1, c.value);
        EXPECT_EQ(std::vector<uint8_t>(row(w, 1), row(w, 1) + w->pitch), c.row);
        EXPECT_EQ(readpixel(c.x, 1), c.read);
        std::vector<uint8_t> first(row(w, 0), row(w, 0) + w->pitch);
        EXPECT_EQ(first, std::vector<uint8_t>(w->pitch, 0xAA));
        // Outside the clip rectangle nothing is written or read.
        setclip(0, 0, 3, 1);
        plotpixel(c.x, 1, 0);
        EXPECT_EQ(std::vector<uint8_t>(row(w, 1), row(w, 1) + w->pitch), c.row);
        EXPECT_EQ(readpixel(c.x, 1), 0u);
        for (auto [x, y] : {std::pair{-1, 0}, std::pair{3, 0}, std::pair{0, -1}})
            EXPECT_EQ(readpixel(x, y), 0u);
        freewindow(w);
    }
}

// The source colour is taken as already multiplied by its alpha, so only the old pixel is scaled
// before the two are added. Half alpha over 0x21 gives 33 * 128 / 256 = 16.5, stored as 17. Sums
// above the channel's range are capped instead of carrying into the next channel.
TEST_F(Raster, BlendedPixels) {
    struct Case {
        const char *what;
        int32_t depth;
        uint32_t before, argb, after;  // pixel values
    } cases[] = {
        {"16-bit: alpha below 16 does nothing", 16, 0xFFFF, 0x0FFF0000, 0xFFFF},
        {"16-bit: alpha 252 writes the colour", 16, 0xFFFF, 0xFC00FF00, 0x07E0},
        // red 0x40 + (31 * 127 >> 5), green 0 + (63 * 127 >> 6), blue 0 + (31 * 127 >> 5)
        {"16-bit: premultiplied blend", 16, 0xFFFF, 0x80400000, 0xBBEF},
        {"16-bit: sums are capped", 16, 0xFFFF, 0x80FFFFFF, 0xFFFF},
        {"32-bit: alpha 255 writes the colour", 32, 0xFF204080, 0xFF123456, 0xFF123456},
        {"32-bit: alpha 0 does nothing", 32, 0xFF204080, 0x00123456, 0xFF204080},
        {"32-bit: half over opaque", 32, 0xFF204080, 0x80102030, 0xFF204070},
        {"32-bit: halves round up", 32, 0xFF212121, 0x80000000, 0xFF111111},
        {"32-bit: channels are capped", 32, 0xFFFFFFFF, 0x80F0F0F0, 0xFFFFFFFF},
        {"32-bit: alpha over transparent", 32, 0x00000000, 0x80102030, 0x80102030},
        {"24-bit: the colour lands without alpha", 24, 0x000000, 0xFF123456, 0x123456},
        {"15-bit: blended through RGB", 15, 0x8000 | 16 << 10, 0x80000000, 0x8000 | 8 << 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WIND *w = target(2, 2, c.depth);
        ASSERT_NE(w, nullptr);
        plotpixel(1, 1, c.before);
        plotpixelrgba(1, 1, c.argb);
        EXPECT_EQ(readpixel(1, 1), c.after) << std::hex << readpixel(1, 1);
        plotpixelrgba(2, 1, 0xFFFFFFFF);  // outside
        EXPECT_EQ(readpixel(0, 1), 0u);
        freewindow(w);
    }
}

TEST_F(Raster, BlendsOnSixteenBitScreenBuffersGoThroughRgb) {
    // Only memory bitmaps take the 5-6-5 shortcut: on a 3D buffer even a
    // faint or a nearly opaque colour blends.
    makescreenwindow(1, nullptr, &Raster_gFrontWindow);
    // The old pixel is scaled by 256 minus alpha. For alpha 8 white's red 248 becomes 240 and its
    // green 252 becomes 244, which pack to 30, 61, 30 or 0xF7BE. The memory bitmap rule would have
    // left white unchanged.
    ASSERT_EQ(setfrontwindow(), 1);
    struct Case {
        uint32_t argb, after;
    } cases[] = {
        {0x08000000, 0xF7BE},  // 248 * 63488 / 65536 = 240, 252 -> 244
        {0xFC000000, 0x0020},  // 248 * 1024 / 65536 rounds to 4, 252 -> 4
        {0x00000000, 0xFFFF},
        {0xFF123456, 0x11AA},
    };
    for (const Case &c : cases) {
        plotpixel(5, 7, 0xFFFF);
        plotpixelrgba(5, 7, c.argb);
        EXPECT_EQ(readpixel(5, 7), c.after) << std::hex << c.argb;
    }
    freewindow(&Raster_gFrontWindow);
}

// An end above the clip slides along the line: from (0, 0) towards (12, 8), y = 2 is reached at x
// = 2 * 12 / 8 = 3. The ends can come back exchanged, as for (12, 8) to (0, 0). On result 0 they
// may already have been moved, so they must not be drawn.
TEST_F(Raster, ClipLineMovesEndsOntoTheClipRectangle) {
    WIND *w = target(16, 16, 8);
    ASSERT_NE(w, nullptr);
    struct Case {
        int32_t clip[4], in[4];
        int32_t result, out[4];
    } cases[] = {
        {{0, 0, 16, 16}, {1, 2, 3, 4}, 1, {1, 2, 3, 4}},
        {{2, 2, 10, 6}, {0, 0, 12, 8}, 1, {3, 2, 9, 5}},
        {{2, 2, 10, 6}, {12, 8, 0, 0}, 1, {3, 2, 9, 5}},
        {{0, 0, 10, 10}, {-5, 12, 12, -5}, 1, {7, 0, 0, 7}},
        {{0, 0, 10, 10}, {-5, 3, 3, -5}, 0, {-2, 0, 0, -2}},  // passes by the corner
        {{0, 0, 10, 10}, {10, 0, 12, 9}, 0, {10, 0, 12, 9}},  // both right of the clip
        {{0, 0, 10, 10}, {-3, -1, -1, 5}, 0, {-3, -1, -1, 5}},
        {{0, 0, 10, 10}, {3, -4, 3, 20}, 1, {3, 0, 3, 9}},  // vertical
    };
    for (const Case &c : cases) {
        setclip(c.clip[0], c.clip[1], c.clip[2], c.clip[3]);
        // clipline writes the moved ends back into its arguments, so it gets variables and not the
        // constant case data.
        int32_t x0 = c.in[0], y0 = c.in[1], x1 = c.in[2], y1 = c.in[3];
        EXPECT_EQ(clipline(x0, y0, x1, y1), c.result);
        EXPECT_EQ((std::vector<int32_t>{x0, y0, x1, y1}), (std::vector<int32_t>(c.out, c.out + 4)))
            << c.in[0] << "," << c.in[1] << " " << c.in[2] << "," << c.in[3];
    }
}

// A line is stepped between its clipped ends, with the slope those ends have. From (0, 0) to (12,
// 8), x = 4 would round to y = 3, but clipped to (3, 2) and (9, 5) it gives y = 2. A different
// clip can therefore light different pixels.
TEST_F(Raster, LinesStepTheMinorCoordinateByTheError) {
    struct Case {
        const char *what;
        int32_t clip[4], line[4];
        Points pixels;
    } cases[] = {
        {"both ends equal", {0, 0, 16, 8}, {3, 3, 3, 3}, {{3, 3}}},
        {"x-major", {0, 0, 16, 8}, {0, 0, 5, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        {"reversed ends", {0, 0, 16, 8}, {5, 2, 0, 0}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        {"y-major going left", {0, 0, 16, 8}, {3, 0, 1, 5}, {{3, 0}, {3, 1}, {2, 2}, {2, 3}, {1, 4}, {1, 5}}},
        {"diagonal", {0, 0, 16, 8}, {4, 4, 1, 1}, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        {"clipped both ways", {2, 2, 10, 6}, {0, 0, 12, 8}, {{3, 2}, {4, 2}, {5, 3}, {6, 3}, {7, 4}, {8, 4}, {9, 5}}},
        {"wholly outside", {0, 0, 16, 8}, {-5, -5, -1, -1}, {}},
        {"beyond the right edge", {0, 0, 16, 8}, {20, 0, 30, 7}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WIND *w = target(16, 8, 8);
        ASSERT_NE(w, nullptr);
        setclip(c.clip[0], c.clip[1], c.clip[2], c.clip[3]);
        drawline(c.line[0], c.line[1], c.line[2], c.line[3], 7);
        EXPECT_EQ(lit(w), c.pixels);
        freewindow(w);
    }
}

// The ends lie outside on both sides, so exactly 640 pixels remain. Colour 0x0F is used because it
// fits into 4 bits and reads back the same at every depth in the list.
TEST_F(Raster, LinesAcrossTheWholeClipAtEveryDepth) {
    for (int32_t depth : {8, 15, 16, 24, 32, 4}) {
        SCOPED_TRACE(depth);
        WIND *w = target(640, 8, depth);
        ASSERT_NE(w, nullptr);
        drawline(-10, 5, 700, 5, 0x0F);
        int32_t drawn = 0;
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 640; ++x)
                if (readpixel(x, y)) {
                    EXPECT_EQ(y, 5);
                    EXPECT_EQ(readpixel(x, y), 0x0Fu);
                    ++drawn;
                }
        EXPECT_EQ(drawn, 640);
        freewindow(w);
    }
}

// Pixels 0 to 1998 are 1999 pixels, so x = 1999 is the first one left out, although the line and
// the clip go on to 2999.
TEST_F(Raster, LinesThroughThePixelRoutineStopAt1999Pixels) {
    WIND *w = target(3000, 1, 32);
    ASSERT_NE(w, nullptr);
    drawline(0, 0, 2999, 0, 0x01020304);
    EXPECT_EQ(readpixel(1998, 0), 0x01020304u);
    EXPECT_EQ(readpixel(1999, 0), 0u);
}

}  // namespace

namespace {

// Adds a temporary working directory, since the screenshots are written by relative name. The
// order of the members matters: the directory must exist before it can be entered, and as members
// are destroyed in reverse, it is left before it is removed.
class Screenshot : public Raster {
protected:
    testsupport::TempDir dir;
    testsupport::ScopedCwd cwd{dir.path()};

    static std::vector<uint8_t> saved(const char *name) {
        const std::string s = testsupport::readFile(name);
        return std::vector<uint8_t>(s.begin(), s.end());
    }
    // Builds the expected 18-byte Targa header, with 16-bit fields low byte first. Type 1 carries
    // a colour map of 256 entries of 24 bits, whose count is the byte pair 0, 1; type 2 has none.
    // The final 0x20 says that the rows are stored from the top down.
    static std::vector<uint8_t> header(uint8_t type, uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint8_t bits) {
        const bool mapped = type == 1;
        return {0,
                uint8_t(mapped),
                type,
                0,
                0,
                0,
                uint8_t(mapped),
                uint8_t(mapped ? 24 : 0),
                uint8_t(x),
                uint8_t(x >> 8),
                uint8_t(y),
                uint8_t(y >> 8),
                uint8_t(w),
                uint8_t(w >> 8),
                uint8_t(h),
                uint8_t(h >> 8),
                bits,
                0x20};
    }
};

TEST_F(Screenshot, TrueColourImagesOfTheClipRectangle) {
    struct Case {
        const char *what;
        int32_t depth, width, height, clip[4];
        std::vector<uint32_t> pixels;  // row by row
        std::vector<uint8_t> file;
    };
    auto cat = [](std::vector<uint8_t> a, const std::vector<uint8_t> &b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The header's y counts from the bottom: clip rows 0 to 2 of a 3-row bitmap give 3 - 2 = 1.
    // Green loses its lowest bit on the way to 5-5-5, so 0x0020 becomes 0 and 0x0841 becomes
    // 0x0421. A clip with x1 left of x0 gives width 0 and a file that is only a header.
    const Case cases[] = {
        {"5-6-5 pixels become 5-5-5",
         16,
         3,
         3,
         {1, 0, 3, 2},
         {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0020, 0x0841, 0xFFFF, 0xFFFF, 0xFFFF},
         cat(header(2, 1, 1, 2, 2, 16), {0xE0, 0x03, 0x1F, 0x00, 0x00, 0x00, 0x21, 0x04})},
        {"1-5-5-5 pixels are stored as they are",
         15,
         1,
         1,
         {0, 0, 1, 1},
         {0x83E0},
         cat(header(2, 0, 0, 1, 1, 16), {0xE0, 0x83})},
        {"24-bit",
         24,
         2,
         1,
         {0, 0, 2, 1},
         {0x123456, 0xABCDEF},
         cat(header(2, 0, 0, 2, 1, 24), {0x56, 0x34, 0x12, 0xEF, 0xCD, 0xAB})},
        {"32-bit",
         32,
         1,
         2,
         {0, 1, 1, 2},
         {0x01020304, 0x80123456},
         cat(header(2, 0, 0, 1, 1, 32), {0x56, 0x34, 0x12, 0x80})},
        {"an empty clip rectangle", 32, 2, 2, {2, 0, 1, 2}, {1, 2, 3, 4}, header(2, 2, 0, 0, 2, 32)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WIND *w = target(c.width, c.height, c.depth);
        ASSERT_NE(w, nullptr);
        for (int32_t i = 0; i < c.width * c.height; ++i)
            plotpixel(i % c.width, i / c.width, c.pixels[size_t(i)]);
        setclip(c.clip[0], c.clip[1], c.clip[2], c.clip[3]);
        // The target is copied beforehand because saving may change the selection. Selecting the
        // bitmap's own record again would lose the clip set above.
        const WIND before = Raster_gWindow;
        EXPECT_EQ(savewindowtga("scn0001.tga"), int32_t(c.file.size()));
        EXPECT_EQ(saved("scn0001.tga"), c.file);
        // The target is selected again, with its clip.
        EXPECT_EQ((std::vector<int32_t>{Raster_gWindow.x0, Raster_gWindow.y0, Raster_gWindow.x1, Raster_gWindow.y1}),
                  (std::vector<int32_t>{before.x0, before.y0, before.x1, before.y1}));
        EXPECT_EQ(Raster_gWindow.pixels, before.pixels);
        freewindow(w);
    }
}

// Map entries take 3 bytes in the order blue, green, red, so entry 5 starts 15 bytes and entry 10
// starts 30 bytes after the header. The 4-bit bitmap is widened to one byte per pixel, which makes
// both files the same.
TEST_F(Screenshot, PaletteImagesCarryTheColourMap) {
    for (int32_t depth : {8, 4}) {
        SCOPED_TRACE(depth);
        Raster_gPalette[5] = 0xFF112233;
        Raster_gPalette[10] = 0xFFAABBCC;
        WIND *w = target(2, 1, depth);
        ASSERT_NE(w, nullptr);
        plotpixel(0, 0, 5);
        plotpixel(1, 0, 10);
        ASSERT_EQ(savewindowtga("scn0002.tga"), 18 + 768 + 2);
        const std::vector<uint8_t> file = saved("scn0002.tga");
        ASSERT_EQ(file.size(), 18u + 768 + 2);
        EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 18), header(1, 0, 0, 2, 1, 8));
        EXPECT_EQ(std::vector<uint8_t>(file.begin() + 18 + 15, file.begin() + 18 + 18),
                  (std::vector<uint8_t>{0x33, 0x22, 0x11}));
        EXPECT_EQ(std::vector<uint8_t>(file.begin() + 18 + 30, file.begin() + 18 + 33),
                  (std::vector<uint8_t>{0xCC, 0xBB, 0xAA}));
        EXPECT_EQ(std::vector<uint8_t>(file.end() - 2, file.end()), (std::vector<uint8_t>{5, 10}));
        freewindow(w);
    }
}

// The 16-bit image is 640 * 480 * 2 = 614400 bytes and the 8-bit one 307200 plus a map of 768. The
// result must equal the size of the file actually written.
TEST_F(Screenshot, FullScreenSizes) {
    for (auto [depth, size] : {std::pair{16, 18 + 614400}, std::pair{8, 18 + 768 + 307200}}) {
        WIND *w = target(640, 480, depth);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(savewindowtga("scn0000.tga"), size);
        const std::vector<uint8_t> file = saved("scn0000.tga");
        ASSERT_EQ(file.size(), size_t(size));
        EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 18),
                  header(depth == 8 ? 1 : 2, 0, 0, 640, 480, uint8_t(depth)));
        freewindow(w);
    }
}

TEST_F(Screenshot, NothingIsWrittenWithoutMemoryForTheImage) {
    WIND *w = target(64, 64, 16);
    ASSERT_NE(w, nullptr);
    // Every block header taken: no block of any heap can be had.
    int32_t taken = 0;
    // The bitmap is made first, as nothing can be allocated after this loop. The limit of 1000
    // keeps it finite, and the assertion below proves that it ended because an allocation failed.
    while (taken < 1000 && allocmem("filler", 16, 0))
        ++taken;
    ASSERT_LT(taken, 1000);
    EXPECT_EQ(savewindowtga("scn0003.tga"), 0);
    EXPECT_FALSE(testsupport::fileExists("scn0003.tga"));
    // A failed save returns 0 and creates no file, yet the target has to remain selected so that
    // drawing can go on.
    EXPECT_EQ(Raster_gWindow.pixels, w->pixels);
}

}  // namespace
