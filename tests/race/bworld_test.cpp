// Track world: the track files and the load, unload and restart steps.
#include "trackfixture.h"

#include "display/display.h"
#include "platform/platform.h"
#include "tools/writers/shapewriter.h"

#include <cstring>

namespace {

using namespace trackfixture;
using writers::Bytes;

std::string readAll(const std::string &path) { return testsupport::readFile(path); }

// Ordinary cases use this suite and those that must exit use TrackLoadDeathTest, so the death-test
// setting stays out of these.
class TrackLoad : public TrackTest {};

TEST_F(TrackLoad, LoadsSlicesChunksAndAFullSizeStreamCopy) {
    const Files files = build(ring(64));
    load(files);
    EXPECT_TRUE(BWorld_IsLoaded());
    EXPECT_EQ(BWorld_gSliceCount, 64);
    ASSERT_NE(Stream_Current(), nullptr);
    // 64 slices at 8 a chunk make 8 chunks, and with one chunk a block the block count is 8 as
    // well.
    EXPECT_EQ(Stream_ChunkCount(Stream_Current()), 8);
    EXPECT_EQ(Stream_BlockCount(Stream_Current()), 8);
    const std::string copy = readAll(dir_.file("tmptrk/main.trk"));
    ASSERT_EQ(copy.size(), size_t(kStreamCopySize));
    EXPECT_EQ(copy.compare(0, files.trk.size(), std::string(files.trk.begin(), files.trk.end())), 0);
    // The rest of the copy is zeros, never bytes from beyond the file.
    EXPECT_EQ(copy.find_first_not_of('\0', files.trk.size()), std::string::npos);
    // Chunk 0 is resident at once, its block's chunks with it.
    ASSERT_NE(BWorld_ResidentSlot(0), nullptr);
    // Blocks hold a single chunk here, so installing chunk 0 must not bring chunk 1 in with it.
    EXPECT_EQ(BWorld_ResidentSlot(1), nullptr);
    EXPECT_EQ(BWorld_ViewCount(), 2);
}

// With a user folder set, the copy has to land in that folder's tmptrk, although the configured
// path is .\gamedata\tmptrk\. The last check makes sure nothing was written under the working
// folder instead.
TEST_F(TrackLoad, StreamCopyGoesToThePerUserTemporaryFolder) {
    testsupport::TempDir user;
    std::filesystem::create_directories(user.file("tmptrk"));
    std::string folder = user.path() + "/";
    char *saved = Platform_gUserFolder;
    // The global borrows the buffer of the local string, so folder must outlive the load, and the
    // saved pointer goes back before the string is destroyed.
    Platform_gUserFolder = folder.data();
    useFolders(dir_.path() + "/tracks/", ".\\gamedata\\tmptrk\\");
    load(build(ring(64)));
    Platform_gUserFolder = saved;
    EXPECT_EQ(readAll(user.file("tmptrk/main.trk")).size(), size_t(kStreamCopySize));
    EXPECT_FALSE(testsupport::fileExists(dir_.file("gamedata/tmptrk/main.trk")));
}

// Together with StreamLargerThanTheCopyIsRefused this pins the limit from both sides: exactly
// kStreamCopySize bytes load, one more ends the program.
TEST_F(TrackLoad, StreamOfExactlyTheCopySizeIsCopiedWhole) {
    Files files = build(ring(64));
    const size_t size = files.trk.size();
    // The padding is 0xA5 because the copy's own filler is zero. The byte just after the real
    // stream and the very last byte then prove that the whole file was copied, not just its
    // blocks.
    files.trk.resize(kStreamCopySize, 0xA5);
    load(files);
    const std::string copy = readAll(dir_.file("tmptrk/main.trk"));
    ASSERT_EQ(copy.size(), size_t(kStreamCopySize));
    EXPECT_EQ(uint8_t(copy[size]), 0xA5);
    EXPECT_EQ(uint8_t(copy.back()), 0xA5);
    EXPECT_EQ(Stream_ChunkCount(Stream_Current()), 8);
}

class TrackLoadDeathTest : public TrackTest {
protected:
    void SetUp() override {
        // In the threadsafe style googletest starts the test program again for each death check
        // and runs this test up to it, so SetUp and the file writing must be repeatable.
        // Googletest restores flags after each test, which is why this is set per test.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        TrackTest::SetUp();
    }
};

TEST_F(TrackLoadDeathTest, StreamLargerThanTheCopyIsRefused) {
    Files files = build(ring(64));
    files.trk.resize(kStreamCopySize + 1);
    // The files are only written here. Calling load would run the failing load in the parent
    // process, outside the death check.
    putFiles(files);
    // ExitedWithCode(1) accepts an orderly exit alone, so a crash by a signal fails the test even
    // if the message was printed. The pattern is matched against the standard error output.
    EXPECT_EXIT(
        {
            BWorld_LoadArtFile();
            BWorld_LoadTrack();
        },
        ::testing::ExitedWithCode(1), "Track file .*Tr01.trk is damaged: 1126401 bytes, more than the 1126400");
}

TEST_F(TrackLoad, SecondSliceEntryWins) {
    Files files = build(ring(24));
    std::vector<writers::SliceSpec> specs = files.slices;
    // Slice 5 is the marker because the first entry holds just slices 0 to 4. The count of 24
    // likewise rules out the first entry's 5 and a joined 29.
    specs[5].laneCounts = 0x32;
    files.col = writers::colFile({writers::sliceEntry(std::vector<writers::SliceSpec>(5)), writers::sliceEntry(specs)});
    load(files);
    EXPECT_EQ(BWorld_gSliceCount, 24);
    EXPECT_EQ(BWorld_gSlices[5].laneCounts, 0x32);
}

// Absent files, a wrong tag or a wrong version are passed over quietly, unlike the damaged files
// further down, which end the program. A bad stream does not cost the collection: its 64 slices
// stay loaded.
TEST_F(TrackLoad, MissingOrForeignFilesLeaveTheTrackEmpty) {
    struct Case {
        const char *name;
        bool col, trk;
        // A null colBytes stands for the good collection. colBytes replaces the whole file with 16
        // bytes, while trkBytes overwrites just the first four of a good stream.
        const char *colBytes, *trkBytes;
        int slices, chunks;
    } cases[] = {
        {"no files", false, false, nullptr, nullptr, 0, 0},
        {"collection with a wrong tag", true, false, "CALL\x0b\0\0\0\x10\0\0\0\0\0\0\0", nullptr, 0, 0},
        {"collection of version 12", true, false, "COLL\x0c\0\0\0\x10\0\0\0\0\0\0\0", nullptr, 0, 0},
        {"stream with a wrong tag", true, true, nullptr, "TRAK", 64, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Files of the previous case would otherwise still be found, and "no files" would depend
        // on the order of the table.
        std::remove(trackFile(".col").c_str());
        std::remove(trackFile(".trk").c_str());
        const Files ring64 = build(ring(64));
        // The length is given as 16 because the literals contain zero bytes, at which a string
        // length would stop.
        if (c.col)
            put(".col", c.colBytes ? Bytes(c.colBytes, c.colBytes + 16) : ring64.col);
        if (c.trk) {
            Bytes trk = ring64.trk;
            std::memcpy(trk.data(), c.trkBytes, 4);
            put(".trk", trk);
        }
        BWorld_LoadArtFile();
        BWorld_LoadTrack();
        EXPECT_EQ(BWorld_gSliceCount, c.slices);
        EXPECT_EQ(Stream_Current(), nullptr);
        // With no stream there is nothing to ask for, so even the valid number 0 must give -1 and
        // not start a request.
        EXPECT_EQ(BWorld_RequestChunk(0), -1);
        // Each pass unloads, also after a load that found nothing, so the next one starts from an
        // empty track.
        BWorld_UnloadTrack();
    }
}

TEST_F(TrackLoad, DrawDepthsComeFromTheFileOrDefaultTo100) {
    Files files = build(ring(64));
    load(files);
    const Vec3 along{0, 0, kFixOne}, back{0, 0, -kFixOne};
    EXPECT_EQ(BWorld_DrawDepth(0, along), 100);
    EXPECT_EQ(BWorld_DrawDepth(63, back), 100);
    BWorld_UnloadTrack();

    // Forward depths lie in 0 to 8 and backward ones in 50 to 56, so reading the wrong list cannot
    // pass. Slice 10 gives 1 forward and 53 backward.
    std::vector<uint8_t> forward(64), backward(64);
    for (int i = 0; i < 64; ++i)
        forward[i] = uint8_t(i % 9), backward[i] = uint8_t(50 + i % 7);
    files.dis = writers::disFile(forward, backward);
    load(files);
    EXPECT_EQ(BWorld_DrawDepth(10, along), 10 % 9);
    EXPECT_EQ(BWorld_DrawDepth(10, back), 50 + 10 % 7);
}

TEST_F(TrackLoadDeathTest, DamagedFilesEndTheLoadNamingTheFile) {
    const Files good = build(ring(64));
    struct Case {
        const char *name;
        const char *suffix;
        size_t at;  // first byte overwritten
        std::vector<uint8_t> bytes;
        const char *message;
    };
    // Offsets of the first chunk record of the stream: header, one offset per
    // block, 12 bytes a centre, 2 a block index, then the first block.
    const size_t firstBlock = 32 + 4 * 8 + 12 * 8 + 2 * 8;
    // That makes 192, so the chunk number overwritten by the first case lies at byte 204. Its
    // bytes 2C 01, low byte first, read as the 300 in the message.
    const size_t firstChunk = firstBlock + 12 + 4;
    const Case cases[] = {
        {"chunk number beyond the chunk table",
         ".trk",
         firstChunk + 12,
         {0x2C, 0x01},
         "Tr01.trk is damaged: .*chunk 300"},
        {"base vertex count beyond the polygons' bytes",
         ".trk",
         firstChunk + 64 + 4,
         {0xFF, 0x00},
         "Tr01.trk is damaged: "},
        {"entry offset beyond the data block", ".col", 16, {0xFF, 0xFF, 0x00, 0x00}, "Tr01.col is damaged: entry 0"},
        {"draw depth above the visible list", ".dis", 3, {101}, "Tr01.dis is damaged: slice 3 has a draw depth of 101"},
        {"short draw-depth file", ".dis", 0, {}, "Tr01.dis is damaged: 100 bytes for 64 slices"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Files files = good;
        // Every depth is a valid 5 and the file has 128 bytes, two a slice, so the one change made
        // below is the sole reason for the load to fail.
        files.dis = writers::disFile(std::vector<uint8_t>(64, 5), std::vector<uint8_t>(64, 5));
        const std::string suffix = c.suffix;
        // This must be a reference: the damage has to reach the member of files that putFiles
        // writes.
        Bytes &target = suffix == ".trk" ? files.trk : suffix == ".col" ? files.col : files.dis;
        // An empty byte list marks the case that shortens the file instead of overwriting it; the
        // copy below then does nothing.
        if (c.bytes.empty())
            target.resize(100);  // shorter than two bytes a slice
        std::copy(c.bytes.begin(), c.bytes.end(), target.begin() + c.at);
        putFiles(files);
        EXPECT_EXIT(
            {
                BWorld_LoadArtFile();
                BWorld_LoadTrack();
            },
            ::testing::ExitedWithCode(1), c.message);
    }
}

TEST_F(TrackLoad, RestartMakesTheFourChunksResidentInOrder) {
    load(build(ring(160), {8, 1, 0}));  // 20 chunks, one per block
    // Chunk 5 is not among the four restart chunks, so it must be gone from its slot after the
    // reset.
    BWorld_EnsureChunk(5);
    BWorld_ResetTrack();
    const ChunkList *list = BWorld_Chunks();
    // The last chunk is 19, and the order is last - 8, last, 0, 8. Slot numbers follow it because
    // the reset starts with empty slots.
    EXPECT_EQ(list->chunkOfSlot[0], 11);
    EXPECT_EQ(list->chunkOfSlot[1], 19);
    EXPECT_EQ(list->chunkOfSlot[2], 0);
    EXPECT_EQ(list->chunkOfSlot[3], 8);
    EXPECT_EQ(list->chunkOfSlot[4], -1);
    EXPECT_EQ(list->slotOfChunk[5], -1);
    EXPECT_EQ(BWorld_gObjectStates[17][0], 255);
}

// With last = 3 the order 11, 19, 0, 8 of the long track turns into 0, 3, 0, 3. The repeats take
// no second slot, so slot 2 stays empty.
TEST_F(TrackLoad, RestartOfAShortTrackClampsTheOrder) {
    load(build(ring(32), {8, 1, 0}));  // chunks 0..3
    BWorld_ResetTrack();
    const ChunkList *list = BWorld_Chunks();
    // last - 8 becomes 0, 8 becomes the last chunk; both already resident.
    EXPECT_EQ(list->chunkOfSlot[0], 0);
    EXPECT_EQ(list->chunkOfSlot[1], 3);
    EXPECT_EQ(list->chunkOfSlot[2], -1);
}

TEST_F(TrackLoad, UnloadForgetsEverythingThatPointedIntoTheFiles) {
    load(build(ring(64)));
    BWorld_UnloadTrack();
    EXPECT_FALSE(BWorld_IsLoaded());
    EXPECT_EQ(BWorld_gSliceCount, 0);
    EXPECT_EQ(BWorld_gSlices, nullptr);
    EXPECT_EQ(Stream_Current(), nullptr);
    EXPECT_EQ(BWorld_Chunks(), nullptr);
    // Chunk 3 was valid before the unload; a late request must be turned down, not reach into the
    // released stream.
    EXPECT_EQ(BWorld_RequestChunk(3), -1);
    EXPECT_EQ(BWorld_gArtTables[0][0].texture, nullptr);
}

// --- art ---------------------------------------------------------------------------

// Records what the track world asks of the display.
struct DisplayLog {
    std::vector<std::pair<const ShapeHeader *, TextureRecord *>> loads;
    std::vector<int32_t> flags, progress, fog;
    const uint32_t *palette = nullptr;
    TextureRecord *sky = nullptr;
};
// The display hooks below capture nothing and find the log through this pointer, so it must point
// to a living log whenever a load runs.
DisplayLog *gLog;

void installLog(DisplayLog &log) {
    gLog = &log;
    // Stands in for the real texture loader. It stores the shape, so that copies can be traced to
    // their source, and numbers the corners 0 to 3, so that an orientation shows as a reordering.
    BWorld_gDisplay.loadTexture = [](ShapeHeader *shape, TextureRecord *record) {
        gLog->loads.push_back({shape, record});
        record->shape = shape;
        for (int i = 0; i < 4; ++i)
            record->corners[i] = i;
    };
    BWorld_gDisplay.setTrackTextureLoading = [](int32_t on) { gLog->flags.push_back(on); };
    BWorld_gDisplay.setTrackPalette = [](const uint32_t *p) { gLog->palette = p; };
    BWorld_gDisplay.setSkyTextures = [](TextureRecord *base) { gLog->sky = base; };
    BWorld_gDisplay.drawProgress = [](int32_t step) { gLog->progress.push_back(step); };
    BWorld_gDisplay.setupFog = [](int32_t kind) { gLog->fog.push_back(kind); };
}

writers::ShapeEntrySpec texture(const char *name, uint8_t index) {
    return {name, writers::shapeImage(0x7B, 4, 4, std::vector<uint32_t>(16, index)), {}};
}

// Table entries follow the order of the texture records. A plain texture points at the shape's own
// record, while a mirrored or turned one gets a new record for each frame, with 0 frames counting
// as one.
TEST_F(TrackLoad, ArtRecordsFollowTheShapesThenTheOrientedCopies) {
    Files files = build(ring(64));
    // Textures: plain art 1; art 0 mirrored (0x10) with 0 frames; art 2
    // mirrored and turned (0x10 | 0x04); art 1..2 animated (2 frames) and turned.
    files.col = writers::colFile(
        {writers::textureEntry({{1, 0, 0, 0, 0}, {0, 0, 0x10, 0, 0}, {2, 0, 0x14, 1, 0}, {1, 0x04, 0x02, 2, 8}}),
         writers::sliceEntry(files.slices)});
    std::vector<uint32_t> colours(256, 0xFF000000u);
    colours[7] = 0xFF123456u;
    const std::vector<writers::ShapeEntrySpec> art = {texture("tx00", 1),
                                                      texture("tx01", 2),
                                                      texture("tx02", 3),
                                                      {"!pal", writers::shapePalette(0x2A, colours), {}}};
    testsupport::writeFile(trackFile("0.qfs"), writers::writeShapeFile(art));
    DisplayLog log;
    installLog(log);
    load(files);

    ASSERT_EQ(log.loads.size(), 3u);  // the palette is no texture
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(log.loads[i].second, &BWorld_gArt.base[i]);
    // Track texture loading is switched on once before the shapes and off once after them, not
    // around each shape.
    EXPECT_EQ(log.flags, (std::vector<int32_t>{1, 0}));
    ASSERT_NE(log.palette, nullptr);
    EXPECT_EQ(log.palette[7] & 0xFFFFFF, 0x123456u);
    EXPECT_EQ(log.sky, BWorld_gArt.base);
    EXPECT_EQ(log.progress, (std::vector<int32_t>{5}));
    EXPECT_EQ(log.fog, (std::vector<int32_t>{1}));

    for (const ArtTableEntry *table : {BWorld_gArtTables[0], BWorld_gArtTables[1]}) {
        EXPECT_EQ(table[0].art, &BWorld_gArt.base[1]);
        // Oriented copies start behind the four shapes.
        EXPECT_EQ(table[1].art, &BWorld_gArt.base[4]);
        EXPECT_EQ(table[2].art, &BWorld_gArt.base[5]);
        EXPECT_EQ(table[3].art, &BWorld_gArt.base[6]);
    }
    auto corners = [](int i) {
        const int32_t *c = BWorld_gArt.base[i].corners;
        return std::vector<int32_t>(c, c + 4);
    };
    EXPECT_EQ(corners(4), (std::vector<int32_t>{1, 0, 3, 2}));  // mirrored
    EXPECT_EQ(corners(5), (std::vector<int32_t>{3, 2, 1, 0}));  // mirrored, then half a turn
    EXPECT_EQ(corners(6), (std::vector<int32_t>{3, 0, 1, 2}));  // frame 0 turned
    // Frame 1 of a texture starting at art 1 is art 2, the third shape loaded.
    EXPECT_EQ(BWorld_gArt.base[7].shape, log.loads[2].first);  // frame 1 turned
    // Four shape records, the palette's included, plus one copy for texture 1, one for texture 2
    // and two for the frames of texture 3 make 8.
    EXPECT_EQ(BWorld_gArt.nextFree, 8);
    EXPECT_EQ(BWorld_gArt.orientedStart, 4);
    EXPECT_EQ(BWorld_gArtTables[1][2].texture, BWorld_gArtTables[0][2].texture);
}

TEST_F(TrackLoad, MirroredRaceLoadsTheMirroredArtAndMissingArtLeavesNoTextures) {
    Files files = build(ring(64));
    testsupport::writeFile(trackFile("0m.qfs"), writers::writeShapeFile({texture("mirr", 1)}));
    DisplayLog log;
    installLog(log);
    // Must be set before the load, since it decides between the art files 0m.qfs and 0.qfs.
    GameSetup_gData.mirrored = 1;
    load(files);
    ASSERT_EQ(log.loads.size(), 1u);
    EXPECT_EQ(BWorld_gArtTables[0][0].art, &BWorld_gArt.base[0]);
    BWorld_UnloadTrack();

    GameSetup_gData.mirrored = 0;
    // Assigning in place keeps gLog pointing at this log, so the hooks need not be installed
    // again.
    log = DisplayLog{};
    load(files);
    EXPECT_TRUE(log.loads.empty());
    EXPECT_EQ(BWorld_gArtTables[0][0].art, nullptr);
    // Texture records come from the collection, so they are present even when there is no art to
    // link them to.
    EXPECT_NE(BWorld_gArtTables[0][0].texture, nullptr);
}

TEST(TrackNames, FollowTheInstallationTextAndTheTrackNumber) {
    // This test has no fixture, so it drops whatever heap an earlier test left and sets up its
    // own.
    releasememory();
    ASSERT_GT(initmemory(256, 4 << 20), 0);
    GameSetup_gData = GameSetupData{};
    GameSetup_gData.track = 7;
    const std::string text = "00=english\r\n01=local\r\n02=-\r\n03=-\r\n04=-\r\n05=-\r\n06=-\r\n"
                             "07=.\\t\\\r\n08=.\\tmp\\\r\n09=.\\p\\\r\n";
    InstallText_Parse(text.data(), int32_t(text.size()));
    // The names are built here from the installation text and the track number, so both must be
    // set first. No art file needs to exist for that.
    BWorld_LoadArtFile();
    EXPECT_STREQ(BWorld_TrackFileName(".col"), ".\\t\\Tr07.col");
    EXPECT_STREQ(BWorld_AnimBaseName(), ".\\p\\Tr07");
    EXPECT_STREQ(BWorld_StreamCopyName(), ".\\tmp\\main.trk");
    InstallText_Free();
}

// The turns add to each corner value modulo 4; they do not shift positions. Orientation 2 adds 3,
// so {1, 0, 3, 2} becomes {0, 3, 2, 1}, where shifting would give {2, 1, 0, 3}. The already
// swapped record is there to tell the two apart, as both give the same result on a fresh one.
TEST(TextureRecords, CopyOrientedReordersTheCorners) {
    TextureRecord fresh{nullptr, {0, 1, 2, 3}, nullptr, 0}, swapped{nullptr, {1, 0, 3, 2}, nullptr, 1};
    struct Case {
        const TextureRecord *from;
        int32_t orientation;
        std::vector<int32_t> corners;
    } cases[] = {
        {&fresh, 0, {1, 0, 3, 2}}, {&fresh, 1, {3, 2, 1, 0}}, {&fresh, 2, {3, 0, 1, 2}},   {&fresh, 3, {2, 3, 0, 1}},
        {&fresh, 4, {1, 2, 3, 0}}, {&fresh, 5, {0, 1, 2, 3}}, {&swapped, 2, {0, 3, 2, 1}}, {&swapped, 4, {2, 1, 0, 3}},
    };
    for (const Case &c : cases) {
        TextureRecord out{};
        Texture_CopyOriented(c.from, c.orientation, &out);
        EXPECT_EQ(std::vector<int32_t>(out.corners, out.corners + 4), c.corners) << c.orientation;
        EXPECT_EQ(out.keyed, c.from->keyed);
    }
}

}  // namespace
