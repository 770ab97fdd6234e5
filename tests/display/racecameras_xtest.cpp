// The demo race drawn through the real rasteriser into a window (Xvfb,
// Mesa's software OpenGL), from each camera mode in turn: game main's race
// path on the data builder's data set with a full field on the grid, a
// screenshot of every mode left in the tests' output folder, and each
// checked for a picture of the race rather than an empty or frozen screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/core.h"
#include "display/display.h"
#include "frontend/frontend.h"
#include "platform/platform.h"
#include "race/race.h"
#include "tools/testsupport/devicewindow.h"
#include "tools/testsupport/testsupport.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 640, kHeight = 480;
constexpr int32_t kFirstShotTick = 560;
constexpr int32_t kTicksPerShot = 24;
constexpr int32_t kShotDelay = 16;  // ticks after the mode change

// The modes shown, in order.
constexpr int32_t kModes[] = {kCameraModeNearChase, kCameraModeFarChase,  kCameraModeBumper,
                              kCameraModeCockpit,   kCameraModeOrbit,     kCameraModePost,
                              kCameraModeRail,      kCameraModeSideChase, kCameraModeOverhead};
constexpr int32_t kShots = int32_t(std::size(kModes));

testsupport::DeviceWindow *gWindow;
std::map<int32_t, std::vector<uint8_t>> gShots;  // by mode
std::map<int32_t, int32_t> gEffective;
int32_t gShot;

void advance() {
    for (int32_t i = 0; i < 4; ++i)
        Sim_ClockTick();
}

void sampleInput() {
    Input_Sample();
    Input_PutTick();
}

// The frame drawn last waits in the back buffer until the next pass
// presents it.
void afterTick() {
    if (Sim_gQuit || Sim_gTick < kFirstShotTick)
        return;
    const int32_t t = Sim_gTick - kFirstShotTick, shot = t / kTicksPerShot;
    if (shot >= kShots) {
        Sim_gQuit = 1;
        Sim_gRestart = 0;
        return;
    }
    const int32_t mode = kModes[shot];
    if (t % kTicksPerShot == 0) {
        Camera_SetMode(0, mode);
        if (mode == kCameraModeRail)
            Camera_PlaceTrackside(0);
    } else if (t % kTicksPerShot == kShotDelay) {
        gShots[mode] = gWindow->pixels(0, 0, kWidth, kHeight);
        gEffective[mode] = Camera_GetEffectiveMode(0);
        gShot = shot;
    }
}

const SimClockSource kClock = {advance, sampleInput, afterTick, nullptr};

void writePpm(const fs::path &path, const std::vector<uint8_t> &rgb) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
    out.write(reinterpret_cast<const char *>(rgb.data()), std::streamsize(rgb.size()));
}

// Distinct colours among the pixels, counted in 4-bit steps.
int32_t colours(const std::vector<uint8_t> &rgb) {
    std::vector<bool> seen(4096, false);
    int32_t n = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        const int key = (rgb[i] >> 4) << 8 | (rgb[i + 1] >> 4) << 4 | rgb[i + 2] >> 4;
        if (!seen[size_t(key)]) {
            seen[size_t(key)] = true;
            ++n;
        }
    }
    return n;
}

int64_t difference(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
    int64_t d = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        d += std::abs(int(a[i]) - int(b[i]));
    return d;
}

class RaceCameras : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window.isOpen());
        ASSERT_TRUE(testsupport::copyDemoData(TARVEX_DATABUILD, data.path()));
        for (const char *sub : {"config", "save", "stats/prh", "tmptrk"})
            fs::create_directories(fs::path(user.path()) / sub);
        userFolder = user.path() + "/";
        Platform_gUserFolder = userFolder.data();
    }
    void TearDown() override {
        Sim_gClockSource = nullptr;
        Platform_gUserFolder = nullptr;
        RaceView_gBuilders = kRaceViewNoBuilders;
        gWindow = nullptr;
    }
    testsupport::DeviceWindow window;
    testsupport::TempDir data, user;
    std::string userFolder;
};

TEST_F(RaceCameras, EveryCameraModeShowsTheDemoRace) {
    testsupport::ScopedCwd cwd(data.path());
    testsupport::ScopedEnv audio("SDL_AUDIODRIVER", "dummy");
    releasememory();
    ASSERT_GT(initmemory(1000, 10485760), 0);
    ASSERT_TRUE(InstallText_Load());
    Front_DefaultSettings();
    Front_gSettings.opponentField = 2;  // a full field on the grid
    gWindow = &window;
    gShots.clear();
    gShot = -1;
    RaceView_gBuilders = kRaceViewGameBuilders;
    Proj_BuildRecipTable();  // as game main does at start-up
    Trvx_ConnectRaceView();
    RaceView_InstallOps();
    Sim_gClockSource = &kClock;
    ASSERT_TRUE(Trvx_PlayRace()) << GameSetup_LastRefusal();
    ASSERT_EQ(gShot, kShots - 1);

    const std::string folder = testsupport::testOutputFolder("race-cameras");
    for (int32_t mode : kModes) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        const std::vector<uint8_t> &shot = gShots[mode];
        ASSERT_EQ(shot.size(), size_t(kWidth * kHeight * 3));
        writePpm(fs::path(folder) / ("mode" + std::to_string(mode) + ".ppm"), shot);
        EXPECT_EQ(gEffective[mode], mode);
        // Road, grass, sky and cars: many colours on the screen.
        EXPECT_GT(colours(shot), 40);
    }
    // Each mode's picture differs from the one before it.
    for (int32_t i = 1; i < kShots; ++i)
        EXPECT_GT(difference(gShots[kModes[i]], gShots[kModes[i - 1]]), int64_t(kWidth) * kHeight / 4)
            << kModes[i - 1] << " to " << kModes[i];
}

}  // namespace
