// The demo tracks as the data builder writes them, loaded by the track world.
#include "trackfixture.h"

#include "display/display.h"
#include "tools/writers/demotracks.h"
#include "tools/writers/trackart.h"

#include <cmath>
#include <map>
#include <set>

namespace {

using namespace trackfixture;

// Each demo track's files, built once.
const writers::TrackFiles &demoFiles(const writers::TrackDescription &track = writers::lakesideParkTrack()) {
    // Keyed by track number, so two descriptions with the same number share the files of whichever
    // came first. Adding to a std::map moves no existing entry, which keeps earlier returned
    // references valid until the process ends.
    static std::map<int, writers::TrackFiles> built;
    auto it = built.find(track.number);
    if (it == built.end())
        it = built.emplace(track.number, writers::buildTrack(track)).first;
    return it->second;
}

int demoTrackCount() { return int(writers::demoTracks().size()); }

int gTexturesLoaded;

class DemoTrack : public TrackTest {
protected:
    // Goes from the cached build to a loaded track: the files are handed to load, while the art is
    // written to disk here because Files does not carry it. Can be called twice in a test if the
    // track is unloaded in between.
    void loadDemo(bool withDepths = true) {
        GameSetup_gData.track = track_->number;
        const writers::TrackFiles &f = demoFiles(*track_);
        Files files{f.col, f.trk, withDepths ? f.dis : Bytes{}, f.chunks, {}};
        // Clears away a depth file that an earlier load may have left on disk. With no such file
        // std::remove merely fails, and its result is ignored.
        if (!withDepths)
            std::remove(trackFile(".dis").c_str());
        testsupport::writeFile(trackFile("0.qfs"), f.art);
        gTexturesLoaded = 0;
        // Takes the place of the display's texture loader: it counts the call and gives corners 1
        // to 3 distinct values without drawing anything. Must be set before load, which is what
        // triggers the calls.
        BWorld_gDisplay.loadTexture = [](ShapeHeader *, TextureRecord *record) {
            ++gTexturesLoaded;
            record->corners[1] = 1, record->corners[2] = 2, record->corners[3] = 3;
        };
        load(files);
    }
    static Vec3 centre(int slice) { return BWorld_SliceCentre(slice); }
    // Fix16 holds 16 fraction bits, so 65536 becomes 1.0 and 32768 becomes 0.5.
    static double metres(Fix16 v) { return v / 65536.0; }
    // Tests on the plain fixture run on this track; EachDemoTrack replaces the pointer in SetUp,
    // before a test calls loadDemo.
    const writers::TrackDescription *track_ = &writers::lakesideParkTrack();
};

// What every demo track holds, whatever its layout.
class EachDemoTrack : public DemoTrack, public ::testing::WithParamInterface<int> {
protected:
    // The parameter is an index into demoTracks(), not a track number; loadDemo takes the number
    // from the description chosen here.
    void SetUp() override {
        DemoTrack::SetUp();
        track_ = writers::demoTracks()[size_t(GetParam())];
    }
};
// Range leaves out its upper end, so the indices run from 0 to the count less one and a track
// added to the list is tested without a change here.
INSTANTIATE_TEST_SUITE_P(DemoTracks, EachDemoTrack, ::testing::Range(0, demoTrackCount()));

TEST_P(EachDemoTrack, IsAFullCircuitWithItsArtResolved) {
    loadDemo();
    const writers::TrackFiles &f = demoFiles(*track_);
    EXPECT_GE(BWorld_gSliceCount, 600);
    EXPECT_EQ(BWorld_gSliceCount, f.slices);
    ASSERT_NE(Stream_Current(), nullptr);
    EXPECT_GE(Stream_ChunkCount(Stream_Current()), 12);
    // Holds only if the last chunk is as full as the others: a lap whose slice count is no
    // multiple of the chunk length would fail.
    EXPECT_EQ(BWorld_gSliceCount, Stream_ChunkCount(Stream_Current()) * writers::kTrackSlicesPerChunk);
    const std::string copy = testsupport::readFile(dir_.file("tmptrk/main.trk"));
    ASSERT_EQ(copy.size(), size_t(kStreamCopySize));
    // The copy has a fixed size whatever the track's length, so just its leading part, as long as
    // the built file, is compared.
    EXPECT_EQ(copy.compare(0, f.trk.size(), std::string(f.trk.begin(), f.trk.end())), 0);
    // Every shape but the palette became an art record; the mirrored
    // texture got its copy behind them.
    EXPECT_EQ(gTexturesLoaded, writers::kArtCount - 1);
    EXPECT_GT(BWorld_gArt.nextFree, writers::kArtCount);
    for (int t = 0; t < BWorld_gTextureCount; ++t)
        EXPECT_NE(BWorld_gArtTables[0][t].art, nullptr) << t;
    // The slices close into a ring 4.0 apart.
    for (int s = 0; s < BWorld_gSliceCount; ++s) {
        // BWorld_Dist2 yields four times the squared distance in metres: slices 4.0 apart give 64,
        // whose root 8 is halved to 4. Wrapping s + 1 pairs the last slice with slice 0, so the
        // seam of the lap is measured too.
        const double d = std::sqrt(double(BWorld_Dist2(centre(s), centre(BWorld_WrapSlice(s + 1))))) / 2;
        EXPECT_NEAR(d, 4.0, 0.15) << s;
    }
    EXPECT_NEAR(f.lapLength, BWorld_gSliceCount * 4.0, 30);
}

// Loads the same track without and then with its depth file. The second half matters: it shows
// that the 100s come from the missing file and are not simply what the track holds.
TEST_F(DemoTrack, WithoutDrawDepthsEveryDepthIs100) {
    loadDemo(false);
    const Vec3 along{0, 0, kFixOne};
    for (int s : {0, 100, BWorld_gSliceCount - 1}) {
        EXPECT_EQ(BWorld_DrawDepth(s, along), 100);
        EXPECT_EQ(BWorld_DrawDepth(s, Vec3{0, 0, -kFixOne}), 100);
    }
    // The first track has to be let go before loadDemo loads another in the same test.
    BWorld_UnloadTrack();
    loadDemo(true);
    int shorter = 0;
    // Each comparison adds 0 or 1, so this counts the slices whose depth is below 100.
    for (int s = 0; s < BWorld_gSliceCount; ++s)
        shorter += BWorld_DrawDepth(s, along) < 100;
    EXPECT_GT(shorter, 0);
}

// A car's point driven round the lap a metre at a time: always on a road
// polygon of the road itself, the slice never jumping.
TEST_P(EachDemoTrack, APointDrivenRoundTheLapStaysOnTheRoad) {
    loadDemo();
    // One position is carried through the whole lap. It is reset at slice 0 once, and each
    // BWorld_FindSlice then starts from where the last one ended, as it does for a moving car.
    TrackPos tp{};
    BWorld_ResetPos(&tp, 0);
    const int n = BWorld_gSliceCount;
    std::set<int> visited;
    int previous = 0;
    for (int s = 0; s < n; ++s) {
        const Vec3 a = centre(s), b = centre(BWorld_WrapSlice(s + 1));
        for (int step = 0; step < 4; ++step) {
            // A metre right of the centre line, where the right lane runs,
            // in the middle of each metre of the slice.
            const TrackSlice &slice = BWorld_gSlices[s];
            // Gives the points at 1/8, 3/8, 5/8 and 7/8 of the way between two centres: 0.5, 1.5,
            // 2.5 and 3.5 on a slice 4.0 long. No point falls on a slice boundary, where either
            // neighbour could be found.
            const auto along = [&](Fix16 from, Fix16 to) {
                return Fix16(from + int64_t(to - from) * (2 * step + 1) / 8);
            };
            // The slice's direction vectors are bytes with 127 for 1.0, so times 512 gives 65024,
            // or 0.99 in Fix16. The height is taken from the centre line without the sideways
            // share.
            const Vec3 p{along(a.x, b.x) + slice.right[0] * 512, along(a.y, b.y),
                         along(a.z, b.z) + slice.right[2] * 512};
            BWorld_FindSlice(p, &tp, 1);
            ASSERT_EQ(tp.locateState, kLocatePolygon) << "slice " << s << " step " << step;
            // The low six bits hold the kind of ground; the mask drops the flags above them. Kind
            // 1 is the road.
            EXPECT_EQ(BWorld_GroundKind(&tp, 1) & 0x3f, 1) << s;
            // Wrapping makes the step over the start line count as forward: from n - 1 to 0 is 1 -
            // n, which wraps to 1. A step back by one wraps to n - 1 and fails.
            const int advance = BWorld_WrapSlice(tp.slice - previous);
            EXPECT_TRUE(advance == 0 || advance == 1) << previous << " -> " << tp.slice;
            previous = tp.slice;
            visited.insert(tp.slice);
            // The road's stored normal points up, its forward along the slice.
            ASSERT_NE(tp.surfaceDesc, nullptr);
            // The descriptor's vectors are 16-bit with 32767 for 1.0. The normal's height must
            // exceed 29000, about 0.89, which allows a tilt of some 27 degrees.
            EXPECT_GT(loadles16(tp.surfaceDesc + 2), 29000) << s;
            const int dot = loadles16(tp.surfaceDesc + 6) * slice.forward[0] +
                            loadles16(tp.surfaceDesc + 8) * slice.forward[1] +
                            loadles16(tp.surfaceDesc + 10) * slice.forward[2];
            // A perfect match is 32767 x 127, the full scales of the two vectors multiplied, so
            // 120 asks for a cosine of about 0.94, within some 19 degrees.
            EXPECT_GT(dot, 32767 * 120) << s;
        }
    }
    // With steps of 0 or 1 already required, a full set shows that the point went the whole way
    // round and did not stay behind on one slice.
    EXPECT_EQ(int(visited.size()), n);
}

// Across the road at every slice: lanes, kerb or shoulder, run-off, then the
// wall ground behind the barrier.
TEST_P(EachDemoTrack, EverySliceHasRoadThenRunOffThenAWall) {
    loadDemo();
    int gravel = 0, kerbs = 0, covered = 0;
    for (int s = 0; s < BWorld_gSliceCount; s += 3) {
        const TrackSlice &slice = BWorld_gSlices[s];
        const Vec3 c = centre(s);
        // Looks up the ground at a distance to the right of the centre line, to the left if
        // negative. Each probe starts from a fresh position at slice s, so the result does not
        // depend on the probe before it. Returns -1 where no polygon is found.
        auto kindAt = [&](double lateral) {
            TrackPos tp{};
            BWorld_ResetPos(&tp, s);
            const Fix16 d = Fix16(lateral * 65536);
            const Vec3 p{c.x + Fix16(int64_t(d) * slice.right[0] / 127), c.y + Fix16(int64_t(d) * slice.right[1] / 127),
                         c.z + Fix16(int64_t(d) * slice.right[2] / 127)};
            BWorld_FindSlice(p, &tp, 1);
            return tp.locateState == kLocatePolygon ? BWorld_GroundKind(&tp, 1) & 0x3f : -1;
        };
        for (int side : {-1, 1}) {
            // Half widths are stored in 1/256, lane widths in halves, and both lane counts share a
            // byte with the left one in the upper four bits. For example 0x21 is two lanes on the
            // left and one on the right, and a lane width of 7 is 3.5.
            const double half = (side < 0 ? slice.leftHalfWidth : slice.rightHalfWidth) / 256.0;
            const int lanes = side < 0 ? slice.laneCounts >> 4 : slice.laneCounts & 15;
            const double laneWidth = (side < 0 ? slice.leftLaneWidth : slice.rightLaneWidth) / 2.0;
            // Half a metre inside the outermost lane's edge: two lanes of 3.5 are probed at 6.5.
            EXPECT_EQ(kindAt(side * (lanes * laneWidth - 0.5)), 1) << s;
            const int edge = kindAt(side * (half - 0.3));
            EXPECT_TRUE(edge == 1 || edge == 4) << s << " " << edge;
            kerbs += edge == 4;
            const int beyond = kindAt(side * (half + 0.6));
            EXPECT_TRUE(beyond == 1 || beyond == 2 || beyond == 3) << s << " " << beyond;
            gravel += beyond == 3;
            // Outwards: run-off, then wall ground behind the barrier, with no
            // gap a car could leave the track through.
            bool wall = false;
            // Walks outwards in steps of 0.5 until kind 0, the wall ground, turns up. A probe that
            // finds no polygon before that ends the test, and 60 without a wall fails the check
            // after the loop.
            for (double lateral = half + 0.6; lateral < half + 60 && !wall; lateral += 0.5) {
                const int kind = kindAt(side * lateral);
                wall = kind == 0;
                ASSERT_NE(kind, -1) << s << " at " << lateral << ": off the ground before any wall";
            }
            EXPECT_TRUE(wall) << s;
        }
        covered += BWorld_SliceIsCovered(s);
    }
    EXPECT_GT(gravel, 0);
    EXPECT_GT(kerbs, 0);
    EXPECT_GT(covered, 5);
}

// The road polygons never fold over: seen from above each winds the same way.
TEST_P(EachDemoTrack, RoadPolygonsAreNeverFolded) {
    loadDemo();
    const StreamFile *stream = Stream_Current();
    for (int c = 0; c < stream->chunkCount; ++c) {
        // The chunk has to be brought in before its slot is asked for, since BWorld_ResidentSlot
        // answers only for chunks that are resident.
        BWorld_EnsureChunk(c);
        const ChunkSlot *slot = BWorld_ResidentSlot(c);
        ASSERT_NE(slot, nullptr);
        const int base = Geom_BaseVertexCount(slot->geometry);
        const Vec3 own = stream->centres[c], next = stream->centres[(c + 1) % stream->chunkCount];
        // Vertices are three 16-bit values in 1/256, relative to a chunk centre: 384 means 1.5.
        // The first base vertices are relative to the next chunk's centre and the rest to this
        // chunk's own, so taking the wrong one would tear the polygons at the join.
        auto corner = [&](int v, double &x, double &z) {
            const uint8_t *p = Geom_Vertices(slot->geometry) + 6 * v;
            const Vec3 &o = v < base ? next : own;
            x = o.x / 65536.0 + loadles16(p) / 256.0;
            z = o.z / 65536.0 + loadles16(p + 4) / 256.0;
        };
        for (int i = 0; i < Geom_PolygonCount(slot->geometry, 4); ++i) {
            const uint8_t *poly = slot->polys[4] + 8 * i;
            double x[4], z[4], area = 0;
            for (int k = 0; k < 4; ++k)
                corner(poly[4 + k], x[k], z[k]);
            // Sums the cross products of neighbouring corners, which is twice the signed area: a
            // unit square gives 2, or -2 when wound the other way. The small negative limit lets a
            // polygon of no area through despite rounding.
            for (int k = 0; k < 4; ++k)
                area += x[k] * z[(k + 1) % 4] - x[(k + 1) % 4] * z[k];
            EXPECT_GE(area, -1e-3) << "chunk " << c << " polygon " << i;
        }
    }
}

TEST_P(EachDemoTrack, HoldsTreesBoardsStandsAndTheStartGantry) {
    loadDemo();
    int instances = 0, chunksWithObjects = 0;
    for (int c = 0; c < Stream_Current()->chunkCount; ++c) {
        BWorld_EnsureChunk(c);
        const ChunkSlot *slot = BWorld_ResidentSlot(c);
        ASSERT_NE(slot, nullptr);
        if (!slot->rec7)
            continue;
        ASSERT_NE(slot->rec8, nullptr);
        // The two records are parallel: an object in one has its partner in the other, so their
        // counts must agree.
        EXPECT_EQ(Rec_Count(slot->rec7), Rec_Count(slot->rec8));
        instances += Rec_Count(slot->rec7);
        ++chunksWithObjects;
    }
    EXPECT_GT(instances, 100);
    EXPECT_GT(chunksWithObjects, Stream_Current()->chunkCount / 2);
    // The gantry stands over the start line, in chunk 0.
    const ChunkSlot *first = BWorld_ResidentSlot(0);
    ASSERT_NE(first->rec7, nullptr);
    bool gantry = false;
    // Entries follow an 8-byte header and vary in length; the first 16 bits of each give its size,
    // which is what the loop steps by.
    const uint8_t *o = first->rec7 + 8;
    for (int i = 0; i < Rec_Count(first->rec7); ++i, o += loadle16(o))
        gantry |= loadles32(o + 4) == BWorld_gSlices[0].x && loadles32(o + 12) == BWorld_gSlices[0].z;
    EXPECT_TRUE(gantry);
}

// The game finds the builder's files under its own folder names.
class DemoTrackFiles : public ::testing::TestWithParam<int> {};
// These tests do without the track fixture: they set up memory, working folder and game data
// themselves, as the files come from the builder program.
INSTANTIATE_TEST_SUITE_P(DemoTracks, DemoTrackFiles, ::testing::Range(0, demoTrackCount()));

TEST_P(DemoTrackFiles, TheDataBuilderWritesWhatTheGameLoads) {
    testsupport::TempDir work;
    ASSERT_TRUE(testsupport::copyDemoData(TARVEX_DATABUILD, work.path()));
    const writers::TrackDescription &track = *writers::demoTracks()[size_t(GetParam())];
    const writers::TrackFiles &files = demoFiles(track);
    const int number = track.number;
    // The name has a fixed 0 before the number, so this path fits track numbers of one digit.
    const std::string trk = testsupport::readFile(work.file("gamedata/tracks/Tr0" + std::to_string(number) + ".trk"));
    EXPECT_EQ(trk, std::string(files.trk.begin(), files.trk.end()));
    // The old heap is released before one of 32 MB is made, since the tracks and their art are now
    // loaded by the game's own path.
    releasememory();
    ASSERT_GT(initmemory(1024, 32 << 20), 0);
    // The game opens its files relative to the working folder, so this comes before the first
    // load. Declared after work, it is undone first, and the folder is no longer current when it
    // is deleted.
    testsupport::ScopedCwd cwd(work.path());
    ASSERT_EQ(InstallText_Load(), 1);
    GameSetup_gData = GameSetupData{};
    GameSetup_gData.track = number;
    BWorld_LoadArtFile();
    BWorld_LoadTrack();
    EXPECT_EQ(BWorld_gSliceCount, files.slices);
    EXPECT_EQ(testsupport::readFile(work.file("gamedata/tmptrk/main.trk")).size(), size_t(kStreamCopySize));
    // The fly-by, the finish circle and the two falls of a knocked cone.
    for (int path = 0; path < kCanPaths; ++path)
        EXPECT_EQ(CanAnim_gPaths[path].bytes != nullptr, path < 4) << path;
    Vec3 at;
    Mat3 m;
    ASSERT_EQ(CanAnim_LastFrame(0, &at, kCanFlagSwapRows, &m), 1);
    // The camera adds the paths to the position of the car it follows.
    EXPECT_LT(BWorld_Dist2(at, Vec3{0, 0, 0}), 64 * 4) << "the fly-by ends near the car";
    // Out of 65536 for 1.0, so 60000 allows the camera to lean by about 24 degrees.
    EXPECT_GT(m[1][1], 60000) << "the camera stands upright";
    EXPECT_GT(m[2][0] * BWorld_gSlices[0].forward[0] + m[2][2] * BWorld_gSlices[0].forward[2], 0)
        << "and looks along the track";
    ASSERT_EQ(CanAnim_LastFrame(1, &at, kCanFlagSwapRows, &m), 1);
    EXPECT_LT(BWorld_Dist2(at, Vec3{0, 0, 0}), 4 * 25 * 25) << "the finish circle rounds the car";
    // The movable objects on the hairpin's run-off, as many as the race asks for.
    GameSetup_gData.movableObjects = 3;
    // Reads the number of objects set just above, so the setup field must be filled before this
    // call.
    Props_Load();
    ASSERT_EQ(Props_gCount, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Props_gPlacements[i].player.car, 40 + i);
        const Vec3 p{Props_gPlacements[i].x, Props_gPlacements[i].y, Props_gPlacements[i].z};
        // In the quadrupled squares of BWorld_Dist2 this means within 40 of the centre of the
        // slice the placement names.
        EXPECT_LT(BWorld_Dist2(p, BWorld_SliceCentre(Props_gPlacements[i].slice)), 4 * 40 * 40);
    }
    BWorld_UnloadTrack();
    InstallText_Free();
}

TEST_F(DemoTrack, HoldsConesThatFallOverAndTheSoundsOfTheCrowdAndTheLake) {
    loadDemo();
    int cones = 0, loops = 0, once = 0;
    std::set<int> objects;
    for (int c = 0; c < Stream_Current()->chunkCount; ++c) {
        BWorld_EnsureChunk(c);
        const ChunkSlot *slot = BWorld_ResidentSlot(c);
        ASSERT_NE(slot, nullptr);
        // Judges a chunk's sound by the first entry of its record alone: the value 1 there is a
        // sound played once, another value a loop.
        if (slot->rec17)
            (loadles16(slot->rec17 + 8 + 14) == 1 ? once : loops) += 1;
        if (!slot->rec11)
            continue;
        const uint8_t *o = slot->rec7 + 8;
        for (int i = 0; i < Rec_Count(slot->rec7); ++i, o += loadle16(o)) {
            if (o[2] != 4)
                continue;
            // Byte 16 of an object of type 4 is its index into the 20-byte entries of record 11.
            // Both hold the position, so equal x values show that the index leads to the right
            // entry.
            const uint8_t *entry = slot->rec11 + 8 + 20 * o[16];
            EXPECT_EQ(entry[19], 2) << "a knockable entry";
            EXPECT_EQ(loadles32(entry), loadles32(o + 4));
            objects.insert(loadle16(entry + 14));
            ++cones;
        }
    }
    EXPECT_EQ(cones, 10);
    // What a car can knock over is read from the track, resident or not.
    BWorld_ClearChunkList(BWorld_Chunks());
    int knockable = 0;
    for (int c = 0; c < Stream_Current()->chunkCount; ++c) {
        TrackPos at{};
        // The chunk number is the one field filled in: the knockable queries need no located
        // position.
        at.chunk = c;
        for (int i = 0; i < BWorld_KnockableCount(&at); ++i) {
            Vec3 p;
            int16_t id = 0;
            ASSERT_EQ(BWorld_KnockableEntry(&at, i, &p, &id), 0);
            EXPECT_GT(id, 0);
            ++knockable;
        }
        Vec3 p;
        int16_t id;
        // The count itself is the first index past the end and must be refused; in a chunk without
        // cones that is index 0.
        EXPECT_EQ(BWorld_KnockableEntry(&at, BWorld_KnockableCount(&at), &p, &id), -1);
    }
    EXPECT_EQ(knockable, 10);
    // A set drops duplicates, so ten numbers for ten cones means that no two share one.
    EXPECT_EQ(objects.size(), 10u) << "each cone has its own state";
    EXPECT_EQ(loops, 1);
    EXPECT_EQ(once, 1);
}

TEST(DemoTrackArt, HasTheHorizonFirstAndThePaletteLast) {
    const std::vector<writers::ShapeEntrySpec> art = writers::trackArt(7, false);
    ASSERT_EQ(int(art.size()), writers::kArtCount);
    EXPECT_EQ(art.front().name, "hz00");
    EXPECT_EQ(art[writers::kArtHorizon0 + 7].name, "hz07");
    EXPECT_EQ(art.back().name, "!pal");
    // Horizon strips are sky (transparent) at the top and land at the bottom.
    for (int i = 0; i < 8; ++i) {
        const auto &body = art[i].shape.body;
        EXPECT_EQ(body.front(), 255);
        EXPECT_NE(body.back(), 255);
    }
    // The mirrored art flips every texture left to right.
    const std::vector<writers::ShapeEntrySpec> mirrored = writers::trackArt(7, true);
    // Column x of a row must equal column width - 1 - x of the mirrored one: in a row of 4, column
    // 0 matches 3 and 1 matches 2.
    const auto &board = art[writers::kArtBoard150].shape, &flipped = mirrored[writers::kArtBoard150].shape;
    for (int y = 0; y < board.height; ++y)
        for (int x = 0; x < board.width; ++x)
            ASSERT_EQ(board.body[y * board.width + x], flipped.body[y * board.width + board.width - 1 - x]);
}

}  // namespace
