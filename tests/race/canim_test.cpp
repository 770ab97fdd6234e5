// Keyframe paths: which files a track loads, the blend between frames, the
// end of a path played once, the 32 play slots and the row swap.
#include "trackfixture.h"

#include "tools/writers/trackobjects.h"

namespace {

using trackfixture::TrackTest;
using writers::CanFrameSpec;

// Frames n apart along x, each turned a little more about the vertical.
std::vector<CanFrameSpec> framesAlongX(int n) {
    // Frame k stands at x = 10k with y held at 1.0, so a test can read the frame and the blend
    // straight from x: 5.0 is halfway between frames 0 and 1.
    std::vector<CanFrameSpec> frames;
    for (int k = 0; k < n; ++k)
        frames.push_back(writers::canFrame(10.0 * k, 1.0, 0, 0, 1, 0, 0.1 * k));
    return frames;
}

// Play slots, loaded paths and the tick are globals that outlive a test, so each test starts with
// empty slots at tick 0 and frees its paths before the base fixture is torn down.
class KeyframePaths : public TrackTest {
protected:
    void SetUp() override {
        TrackTest::SetUp();
        CanAnim_ResetSlots();
        Sim_gTick = 0;
    }
    void TearDown() override {
        CanAnim_FreePaths();
        TrackTest::TearDown();
    }
    std::string base() const { return dir_.path() + "/tracks/Tr01"; }
    void putPath(const char *suffix, const writers::Bytes &bytes) const {
        testsupport::writeFile(base() + suffix, bytes);
    }
    // A play-once path of n frames at ticksPerFrame as path 0, started at tick 0.
    int32_t startPath(int n, uint16_t ticksPerFrame) {
        // The first path's file carries an "a" after its number; the later ones, such as 01.can,
        // do not.
        putPath("00a.can", writers::canFile(framesAlongX(n), ticksPerFrame));
        CanAnim_LoadFiles(base().c_str());
        return CanAnim_Start(0);
    }
};

// With no file for path 2, path 3 stays unloaded although its file is there. Starting path 1
// returns 0 because the result is the play slot, not the path number.
TEST_F(KeyframePaths, LoadingStopsAtTheFirstMissingPath) {
    const writers::Bytes path = writers::canFile(framesAlongX(3), 8);
    putPath("00a.can", path);
    putPath("01.can", path);
    putPath("03.can", path);
    CanAnim_LoadFiles(base().c_str());
    for (int n = 0; n < kCanPaths; ++n)
        EXPECT_EQ(CanAnim_gPaths[n].bytes != nullptr, n < 2) << n;
    EXPECT_EQ(CanAnim_Start(3), -1);
    EXPECT_EQ(CanAnim_Start(7), -1);
    EXPECT_EQ(CanAnim_Start(1), 0);
    CanAnim_FreePaths();
    EXPECT_EQ(CanAnim_gPaths[0].bytes, nullptr);
}

TEST_F(KeyframePaths, AFileWithoutItsFramesIsNoPath) {
    writers::Bytes path = writers::canFile(framesAlongX(3), 8);
    CanPath read;
    EXPECT_TRUE(CanAnim_ReadPath(path.data(), int64_t(path.size()), &read));
    EXPECT_EQ(read.frames, 3);
    // One byte short cuts into the last frame, and that rejects the whole file rather than
    // shortening the path.
    EXPECT_FALSE(CanAnim_ReadPath(path.data(), int64_t(path.size()) - 1, &read));
    const writers::Bytes none = writers::canFile({}, 8);
    EXPECT_FALSE(CanAnim_ReadPath(none.data(), int64_t(none.size()), &read));
    path.resize(path.size() - 1);
    putPath("00a.can", path);
    CanAnim_LoadFiles(base().c_str());
    EXPECT_EQ(CanAnim_gPaths[0].bytes, nullptr);
}

TEST_F(KeyframePaths, APathPlayedOnceBlendsToItsLastFrameAndEnds) {
    const int32_t slot = startPath(5, 6);
    ASSERT_EQ(slot, 0);
    Vec3 at;
    Mat3 m;
    // Tick 23: between frames 3 and 4, five sixths of the way.
    Sim_gTick = 23;
    ASSERT_EQ(CanAnim_Evaluate(slot, &at, &m), 1);
    // 23 ticks at 6 per frame is frame 3 with 5 ticks over, hence 5/6 in 16.16 fixed point, cut to
    // 54613.
    const Fix16 fraction = 5 * 65536 / 6;
    const Fix16 x3 = 30 * 65536, x4 = 40 * 65536;
    EXPECT_EQ(at.x, fixmul(x3, 65536 - fraction) + fixmul(x4, fraction));
    EXPECT_EQ(at.y, fixmul(65536, 65536 - fraction) + fixmul(65536, fraction));
    int32_t frame = 0, last = 0;
    EXPECT_EQ(CanAnim_Progress(slot, &frame, &last), 1);
    EXPECT_EQ(frame, 3);
    EXPECT_EQ(last, 4);
    // At a frame's own tick the pose is that frame's.
    Sim_gTick = 18;
    CanAnim_SetParams(slot, kCanModeOnce, 0, 0);
    CanAnim_Evaluate(slot, &at, &m);
    EXPECT_EQ(at.x, x3);
    // Five frames have four gaps, so the path ends at tick 4 x 6 = 24. That call returns 0 and
    // gives up the slot, which is why evaluating or stopping it afterwards returns -1.
    Sim_gTick = 24;
    EXPECT_EQ(CanAnim_Evaluate(slot, &at, &m), 0);
    EXPECT_EQ(CanAnim_IsActive(slot), 0);
    EXPECT_EQ(CanAnim_Evaluate(slot, &at, &m), -1);
    EXPECT_EQ(CanAnim_Stop(slot), -1);
}

TEST_F(KeyframePaths, TicksPerFrameOf0OrAbove400PlayAtSix) {
    for (uint16_t ticks : {0, 500, 6}) {
        CanAnim_ResetSlots();
        Sim_gTick = 0;
        const int32_t slot = startPath(5, ticks);
        Vec3 at;
        Mat3 m;
        // Tick 12 at 6 per frame is exactly frame 2, x = 20. Taken literally, 500 would leave the
        // path barely past frame 0.
        Sim_gTick = 12;
        ASSERT_EQ(CanAnim_Evaluate(slot, &at, &m), 1) << ticks;
        EXPECT_EQ(at.x, 20 * 65536) << ticks;
    }
}

TEST_F(KeyframePaths, ALoopingPathStartsAgainAtItsFirstFrame) {
    putPath("00a.can", writers::canFile(framesAlongX(5), 6));
    CanAnim_LoadFiles(base().c_str());
    Vec3 at;
    Mat3 m;
    // The loop is 24 ticks long, so the last frame coincides with the restart and is never blended
    // back to the first. Tick 27 wraps to 3, half of the first gap.
    EXPECT_EQ(CanAnim_EvaluatePath(CanAnim_gPaths[0], 0, &at, &m, 24), 1);
    EXPECT_EQ(at.x, 0);
    EXPECT_EQ(CanAnim_EvaluatePath(CanAnim_gPaths[0], 0, &at, &m, 27), 1);
    EXPECT_EQ(at.x, 5 * 65536);
    // A one-frame path holds its frame.
    putPath("00a.can", writers::canFile(framesAlongX(1), 6));
    CanAnim_LoadFiles(base().c_str());
    EXPECT_EQ(CanAnim_EvaluatePath(CanAnim_gPaths[0], 0, &at, &m, 100), 1);
    EXPECT_EQ(at.y, 65536);
    // One frame has no gap to play, so in once mode it has already ended at tick 0.
    EXPECT_EQ(CanAnim_EvaluatePath(CanAnim_gPaths[0], kCanModeOnce, &at, &m, 0), 0);
}

TEST_F(KeyframePaths, TheThirtyThirdPlayIsRefused) {
    putPath("00a.can", writers::canFile(framesAlongX(3), 8));
    CanAnim_LoadFiles(base().c_str());
    for (int32_t s = 0; s < kCanSlots; ++s)
        EXPECT_EQ(CanAnim_Start(0), s);
    EXPECT_EQ(CanAnim_Start(0), -1);
    // Freeing a slot in the middle shows that the next start reuses the gap.
    EXPECT_EQ(CanAnim_Stop(5), 1);
    EXPECT_EQ(CanAnim_Start(0), 5) << "the lowest free slot";
    CanAnim_ResetSlots();
    EXPECT_EQ(CanAnim_IsActive(0), 0);
}

TEST_F(KeyframePaths, TheRowSwapStandsTheFrameUpForTheCameras) {
    putPath("00a.can", writers::canFile({writers::canFrame(1, 2, 3, 0, 1, 0, 0)}, 8));
    CanAnim_LoadFiles(base().c_str());
    Vec3 at;
    Mat3 m;
    ASSERT_EQ(CanAnim_LastFrame(0, &at, kCanFlagSwapRows, &m), 1);
    EXPECT_EQ(at.z, 3 * 65536);
    // The frame's angle is 0, so its matrix is the identity. Rows 1 and 2 trade places and the new
    // row 2 is negated, which keeps a rotation; a bare swap would mirror.
    const Fix16 expected[3][3] = {{65536, 0, 0}, {0, 0, 65536}, {0, -65536, 0}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(m[r][c], expected[r][c]) << r << c;
    ASSERT_EQ(CanAnim_LastFrame(0, &at, 0, &m), 1);
    EXPECT_EQ(m[1][1], 65536);
    EXPECT_EQ(CanAnim_LastFrame(4, &at, 0, &m), 0) << "a path not loaded";
}

}  // namespace
