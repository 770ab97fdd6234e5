// Track world: the slice ring, locating positions and the ring's queries.
#include "trackfixture.h"

namespace {

using namespace trackfixture;

TEST(SliceDistances, AreHorizontalSquaresWithoutOverflow) {
    struct Case {
        double dx, dy, dz;
        int64_t dist2, sliceDist2;
    } cases[] = {
        {16, 0, 0, 1024, 16384LL * 16 * 16},
        {3, 99, -4, 100, 16384LL * 25},
        {-0.5, 0, 0, 1, 4096},
        // Far beyond the 2,896 units where a 32-bit square overflows.
        {4000, 0, 0, 64000000, 16384LL * 16000000},
        {-3000, 0, 4000, 100000000, 16384LL * 25000000},
    };
    for (const Case &c : cases) {
        const Vec3 a{fix(c.dx), fix(c.dy), fix(c.dz)}, origin{0, 0, 0};
        EXPECT_EQ(BWorld_Dist2(a, origin), c.dist2) << c.dx << ", " << c.dz;
        EXPECT_EQ(BWorld_Dist2(origin, a), c.dist2);
        EXPECT_EQ(BWorld_SliceDist2(a, origin), c.sliceDist2) << c.dx << ", " << c.dz;
    }
}

class Positions : public TrackTest {
protected:
    TrackPos at(int slice) {
        TrackPos tp{};
        BWorld_ResetPos(&tp, slice);
        return tp;
    }
};

TEST_F(Positions, AHalfwayPointKeepsTheCurrentSlice) {
    // A straight stretch: slices 4.0 apart along +z.
    std::vector<Slice> slices = ring(64);
    for (int i = 0; i < 64; ++i)
        slices[i].x = 0, slices[i].z = 4.0 * i, slices[i].heading = 0;
    load(build(slices));
    const Vec3 halfway{0, 0, fix(42)};
    for (int start : {10, 11}) {
        TrackPos tp = at(start);
        EXPECT_EQ(BWorld_FindSliceCoarse(halfway, &tp), 0);
        EXPECT_EQ(tp.slice, start);
        EXPECT_EQ(tp.sliceChanged, 0);
    }
    TrackPos tp = at(10);
    EXPECT_EQ(BWorld_FindSliceCoarse(Vec3{0, 0, fix(42.1)}, &tp), 1);
    EXPECT_EQ(tp.slice, 11);
    EXPECT_EQ(tp.sliceChangedCoarse, 1);
    EXPECT_EQ(tp.chunk, 1);
}

TEST_F(Positions, CrossingSliceZeroWalksWithoutAJump) {
    const std::vector<Slice> slices = ring(64);
    load(build(slices));
    TrackPos tp = at(62);
    const int expected[] = {63, 0, 1, 0, 63};
    const int path[] = {63, 0, 1, 0, 63};
    for (int i = 0; i < 5; ++i) {
        const Slice &s = slices[path[i]];
        BWorld_FindSliceCoarse(worldPoint(sliceCentre(s)), &tp);
        EXPECT_EQ(tp.slice, expected[i]);
    }
    EXPECT_EQ(tp.chunk, 7);
}

TEST_F(Positions, ATeleportAcrossTheTrackScansTheRing) {
    // The straights lie 300.0 apart; walking from the start of one stops
    // halfway along it, level with the point on the other.
    const std::vector<Slice> slices = stadium(600, 150, {-5, 0, 5}, {1, 1}, {-5, 0, 5}, {1, 1});
    load(build(slices));
    const int onB = 150 + int(std::lround(kPi * 150 / 4)) + 75;  // straight B, level with z = 300
    TrackPos tp = at(0);
    EXPECT_EQ(BWorld_FindSliceCoarse(worldPoint(sliceCentre(slices[onB])), &tp), 1);
    EXPECT_EQ(tp.slice, onB);
    // Not located yet: the scan finds it too.
    tp = at(-1);
    BWorld_FindSliceCoarse(worldPoint(sliceCentre(slices[onB])), &tp);
    EXPECT_EQ(tp.slice, onB);
}

TEST_F(Positions, APreciseLocateFindsTheRoadPolygonAndItsSurface) {
    const std::vector<Slice> slices = ring(64);
    load(build(slices));
    struct Case {
        double lateral;
        int polygon;
        int kind;
    } cases[] = {{-7, 0, 0}, {-2, 1, 1}, {2.5, 2, 1}, {8.9, 3, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lateral);
        TrackPos tp = at(20);
        // A metre along slice 21's polygons.
        const Slice &s = slices[21];
        Point p = across(s, c.lateral);
        p.x += std::sin(s.heading), p.z += std::cos(s.heading);
        BWorld_FindSlice(worldPoint(p, 1.5), &tp, 1);
        EXPECT_EQ(tp.slice, 21);
        EXPECT_EQ(tp.sliceChanged, 1);
        EXPECT_EQ(tp.locateState, kLocatePolygon);
        EXPECT_EQ(tp.polygonIndex, c.polygon);
        EXPECT_EQ(BWorld_GroundKind(&tp, 1), c.kind);
        ASSERT_NE(tp.surfaceDesc, nullptr);
        EXPECT_EQ(loadles16(tp.surfaceDesc + 2), 32767);  // the normal points up
        EXPECT_EQ(tp.chunk, 2);
        EXPECT_EQ(BWorld_Chunks()->chunkFlags[2] & 0x43, 0x43);
        // The corners in vertex-byte order: front-right, front-left, back-left, back-right.
        const Point backLeft = across(s, slices[21].columns[c.polygon]);
        EXPECT_NEAR(tp.corners[2].x / 65536.0, backLeft.x, 0.01);
        EXPECT_NEAR(tp.corners[2].z / 65536.0, backLeft.z, 0.01);
    }
}

TEST_F(Positions, AnOffRoadPointHasNoPolygonAndKeepsItsSlice) {
    const std::vector<Slice> slices = ring(64);
    load(build(slices));
    TrackPos tp = at(30);
    EXPECT_EQ(BWorld_FindRoadPolygon(worldPoint(across(slices[30], 30)), &tp, 1), 0);
    EXPECT_EQ(tp.slice, 30);
    EXPECT_EQ(tp.locateState, kLocateNoPolygon);
    EXPECT_EQ(tp.polygon, nullptr);
    EXPECT_EQ(tp.surface, nullptr);
    EXPECT_EQ(tp.surfaceDesc, nullptr);
    EXPECT_EQ(tp.polygonIndex, -1);
    EXPECT_NE(tp.sliceRecord, nullptr);
    // Asked strictly, an unknown ground marks the position as not located.
    EXPECT_EQ(BWorld_GroundKind(&tp, 0), 1);
    EXPECT_EQ(tp.locateMode, 0);
    EXPECT_EQ(BWorld_GroundKind(&tp, 1), 1);
    EXPECT_EQ(tp.locateMode, -1);
}

TEST_F(Positions, TheSearchStartsAtTheRememberedPolygonClampedToTheRun) {
    // A fifth polygon (ground kind 5) spans the whole road over the others.
    const std::vector<Slice> slices = ring(64, {-9, -5, 0, 5, 9, -9}, {0, 1, 1, 0, 5});
    load(build(slices));
    const Vec3 onRight = worldPoint(across(slices[10], 2));
    TrackPos tp = at(10);
    tp.polygonIndex = 2;
    BWorld_FindRoadPolygon(onRight, &tp, 0);
    EXPECT_EQ(BWorld_GroundKind(&tp, 1), 1);
    tp.polygonIndex = 40;  // beyond the run of five: starts at the last
    BWorld_FindRoadPolygon(onRight, &tp, 0);
    EXPECT_EQ(tp.polygonIndex, 4);
    EXPECT_EQ(BWorld_GroundKind(&tp, 1), 5);
}

// Straight A's road ends 5.5 right of its centre line; straight B, 30.0
// away, reaches over towards A from 5.0 to 20.0 on its right.
class AlternativeSlices : public Positions {
protected:
    std::vector<Slice> slices = stadium(160, 15, {-5, 0, 5, 5.5}, {1, 1, 1}, {-5, 0, 5, 20}, {1, 1, 2});
    int acrossFrom(int a) const { return 40 + int(std::lround(kPi * 15 / 4)) + (40 - a); }
};

TEST_F(AlternativeSlices, AreSearchedWhenTheSliceHasNoPolygonUnderThePoint) {
    for (int a = 15; a < 25; ++a)
        slices[a].alternativeA = int16_t(acrossFrom(a));
    load(build(slices));
    // 12.0 right of A: nearer A's centre line than B's, on B's wide polygon.
    const Vec3 point = worldPoint(across(slices[20], 12));
    TrackPos tp = at(20);
    BWorld_FindSlice(point, &tp, 1);
    EXPECT_EQ(tp.locateState, kLocatePolygon);
    EXPECT_EQ(tp.slice, acrossFrom(20));
    EXPECT_EQ(tp.polygonIndex, 2);
    EXPECT_EQ(BWorld_GroundKind(&tp, 1), 2);
}

TEST_F(AlternativeSlices, TheNearerOfTwoIsTried) {
    for (int a = 15; a < 25; ++a) {
        slices[a].alternativeA = 5;  // far back on straight A
        slices[a].alternativeB = int16_t(acrossFrom(a));
    }
    load(build(slices));
    TrackPos tp = at(20);
    BWorld_FindSlice(worldPoint(across(slices[20], 12)), &tp, 1);
    EXPECT_EQ(tp.locateState, kLocatePolygon);
    EXPECT_EQ(tp.slice, acrossFrom(20));
}

TEST_F(AlternativeSlices, WithoutThemAPointJustOffTheRoadIsPulledTowardsTheCentre) {
    load(build(slices));
    // 6.0 right: off the road; an eighth nearer the centre line (5.25) it is on it.
    TrackPos tp = at(20);
    BWorld_FindSlice(worldPoint(across(slices[20], 6)), &tp, 1);
    EXPECT_EQ(tp.locateState, kLocatePolygon);
    EXPECT_EQ(tp.slice, 20);
    EXPECT_EQ(tp.polygonIndex, 2);
    // 12.0 right: nowhere.
    BWorld_FindSlice(worldPoint(across(slices[20], 12)), &tp, 1);
    EXPECT_EQ(tp.locateState, kLocateNoPolygon);
    EXPECT_EQ(tp.slice, 20);
}

TEST_F(Positions, MusicSectionComesFromTheSliceTheCarWillReach) {
    std::vector<Slice> slices = ring(256);
    for (int i = 0; i < 256; ++i)
        slices[i].music = uint8_t(i);
    load(build(slices, {8, 32, 0}));  // everything in one block, resident at once
    struct Case {
        double vx, vz;
        int backwards;
        int section;
    } cases[] = {{150, 0, 0, 110}, {-30, 20, 0, 60}, {0, 0, 0, 10}, {0.99, 0, 0, 10}, {0, -150, 1, 166}};
    for (const Case &c : cases)
        EXPECT_EQ(BWorld_MusicSectionAhead(10, Vec3{fix(c.vx), 0, fix(c.vz)}, c.backwards), c.section) << c.vx;
    GameSetup_gData.reversed = 1;
    EXPECT_EQ(BWorld_MusicSectionAhead(10, Vec3{fix(5), 0, 0}, 0), 5);
    BWorld_ClearChunkList(BWorld_Chunks());
    EXPECT_EQ(BWorld_MusicSectionAhead(10, Vec3{fix(5), 0, 0}, 0), 0);
}

TEST_F(Positions, TracksidePostsStandAtMultiplesOfTheSpacing) {
    std::vector<Slice> slices = ring(256);
    for (int i = 0; i < 256; ++i)
        slices[i].x = 0, slices[i].z = 4.0 * i, slices[i].heading = 0, slices[i].laneCounts = 0x23;
    load(build(slices));
    BWorld_SetTracksideParams(3, 30);
    struct Case {
        int slice, side, post;
    } cases[] = {{44, 1, 30}, {45, 1, 60}, {0, 0, 0}, {14, 1, 0}, {15, 0, 30}, {250, 1, 0}};
    for (const Case &c : cases) {
        const TrackPos tp = at(c.slice);
        Vec3 post{};
        EXPECT_EQ(BWorld_TracksidePoint(&tp, &post, c.side), c.post) << c.slice;
        // Along the right vector (127 = 0.99) by lanes x lane width (0.5 units),
        // 3 up the up vector.
        const int lanes = c.side ? 3 : -2;
        EXPECT_EQ(post.x, 127 * 8 * lanes * 256);
        EXPECT_EQ(post.y, 3 * 127 * 512);
        EXPECT_EQ(post.z, fix(4.0 * c.post));
    }
}

TEST_F(Positions, CoveredStretchesAreSeenAheadAndBehind) {
    std::vector<Slice> slices = ring(64);
    for (int i = 20; i < 30; ++i)
        slices[i].sideFlags = i % 2 ? 0x22 : 0x12;
    load(build(slices));
    TrackPos tp = at(25);
    EXPECT_EQ(BWorld_SliceCovered(&tp), 1);
    tp = at(30);
    EXPECT_EQ(BWorld_SliceCovered(&tp), 0);
    EXPECT_EQ(BWorld_CoverAheadOfCar(35, 0), 1);  // looks 8 back
    EXPECT_EQ(BWorld_CoverAheadOfCar(35, 12), 0);  // the wrong way: 8 on
    EXPECT_EQ(BWorld_CoverAheadOfCar(12, 1), 1);
    const Vec3 along{fix(std::sin(slices[18].heading)), 0, fix(std::cos(slices[18].heading))};
    const Vec3 back{-along.x, 0, -along.z}, camera = worldPoint(sliceCentre(slices[18]));
    EXPECT_EQ(BWorld_ViewUnderCover(18, camera, along), 1);
    EXPECT_EQ(BWorld_ViewUnderCover(18, camera, back), 0);
    EXPECT_EQ(BWorld_ViewUnderCover(31, camera, back), 1);
    GameSetup_gData.reversed = 1;
    EXPECT_EQ(BWorld_ViewUnderCover(18, camera, along), 0);
    EXPECT_EQ(BWorld_ViewUnderCover(18, camera, back), 1);
}

}  // namespace
