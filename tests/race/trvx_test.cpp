#include "core/core.h"
#include "race/race.h"
#include "tools/testsupport/demorace.h"
#include "tools/testsupport/testsupport.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(DenySuspend, RefusesSuspendAndStandbyQueriesAndClaimsEveryEvent) {
    struct Case {
        uint32_t event;
        int32_t handled;
    } cases[] = {{0, 0x424D5144}, {1, 0x424D5144}, {2, 1}, {4, 1}, {18, 1}, {0xFFFFFFFFu, 1}};
    for (const Case &c : cases) {
        int32_t result = 0;
        EXPECT_EQ(Platform_DenySuspend(nullptr, nullptr, 0x218, c.event, 0, &result), c.handled) << c.event;
        EXPECT_EQ(result, 0);
    }
}

}  // namespace

namespace {

std::string floatBytes(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return {static_cast<char>(bits), static_cast<char>(bits >> 8), static_cast<char>(bits >> 16),
            static_cast<char>(bits >> 24)};
}

TEST(GammaFile, AcceptsOnly1To2Point3FromAFourByteFile) {
    testsupport::TempDir dir;
    const std::string path = dir.file("platcfg.dat");
    struct Case {
        std::string bytes;
        float expected;
    } cases[] = {
        {floatBytes(1.0f), 1.0f},
        {floatBytes(2.3f), 2.3f},
        {floatBytes(1.8f) + "xx", 1.8f},  // only the first four bytes count
        {floatBytes(0.99f), 1.5f},
        {floatBytes(2.31f), 1.5f},
        {floatBytes(-1.2f), 1.5f},
        {std::string("\x00\x00\xc0\x7f", 4), 1.5f},  // not a number
        {floatBytes(1.8f).substr(0, 2), 1.5f},
    };
    for (const Case &c : cases) {
        testsupport::writeFile(path, c.bytes);
        float gamma = 1.5f;
        Platform_LoadGammaFile(path.c_str(), &gamma);
        EXPECT_EQ(gamma, c.expected) << testing::PrintToString(c.bytes);
    }
    float gamma = 1.5f;
    Platform_LoadGammaFile(dir.file("missing.dat").c_str(), &gamma);
    EXPECT_EQ(gamma, 1.5f);
}

TEST(GammaFile, SavesExactlyTheFourBytesOfTheValue) {
    testsupport::TempDir dir;
    const std::string path = dir.file("platcfg.dat");
    testsupport::writeFile(path, "longer old content");
    ASSERT_TRUE(Platform_SaveGammaFile(path.c_str(), 2.1f));
    EXPECT_EQ(testsupport::readFile(path), floatBytes(2.1f));
    EXPECT_FALSE(Platform_SaveGammaFile(dir.file("no/such/folder/platcfg.dat").c_str(), 2.1f));
}

// --- race after race in one process, as game main runs them -------------------

constexpr int32_t kHashEvery = 40;
constexpr int32_t kRaceTicks = 200;

// The state hash every few ticks of the race being played.
std::vector<std::pair<int32_t, uint64_t>> gHashes;
bool gReplaying;

void hashAndEnd() {
    if (Sim_gTick % kHashEvery == 0)
        gHashes.emplace_back(Sim_gTick, SimHash_State());
    if (Sim_gQuit)
        return;
    const bool replayOver = gReplaying && (Replay_gState == kReplayDataEnded || Sim_gTick >= Replay_gWork.endTick);
    if (replayOver || Sim_gTick >= kRaceTicks)
        testsupport::quitRace();
}
const SimClockSource kHashClock = {testsupport::advanceRaceClock, testsupport::sampleRaceInput, hashAndEnd, nullptr};

using Hashes = std::vector<std::pair<int32_t, uint64_t>>;

Hashes race(testsupport::DemoRace &demo, bool first, uint8_t gameMode = 0) {
    gHashes.clear();
    gReplaying = false;
    const bool played = first ? demo.play(kHashClock, gameMode) : demo.playNext(kHashClock, gameMode);
    EXPECT_TRUE(played) << demo.refusal();
    return gHashes;
}

Hashes replay(testsupport::DemoRace &demo) {
    gHashes.clear();
    gReplaying = true;
    EXPECT_TRUE(demo.replayLast(kHashClock)) << demo.refusal() << " " << Replay_LastRefusal();
    gReplaying = false;
    return gHashes;
}

// A race leaves nothing behind that the next one trips over or inherits:
// the same set-up in the same memory races exactly as the first did, also
// after a split-screen race in between.
TEST(RaceAfterRace, TheSameRaceAgainInTheSameProcessHashesAlike) {
    testsupport::DemoRace demo{TARVEX_DATABUILD};
    ASSERT_TRUE(demo.ready());
    const Hashes first = race(demo, true);
    ASSERT_EQ(first.size(), size_t(kRaceTicks / kHashEvery));
    EXPECT_EQ(race(demo, false), first);
    const Hashes split = race(demo, false, 1);
    ASSERT_FALSE(split.empty());
    EXPECT_NE(split, first);
    EXPECT_EQ(race(demo, false), first);
}

// Tools and tests start the memory manager afresh for a demo race: the
// screens of the memory before (the front end's row tables) are left
// behind, and the race's own front-end screen at its end is sound.
TEST(RaceAfterRace, ADemoRaceOnAFreshMemoryAfterTheFrontEndsScreens) {
    testsupport::DemoRace demo{TARVEX_DATABUILD};
    ASSERT_TRUE(demo.ready());
    const Hashes first = race(demo, true);
    ASSERT_FALSE(first.empty());
    setscreensize(Raster_gScreenWidth, Raster_gScreenHeight, Raster_gScreenDepth);  // the front end starts
    EXPECT_EQ(race(demo, true), first);
}

// The race, its replay and the next race in one process: the replay plays
// the race as it was run, and the race after it is the race again.
TEST(RaceAfterRace, ARaceItsReplayAndTheNextRaceInOneProcess) {
    testsupport::DemoRace demo{TARVEX_DATABUILD};
    ASSERT_TRUE(demo.ready());
    const Hashes first = race(demo, true);
    ASSERT_FALSE(first.empty());
    const Hashes replayed = replay(demo);
    ASSERT_FALSE(replayed.empty());
    // The replay ends where the recording stopped: its hashes are the race's.
    EXPECT_EQ(replayed, Hashes(first.begin(), first.begin() + std::ptrdiff_t(std::min(first.size(), replayed.size()))));
    EXPECT_GE(replayed.size() + 1, first.size());
    EXPECT_EQ(race(demo, false), first);
}

}  // namespace
