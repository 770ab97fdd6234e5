// The demo race drawn through the real rasteriser into a window (Xvfb,
// Mesa's software OpenGL): game main's race path on the data builder's data
// set with a full field on the grid. From each camera mode in turn, and as a
// player sees the race from the opening flight to the finish (the grid with
// its mirror, a bend, the finish path, split screen); every picture is left
// in the tests' output folder and checked for a picture of the race rather
// than an empty or frozen screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "audio/audio.h"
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
int32_t gMirrorOn;  // what the HUD state's mirror switch says

// Four input frames a pass: a frame is drawn every eight ticks, so the
// race passes quickly and every shot still shows its mode's own frame.
void advance() {
    for (int32_t i = 0; i < 16; ++i)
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

void writePpm(const fs::path &path, const std::vector<uint8_t> &rgb, int width = kWidth, int height = kHeight) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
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
        Audio_CloseMusicStream();
        Sim_gClockSource = nullptr;
        Platform_gUserFolder = nullptr;
        RaceView_gBuilders = kRaceViewNoBuilders;
        gWindow = nullptr;
    }
    testsupport::DeviceWindow window;
    testsupport::TempDir data, user;
    std::string userFolder;

    // Game main's race path with the clock given, in one player's game (mode
    // 0) or split screen (1), a full field on the grid.
    void playRace(const SimClockSource &clock, uint8_t gameMode) {
        testsupport::ScopedCwd cwd(data.path());
        testsupport::ScopedEnv audio("SDL_AUDIODRIVER", "dummy");
        // The music stream the last race reopened lives in the arena and owns
        // a reader thread: closed before the arena goes.
        Audio_CloseMusicStream();
        releasememory();
        Trvx_gPassStats = nullptr;  // the results block went with the arena
        ASSERT_GT(initmemory(1000, 10485760), 0);
        ASSERT_TRUE(InstallText_Load());
        Front_DefaultSettings();
        Front_gSettings.gameMode = gameMode;
        Front_gSettings.opponentField = 2;
        gWindow = &window;
        RaceView_gBuilders = kRaceViewGameBuilders;
        RaceView_gBuilders.mirrorOn = [] { return gMirrorOn; };
        gMirrorOn = 1;
        Proj_BuildRecipTable();  // as game main does at start-up
        Trvx_ConnectRaceView();
        RaceView_InstallOps();
        Sim_gClockSource = &clock;
        ASSERT_TRUE(Trvx_PlayRace()) << GameSetup_LastRefusal();
    }
};

TEST_F(RaceCameras, EveryCameraModeShowsTheDemoRace) {
    gShots.clear();
    gShot = -1;
    playRace(kClock, 0);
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

// --- the race as a player sees it -----------------------------------------------

constexpr int32_t kOpeningShotTick = 96;
constexpr int32_t kSettleTicks = 48;  // the player's camera eased in behind the car
constexpr int32_t kFrameTicks = 12;  // a changed frame drawn and in the back buffer
constexpr int32_t kGiveUpTick = 2400;
// The rear-view mirror's inset in the top right of the screen.
constexpr int kMirrorX = 486, kMirrorY = 40, kMirrorWidth = 150, kMirrorHeight = 70;

// What the series waits for next.
enum class Stage { Opening, PlayerCamera, Grid, NoMirror, Bend, Finish, Done };
struct SeriesShot {
    std::vector<uint8_t> rgb;
    int32_t mode = -1;  // the effective camera mode of view 0
    Fix16 away = -1;  // from view 0's eye to its car
};
Stage gStage;
int32_t gStageTick;
std::map<std::string, SeriesShot> gSeries;
struct ViewRect {
    int32_t x, y, width, height;
};
ViewRect gSplitViews[2];  // the players' views in split screen

void quitRace() {
    Sim_gQuit = 1;
    Sim_gRestart = 0;
}

void take(const std::string &name) {
    const CameraView &c = Camera_gViews[0];
    const Fix16 away = c.targetCar ? Fix_ApproxDistance3D(c.position, c.targetCar->position) : -1;
    gSeries[name] = {gWindow->pixels(0, 0, kWidth, kHeight), Camera_GetEffectiveMode(0), away};
}

void nextStage(Stage stage) {
    gStage = stage;
    gStageTick = Sim_gTick;
}

bool openingOver() {
    const int32_t views = Camera_gViews[0].lastView + 1;
    for (int32_t v = 0; v < views; ++v)
        if (Camera_GetMode(v) == kCameraModeOpening)
            return false;
    return true;
}

// The slice where the track turns most within a dozen slices ahead: the
// player's car is placed a little before it.
int32_t bendEntry() {
    const int32_t n = BWorld_gSliceCount;
    int32_t best = 0;
    Fix16 straightest = kFixOne;
    for (int32_t s = 0; s < n; ++s) {
        Vec3 a = Newton_SliceForward(s), b = Newton_SliceForward((s + 12) % n);
        a.y = b.y = 0;
        Fix_Normalize(a);
        Fix_Normalize(b);
        const Fix16 d = fixmul(a.x, b.x) + fixmul(a.z, b.z);
        if (d < straightest) {
            straightest = d;
            best = s;
        }
    }
    return best;
}

carObj *playerOne() { return Cars_gPlayerCars.count > 0 ? Cars_gPlayerCars.cars[0] : nullptr; }

void afterSeriesTick() {
    if (Sim_gQuit)
        return;
    const int32_t since = Sim_gTick - gStageTick;
    if (Sim_gTick > kGiveUpTick)
        return quitRace();
    switch (gStage) {
    case Stage::Opening:
        if (Sim_gTick >= kOpeningShotTick) {
            take("1-opening");
            nextStage(Stage::PlayerCamera);
        }
        return;
    case Stage::PlayerCamera:
        if (openingOver())
            nextStage(Stage::Grid);
        return;
    case Stage::Grid:
        if (since >= kSettleTicks) {
            take("2-grid");
            gMirrorOn = 0;
            nextStage(Stage::NoMirror);
        }
        return;
    case Stage::NoMirror:
        if (since >= kFrameTicks) {
            take("2-grid-without-mirror");
            gMirrorOn = 1;
            if (carObj *car = playerOne())
                Newton_PlaceOnTrack(car, 0, bendEntry(), {0, 0, 0});
            nextStage(Stage::Bend);
        }
        return;
    case Stage::Bend:
        if (since >= kSettleTicks) {
            take("3-bend");
            // The player's car crosses the line: the finish path takes over.
            if (carObj *car = playerOne())
                car->finishState = 2;
            nextStage(Stage::Finish);
        }
        return;
    case Stage::Finish:
        if (since >= 2 * kSettleTicks) {
            take("4-finish");
            nextStage(Stage::Done);
            quitRace();
        }
        return;
    case Stage::Done: return;
    }
}

// Split screen: both views once the opening flights are over.
void afterSplitTick() {
    if (Sim_gQuit)
        return;
    if (Sim_gTick > kGiveUpTick)
        return quitRace();
    if (gStage == Stage::Opening && openingOver())
        nextStage(Stage::Grid);
    else if (gStage == Stage::Grid && Sim_gTick - gStageTick >= kSettleTicks) {
        take("5-split-screen");
        for (int32_t p = 0; p < 2; ++p) {
            ViewRect &r = gSplitViews[p];
            Render_GetPlayerViewRect(p, &r.x, &r.y, &r.width, &r.height);
        }
        nextStage(Stage::Done);
        quitRace();
    }
}

const SimClockSource kSeriesClock = {advance, sampleInput, afterSeriesTick, nullptr};
const SimClockSource kSplitClock = {advance, sampleInput, afterSplitTick, nullptr};

std::vector<uint8_t> crop(const std::vector<uint8_t> &rgb, int x, int y, int width, int height) {
    std::vector<uint8_t> out;
    out.reserve(size_t(width * height * 3));
    for (int row = y; row < y + height; ++row) {
        const auto from = rgb.begin() + (row * kWidth + x) * 3;
        out.insert(out.end(), from, from + width * 3);
    }
    return out;
}

// Mean difference per colour byte inside and outside a rectangle.
std::pair<double, double> differenceInAndOut(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b, int x, int y,
                                             int width, int height) {
    int64_t in = 0, out = 0, inCount = 0, outCount = 0;
    for (int row = 0; row < kHeight; ++row)
        for (int col = 0; col < kWidth; ++col)
            for (int c = 0; c < 3; ++c) {
                const size_t i = size_t((row * kWidth + col) * 3 + c);
                const int d = std::abs(int(a[i]) - int(b[i]));
                if (col >= x && col < x + width && row >= y && row < y + height) {
                    in += d;
                    ++inCount;
                } else {
                    out += d;
                    ++outCount;
                }
            }
    return {double(in) / double(inCount), double(out) / double(outCount)};
}

TEST_F(RaceCameras, TheDemoRaceIsSeenFromTheOpeningFlightToTheFinishAndInSplitScreen) {
    gSeries.clear();
    nextStage(Stage::Opening);
    gStageTick = 0;
    playRace(kSeriesClock, 0);
    ASSERT_EQ(gStage, Stage::Done) << "the series stopped at tick " << Sim_gTick;
    nextStage(Stage::Opening);
    gStageTick = 0;
    playRace(kSplitClock, 1);
    ASSERT_EQ(gStage, Stage::Done) << "split screen stopped at tick " << Sim_gTick;

    const std::string folder = testsupport::testOutputFolder("race-seen");
    for (const auto &[name, shot] : gSeries) {
        SCOPED_TRACE(name);
        ASSERT_EQ(shot.rgb.size(), size_t(kWidth * kHeight * 3));
        writePpm(fs::path(folder) / (name + ".ppm"), shot.rgb);
        EXPECT_GT(colours(shot.rgb), 40);
    }
    EXPECT_EQ(gSeries["1-opening"].mode, kCameraModeOpening);
    EXPECT_GE(gSeries["2-grid"].mode, kCameraModeCockpit);
    EXPECT_LE(gSeries["2-grid"].mode, kCameraModeNearChase);
    EXPECT_EQ(gSeries["4-finish"].mode, kCameraModeFinish);
    // The opening flight ends at the car and the finish path circles it.
    EXPECT_LT(gSeries["2-grid"].away, 8 * kFixOne);
    EXPECT_LT(gSeries["4-finish"].away, 25 * kFixOne);

    // The mirror is drawn in its inset and nowhere else: switched off, the
    // picture changes there only.
    const std::vector<uint8_t> &grid = gSeries["2-grid"].rgb, &bare = gSeries["2-grid-without-mirror"].rgb;
    writePpm(fs::path(folder) / "2-mirror.ppm", crop(grid, kMirrorX, kMirrorY, kMirrorWidth, kMirrorHeight),
             kMirrorWidth, kMirrorHeight);
    const auto [inside, outside] = differenceInAndOut(grid, bare, kMirrorX, kMirrorY, kMirrorWidth, kMirrorHeight);
    EXPECT_GT(inside, 10.0);
    EXPECT_LT(outside, inside / 10);
    EXPECT_GT(colours(crop(grid, kMirrorX, kMirrorY, kMirrorWidth, kMirrorHeight)), 8);

    // The bend, the finish flight and the grid are different pictures.
    const int64_t aQuarter = int64_t(kWidth) * kHeight / 4;
    EXPECT_GT(difference(gSeries["3-bend"].rgb, grid), aQuarter);
    EXPECT_GT(difference(gSeries["4-finish"].rgb, gSeries["3-bend"].rgb), aQuarter);

    // Split screen: each player's view shows the race from that player's car.
    const std::vector<uint8_t> &split = gSeries["5-split-screen"].rgb;
    std::vector<uint8_t> halves[2];
    for (int32_t p = 0; p < 2; ++p) {
        const ViewRect &r = gSplitViews[p];
        SCOPED_TRACE("player " + std::to_string(p));
        ASSERT_GT(r.width, 0);
        ASSERT_GT(r.height, 0);
        ASSERT_LE(r.x + r.width, kWidth);
        ASSERT_LE(r.y + r.height, kHeight);
        halves[p] = crop(split, r.x, r.y, r.width, r.height);
        EXPECT_GT(colours(halves[p]), 30);
    }
    EXPECT_GT(difference(halves[0], halves[1]), int64_t(kWidth) * kHeight / 16);
}

}  // namespace
