// A HUD frame of the demo race drawn through the real rasteriser (Xvfb,
// Mesa's software OpenGL), one player and split screen, against small
// reference pictures. The cars are the test's: a frame of a race as it
// would stand, with a fixed speed, gear, lap, position and time.
//
// TARVEX_UPDATE_REFERENCES=1 writes the pictures instead of comparing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/core.h"
#include "display/display.h"
#include "frontend/frontend.h"
#include "hudfixture.h"
#include "race/race.h"
#include "tools/testsupport/devicewindow.h"
#include "tools/testsupport/testsupport.h"
#include "tools/writers/demotracks.h"
#include "tools/writers/fontwriter.h"
#include "tools/writers/hudwriter.h"
#include "tools/writers/installwin.h"

namespace {

using hudfixture::race;

constexpr int kWidth = 640, kHeight = 480, kScale = 4;
constexpr int kSmallWidth = kWidth / kScale, kSmallHeight = kHeight / kScale;
// Per channel of a reduced pixel; a few pixels may differ more (edges).
constexpr int kTolerance = 24;
// Counts channel values, not pixels: 160 x 120 x 3 = 57600 values, so at most 57 of them may be
// off by more than kTolerance.
constexpr double kOutliersAllowed = 0.001;

// Filled by the first test that needs it and kept for the later ones. BWorld_gSlices points
// straight into it during a test, so it must not be resized then.
std::vector<TrackSlice> gSlices;
// The demo track's slice ring, from its collection file.
void loadDemoSlices() {
    // The entries are read through pointers into this local, so the slices have to be copied out
    // before the function returns.
    const writers::TrackFiles files = writers::buildTrack(writers::lakesideParkTrack());
    const uint8_t *data = files.col.data() + kColHeaderSize;
    const int32_t entries = loadles32(files.col.data() + 12);
    for (int32_t i = 0; i < entries; ++i) {
        const uint8_t *entry = Col_Entry(data, i);
        // The collection holds entries of several kinds; the others are passed over by their kind
        // field at byte 4.
        if (loadle16(entry + 4) != kColSlices)
            continue;
        // The count sits at byte 6 of the entry and the slices follow from byte 8. The vector must
        // have its size before the raw copy below.
        gSlices.resize(loadle16(entry + 6));
        std::memcpy(gSlices.data(), entry + 8, gSlices.size() * sizeof(TrackSlice));
    }
}

HudCarFields racer(const char *name, int32_t position, int32_t slice, int32_t colour, int32_t kind) {
    HudCarFields c = hudfixture::car(name, position, colour, kind);
    // The index wraps round the ring, so a slice number past the end still finds a place, while
    // the car keeps the number as given. The ring must not be empty, or the remainder divides by
    // zero.
    const TrackSlice &s = gSlices[size_t(slice) % gSlices.size()];
    c.x = s.x;
    c.z = s.z;
    c.slice = slice;
    return c;
}

// Six cars half-way round the second of three laps; the watched car third,
// at 170 km/h in fifth gear.
void placeCars() {
    // The race is one object shared by all tests; without this reset the cars of an earlier test
    // would stay in front of the six added here.
    race = hudfixture::FakeRace{};
    race.watched[0] = 0;
    race.watched[1] = 1;
    race.countdownStep = 2;
    std::vector<HudCarFields> &cars = race.cars;
    const char *names[6] = {"Player", "Second", "Ana", "Bruno", "Chiara", "Dag"};
    const int32_t slices[6] = {300, 420, 330, 360, 250, 210};
    // Handed to the HUD as they stand; nothing sorts the cars by slice. The fake race finds the
    // car ahead by looking for position - 1, so the player's 3 leads to Ana's 2.
    const int32_t positions[6] = {3, 6, 2, 1, 4, 5};
    for (int i = 0; i < 6; ++i)
        cars.push_back(racer(names[i], positions[i], slices[i], 7 * i + 3, i < 2 ? kHudKindPlayer : 0));
    for (HudCarFields &c : cars) {
        c.lapsDone = 1;
        c.lapStartTick = 4200;
        c.lastLapTime = 6100;
    }
    // These references hold only because no car is added after this point; a further push_back
    // could move the vector's storage.
    HudCarFields &me = cars[0];
    me.rpm = 5800;
    me.gear = 6;  // fifth
    // Metres per second in fixed point: 47.25 x 3.6 = 170.1 km/h.
    me.speed = 47 * kFixOne + kFixOne / 4;  // 170 km/h
    HudCarFields &second = cars[1];
    second.rpm = 2600;
    second.gear = 3;
    second.speed = 21 * kFixOne;
}

// Reduces a frame by averaging 4 x 4 blocks.
std::vector<uint8_t> reduced(const std::vector<uint8_t> &rgb) {
    std::vector<uint8_t> out(size_t(kSmallWidth) * kSmallHeight * 3);
    for (int y = 0; y < kSmallHeight; ++y)
        for (int x = 0; x < kSmallWidth; ++x)
            for (int k = 0; k < 3; ++k) {
                // Sixteen samples add up to 4080 at most, and the division drops the fraction:
                // eight at 255 and eight at 0 give 2040 / 16 = 127.
                int sum = 0;
                for (int j = 0; j < kScale; ++j)
                    for (int i = 0; i < kScale; ++i)
                        sum += rgb[(size_t(y * kScale + j) * kWidth + size_t(x * kScale + i)) * 3 + k];
                out[(size_t(y) * kSmallWidth + x) * 3 + k] = uint8_t(sum / (kScale * kScale));
            }
    return out;
}

// Built from this source file's own path, so the pictures are read from and written to the source
// tree, whatever the working directory.
std::string referencePath(const char *name) {
    return (std::filesystem::path(__FILE__).parent_path() / "data" / name).string();
}

// Shared by writing and reading, so a picture of another size or header layout is refused.
std::string ppmHeader() {
    return "P6\n" + std::to_string(kSmallWidth) + " " + std::to_string(kSmallHeight) + "\n255\n";
}

// A missing file reads as no bytes and fails the size test. On failure rgb is left as it was.
bool readReference(const std::string &path, std::vector<uint8_t> &rgb) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string header = ppmHeader();
    if (bytes.size() != header.size() + size_t(kSmallWidth) * kSmallHeight * 3 ||
        bytes.compare(0, header.size(), header))
        return false;
    rgb.assign(bytes.begin() + std::ptrdiff_t(header.size()), bytes.end());
    return true;
}

class HudFrame : public ::testing::Test {
protected:
    void SetUp() override {
        // The window is a member, so it was opened before SetUp runs. A failed assertion here
        // skips the test body, but TearDown still runs.
        ASSERT_TRUE(window.isOpen());
        releasememory();
        ASSERT_GT(initmemory(256, 8 << 20), 0);
        std::memset(&GameSetup_gData, 0, sizeof GameSetup_gData);
        GameSetup_gData.laps = 3;
        GameSetup_gData.units = 1;
        GameSetup_gData.bestLap = 6020;
        Sim_gPaused = 0;
        ASSERT_TRUE(writers::writeDemoHud(dir.path()));
        std::vector<std::string> lines = writers::demoInstallLines();
        lines[kInstallHudFolder] = dir.path() + "/gamedata/art/";
        lines[kInstallSettingsFolder] = dir.path() + "/";
        const std::string text = writers::installWinText(lines);
        InstallText_Parse(text.data(), int32_t(text.size()));
        if (gSlices.empty())
            loadDemoSlices();
        ASSERT_FALSE(gSlices.empty());
        // Borrowed, not owned; TearDown clears the pointer again.
        BWorld_gSlices = gSlices.data();
        BWorld_gSliceCount = int32_t(gSlices.size());
        placeCars();
        Hud_gRace = hudfixture::fakeSource();
        // Starts from the game's own builders and replaces one, so that every view counts as a
        // player's.
        RaceView_gBuilders = kRaceViewGameBuilders;
        RaceView_gBuilders.isPlayerView = [](int32_t) { return int32_t{1}; };
        Proj_BuildRecipTable();
        RaceView_InstallOps();
    }
    void TearDown() override {
        // Closed first, while the fake race and the changed builders are still in place.
        RaceView_Close();
        Hud_gRace = kHudRaceGame;
        RaceView_gBuilders = kRaceViewGameBuilders;
        BWorld_gSlices = nullptr;
        BWorld_gSliceCount = 0;
        InstallText_Free();
        hw3dtexfreeall();
        std::memset(&GameSetup_gData, 0, sizeof GameSetup_gData);
        Sim_gTick = 0;
    }
    // The race load's HUD steps, with the demo race art held meanwhile.
    void loadRace(int32_t commMode) {
        GameSetup_gData.commMode = commMode;
        std::vector<writers::ShapeEntrySpec> entries;
        std::string error;
        ASSERT_TRUE(writers::hudRaceArtEntries(writers::kDejaVuFolder, entries, error)) << error;
        const writers::Bytes art = writers::writeShapeFile(entries);
        // Copied into a block from the game's allocator, because the block is given back with
        // freemem below.
        void *block = allocmem("fxtext.fsh", int32_t(art.size()), 0);
        std::memcpy(block, art.data(), art.size());
        Texture_gRaceArt = static_cast<const ShapeFile *>(block);
        RaceView_Open();
        Render_SetupFrame();
        Texture_AllocSwapPages();
        Hud_OpenArchive();
        DashHud_LoadConfig();
        // Cleared before the block is freed, so the global never points at released memory.
        Texture_gRaceArt = nullptr;
        freemem(block);
        Hud_CloseArchive();
        Hud_InitMap();
        // Set last, so that no loading step above can change it afterwards.
        DashHud_gState.mapOn[0] = DashHud_gState.mapOn[1] = 1;
    }
    // One frame: a backdrop standing for the world, then the HUD views.
    std::vector<uint8_t> drawFrame(int32_t tick) {
        Sim_gTick = tick;
        hw3dclipwindow(0, 0, kWidth, kHeight);
        // The colour for the clear that follows, alpha in the top byte; OnePlayer looks for the
        // other three bytes, 5A 7A 4A, in the frame.
        hw3dsetstate(4, 0xFF5A7A4A);
        hw3dclear();
        Render_ApplyScreenShift();
        const bool split = Render_SplitScreen();
        RaceView_DrawView(kViewMain, 0, 0, 0, 0);
        if (split)
            RaceView_DrawView(kViewMain, 1, 0, 0, 0);
        // Asked for once even in split screen, unlike the main and map views.
        RaceView_DrawView(kViewDashboard, 0, 0, 0, 0);
        RaceView_DrawView(kViewMap, 0, 0, 0, 0);
        if (split)
            RaceView_DrawView(kViewMap, 1, 0, 0, 0);
        return window.pixels(0, 0, kWidth, kHeight);
    }
    void compare(const std::vector<uint8_t> &frame, const char *name) {
        const std::vector<uint8_t> small = reduced(frame);
        const std::string path = referencePath(name);
        // Any value starting with 1 switches to writing. The test then reports as skipped, not
        // passed, since nothing was compared.
        const char *update = std::getenv("TARVEX_UPDATE_REFERENCES");
        if (update && *update == '1') {
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            std::ofstream out(path, std::ios::binary);
            const std::string header = ppmHeader();
            out.write(header.data(), std::streamsize(header.size()));
            out.write(reinterpret_cast<const char *>(small.data()), std::streamsize(small.size()));
            GTEST_SKIP() << "wrote " << path;
        }
        std::vector<uint8_t> reference;
        ASSERT_TRUE(readReference(path, reference)) << path << " is missing: run with TARVEX_UPDATE_REFERENCES=1";
        // Each comparison adds 0 or 1: a difference of 24 is still accepted, 25 counts.
        size_t outliers = 0;
        for (size_t i = 0; i < small.size(); ++i)
            outliers += std::abs(int(small[i]) - int(reference[i])) > kTolerance;
        EXPECT_LE(double(outliers), kOutliersAllowed * double(small.size())) << name;
    }
    testsupport::DeviceWindow window;
    testsupport::TempDir dir;
};

TEST_F(HudFrame, OnePlayer) {
    loadRace(kCommSingle);
    // 3200 ticks after the cars' lap start at 4200.
    const std::vector<uint8_t> frame = drawFrame(7400);
    // The backdrop shows between the panels.
    auto at = [&](int x, int y) {
        const size_t i = (size_t(y) * kWidth + x) * 3;
        return std::array<int, 3>{frame[i], frame[i + 1], frame[i + 2]};
    };
    // Checked on the full-size frame and without tolerance, unlike the reduced picture compared
    // next.
    EXPECT_EQ(at(320, 240), (std::array<int, 3>{0x5A, 0x7A, 0x4A}));
    compare(frame, "hudframe_single.ppm");
}

TEST_F(HudFrame, SplitScreenDuringTheStartLights) {
    loadRace(kCommSplitScreen);
    // The cars and the countdown step are the same as in OnePlayer; only the mode and the tick
    // differ.
    compare(drawFrame(460), "hudframe_split.ppm");
}

}  // namespace
