// The computer drivers' data: "trafcfg.dat", the personalities, the speed
// and line tables with their defaults, the behaviour records, the car
// file's head and the personality assignment.
#include <gtest/gtest.h>

#include <cstring>

#include "frontend/frontend.h"
#include "race/ai.h"
#include "race/race.h"
#include "tools/writers/aiwriter.h"
#include "tools/writers/carwriter.h"

namespace {

using writers::Bytes;

class AiData : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initmemory(1000, 10485760); }
    void SetUp() override { GameSetup_gData = {}; }
    void TearDown() override {
        Ai_RaceEnd();
        GameSetup_gData = {};
        BWorld_gSliceCount = 0;
    }
};

TEST_F(AiData, TheTrafficConfigurationReadsItsThreeSections) {
    const Bytes file = writers::trafficConfigFile();
    ASSERT_EQ(file.size(), size_t(kTrafficConfigBytes));
    TrafficConfig c{};
    ASSERT_STREQ(Ai_ReadTrafficConfig(file.data(), int32_t(file.size()), &c), "");
    EXPECT_EQ(c.speedFactors[2], kFixOne);
    EXPECT_EQ(c.cruiseSpeed, 70 * 0x471C);  // km/h into units a second
    EXPECT_EQ(c.catchUp[0][0][0], 75366);  // race kind 0's base S of 1.15
    EXPECT_EQ(c.roadLookAhead, 6);
    EXPECT_EQ(c.maxSteerLookAhead[1], 10);
    EXPECT_EQ(c.manoeuvre.lowSpeedYawCap, 3932);  // the last word of the file
    // Too short, and a catch-up strength that would divide by 0.
    EXPECT_STRNE(Ai_ReadTrafficConfig(file.data(), kTrafficConfigBytes - 1, &c), "");
    Bytes zero = file;
    std::memset(zero.data() + 48 + 8 * 5, 0, 4);
    EXPECT_STRNE(Ai_ReadTrafficConfig(zero.data(), int32_t(zero.size()), &c), "");
}

TEST_F(AiData, CatchUpStrengthsAreTheProductsOfTheSetUpsPairs) {
    Bytes file = writers::trafficConfigFile();
    // Race kind 1, four laps, physics model 1, series option on: pairs 0,
    // 2, 5, 7, 8 (no traffic) and 10 (no opponents).
    auto put = [&file](int pair, double s) {
        const int32_t v = int32_t(s * 65536);
        for (int b = 0; b < 4; ++b)
            file[size_t(48 + 96 + 8 * pair + b)] = uint8_t(v >> (8 * b));
    };
    put(0, 2.0), put(2, 1.5), put(5, 0.5), put(7, 2.0), put(3, 9.0), put(9, 9.0), put(11, 9.0);
    ASSERT_STREQ(Ai_ReadTrafficConfig(file.data(), int32_t(file.size()), &Ai_gRace.config), "");
    GameSetup_gData.raceKind = 1, GameSetup_gData.laps = 4, GameSetup_gData.simLevel = 1;
    GameSetup_gData.seriesOption = 1;
    Fix16 s = 0, sa = 0;
    Ai_CatchUpStrengths(&s, &sa);
    EXPECT_EQ(s, 3 * kFixOne);
}

TEST_F(AiData, PersonalitiesComeFromTheFileAndABadRecordKeepsItsBuiltInValues) {
    Bytes file = writers::personalityFile();
    ASSERT_EQ(file.size(), size_t(kPersonalityFileBytes));
    PersonalityFile p{};
    Personality_BuiltIn(&p);
    const Personality builtIn = p.records[4];
    file[48 + 4 * kPersonalityRecordBytes] = 'z';  // record 4's check letter
    EXPECT_STRNE(Personality_Parse(file.data(), int32_t(file.size()), &p), "");
    EXPECT_EQ(std::memcmp(&p.records[4], &builtIn, sizeof builtIn), 0);
    EXPECT_EQ(p.records[5].check, 'f');
    EXPECT_EQ(p.records[5].grudgeLength, 240);
    EXPECT_EQ(p.records[12].patience, 2 + 12 % 3);
    PersonalityFile untouched = p;
    EXPECT_STRNE(Personality_Parse(file.data(), kPersonalityFileBytes - 1, &p), "");
    EXPECT_EQ(std::memcmp(&p, &untouched, sizeof p), 0);
}

TEST_F(AiData, WithoutSpeedFilesEveryEvenSliceReads50AndNoLaneIsPreferred) {
    InstallText_Load();
    BWorld_gSliceCount = 101;
    GameSetup_gData.track = 77;  // no such files
    AiSpeeds_Load();
    int32_t target = 0;
    for (int32_t slice : {0, 1, 99, 100}) {
        ASSERT_TRUE(Ai_SpeedTarget(slice, &target));
        EXPECT_EQ(target, 50) << slice;
        EXPECT_EQ(Ai_LineLane(slice), 0) << slice;
    }
    EXPECT_EQ(Ai_gRace.speedsSize, 102);
    Ai_RaceEnd();
    EXPECT_FALSE(Ai_SpeedTarget(0, &target));
}

TEST_F(AiData, TheFileNamesTakeTheTrackTheDirectionAndTheModel) {
    char name[260];
    GameSetup_gData.track = 3;
    GameSetup_gData.reversed = 1;
    Ai_SpeedFileName(name, sizeof name, false);
    EXPECT_NE(std::strstr(name, "Tr03b.spa"), nullptr) << name;
    GameSetup_gData.simLevel = 2;
    GameSetup_gData.reversed = 0;
    Ai_SpeedFileName(name, sizeof name, true);
    EXPECT_NE(std::strstr(name, "Tr03.lnb"), nullptr) << name;
    EXPECT_EQ(writers::aiSpeedFileName(3, 1, true), "Tr03.lnb");
    EXPECT_EQ(writers::aiSpeedFileName(3, 0, false, true), "Tr03b.spa");
}

TEST_F(AiData, BehaviourRecordsByTrackAndTheOptionThatFloodsTheRoads) {
    GameSetup_gData.track = 2;
    Ai_RaceInit();
    EXPECT_EQ(Ai_gRace.maxTraffic, 4);
    EXPECT_EQ(Ai_gRace.respawnDelay, 1300);
    EXPECT_EQ(Ai_gRace.trafficSide, -1);
    EXPECT_TRUE(Ai_LeftHandTraffic());
    EXPECT_EQ(Ai_gRace.reciprocal[8], kFixOne / 2);
    GameSetup_gData.optionBits = 4;
    for (int32_t track : {0, 2, 5, 8}) {
        GameSetup_gData.track = track;
        Ai_RaceInit();
        EXPECT_EQ(Ai_gRace.maxTraffic, 15) << track;
        EXPECT_EQ(Ai_gRace.respawnDelay, 0) << track;
    }
    // Track 1 has no record: it takes the defaults rather than zeros.
    GameSetup_gData.optionBits = 0;
    GameSetup_gData.track = 1;
    Ai_RaceInit();
    EXPECT_EQ(Ai_gRace.maxTraffic, 12);
    EXPECT_EQ(Ai_gRace.behaviour.lateFactor[0], kFixOne);
}

TEST_F(AiData, TheDemoSpeedFileSlowsForCornersAndBrakesBeforeThem) {
    writers::TrackFiles track;
    track.slices = 60;
    track.sliceCurvature.assign(60, 0.0);
    for (int i = 30; i < 40; ++i)
        track.sliceCurvature[size_t(i)] = 1 / 40.0;  // a 40 m bend
    const Bytes speeds = writers::aiSpeedFile(track, 1);
    ASSERT_EQ(speeds.size(), 60u);
    // Through the bend at a sideways grip a racing car has (8 to 24 m/s^2),
    // braking down to it before, the straight's speed only far from it.
    for (int i = 30; i < 40; ++i)
        EXPECT_TRUE(speeds[size_t(i)] >= 18 && speeds[size_t(i)] <= 31) << i << " " << int(speeds[size_t(i)]);
    for (int i = 20; i < 30; ++i)
        EXPECT_GT(speeds[size_t(i)], speeds[size_t(i + 1)]) << i;
    EXPECT_GT(speeds[10], 2 * speeds[35]);
    // Run the other way round, the braking comes after the bend's slices,
    // on the slices a reversed race reaches first.
    const Bytes reversed = writers::aiSpeedFile(track, 1, true);
    ASSERT_EQ(reversed.size(), 60u);
    for (int i = 30; i < 40; ++i)
        EXPECT_EQ(reversed[size_t(i)], speeds[size_t(i)]) << i;
    // The bend is symmetric: the reversed braking mirrors the forward one.
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(reversed[size_t(40 + k)], speeds[size_t(29 - k)]) << k;
    for (int i = 41; i < 50; ++i)
        EXPECT_LT(reversed[size_t(i - 1)], reversed[size_t(i)]) << i;
}

}  // namespace
