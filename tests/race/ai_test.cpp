// The computer drivers' decisions and driving model on a straight ring of
// slices of the test's own: lanes of offsets, the catch-up buckets, the
// lane vote's ties, the reverse manoeuvre and the drive force.
#include <gtest/gtest.h>

#include <vector>

#include "audio/audio.h"
#include "race/ai.h"
#include "race/ai_internal.h"
#include "race/race.h"
#include "tools/writers/aiwriter.h"

namespace {

constexpr int32_t kSlices = 200;

class AiDriver : public ::testing::Test {
protected:
    std::vector<TrackSlice> slices;
    carObj car{};
    GameSetupPlayer record{};

    void SetUp() override {
        GameSetup_gData = {};
        TrackSlice s{};
        s.laneCounts = 0x22;  // two lanes a side
        s.leftLaneWidth = s.rightLaneWidth = 7;  // 3.5
        s.leftHalfWidth = s.rightHalfWidth = 9 * 256;
        s.laneMask = 0xffff;
        slices.assign(kSlices, s);
        for (int32_t i = 0; i < kSlices; ++i)
            slices[size_t(i)].z = i * 4 * kFixOne;
        BWorld_gSlices = slices.data();
        BWorld_gSliceCount = kSlices;
        Ai_RaceInit();
        Ai_ResetDecisions();
        car.driverRecord = &record;
        car.ai.driveDirection = 1;
        Sim_gTick = 0;
    }
    void TearDown() override {
        BWorld_gSlices = nullptr;
        BWorld_gSliceCount = 0;
        Sim_gTick = 0;
        GameSetup_gData = {};
        Ai_gRace = AiRace{};
    }
};

TEST_F(AiDriver, OffsetsFallIntoTheLanesEitherSideOfTheCentreLine) {
    const struct {
        double offset;
        int32_t lane;
    } cases[] = {{0.0, 7}, {-0.01, 6}, {3.49, 7}, {3.51, 8}, {-3.51, 5}, {-3.49, 6}, {40.0, 13}, {-40.0, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(Ai_LaneOf(Ai_Fix(c.offset), 10), c.lane) << c.offset;
}

TEST_F(AiDriver, TheBodyCoversTheLanesFromEdgeToEdgeAndNoneBeyondTheRoad) {
    car.halfExtents.x = Ai_Fix(0.9);
    car.ai.lateralOffset = Ai_Fix(3.5);  // across the line between lanes 7 and 8
    EXPECT_EQ(Ai_LaneMask(&car), (1 << 7) | (1 << 8));
    car.ai.lateralOffset = Ai_Fix(1.75);
    EXPECT_EQ(Ai_LaneMask(&car), 1 << 7);
    car.ai.lateralOffset = Ai_Fix(20.0);
    EXPECT_EQ(Ai_LaneMask(&car), 0);
}

TEST_F(AiDriver, TiesKeepTheLaneAndPreferLeftOverRight) {
    const struct {
        Fix16 left, stay, right;
        int32_t lane;
    } cases[] = {{5, 5, 0, 7}, {0, 5, 5, 7}, {5, 1, 5, 6}, {1, 2, 3, 8}, {3, 2, 1, 6}};
    for (const auto &c : cases) {
        const Fix16 total[3] = {c.left, c.stay, c.right};
        EXPECT_EQ(Ai_PickLane(7, total), c.lane) << c.left << " " << c.stay << " " << c.right;
    }
    const Fix16 edge[3] = {9, 0, 0};
    EXPECT_EQ(Ai_PickLane(0, edge), 0);
}

TEST_F(AiDriver, CatchUpBucketsAre15SlicesAndTheLeadersReachesBackTo14Behind) {
    const struct {
        int32_t gap, bucket;
    } cases[] = {{-14, 10}, {-15, 9}, {0, 10}, {14, 10}, {15, 11}, {-400, 0}, {400, 20}};
    for (const auto &c : cases)
        EXPECT_EQ(Ai_CatchUpBucket(c.gap), c.bucket) << c.gap;
}

TEST_F(AiDriver, TheReverseStartsOnlyAfterHalfThePreviousPhase) {
    CarAiBlock &ai = car.ai;
    ai.reverseLength = 96;
    ai.phaseStart = 1000;
    Sim_gTick = 1048;  // exactly half: not yet
    Ai_Reverse(&car, 64);
    EXPECT_EQ(ai.driveDirection, 1);
    Sim_gTick = 1049;
    Ai_Reverse(&car, 64);
    EXPECT_EQ(ai.driveDirection, -1);
    EXPECT_EQ(ai.reverseLength, 64);
    EXPECT_EQ(ai.phaseStart, 1049);
    // Fast cars do not reverse; a reversing car drives forwards again after
    // half of its own phase.
    Sim_gTick = 1070;
    Ai_Reverse(&car, 96);
    EXPECT_EQ(ai.driveDirection, -1);
    Sim_gTick = 1082;
    Ai_Reverse(&car, 96);
    EXPECT_EQ(ai.driveDirection, 1);
    ai.trackSpeed = 25 * kFixOne;
    Sim_gTick = 2000;
    Ai_Reverse(&car, 64);
    EXPECT_EQ(ai.driveDirection, 1);
}

TEST_F(AiDriver, TheDriveForceStopsAtTheCarsTopSpeed) {
    record.car = 4;  // top speed 80.5
    car.kindFlags = kCarComputer | kCarSecondAi;
    car.ai.speedScale = 2 * kFixOne;
    for (int32_t v = 0; v < 112; ++v)
        car.ai.accelCurve[v] = static_cast<int16_t>(256 * 3 + v);  // 3.0 + v/256
    const Fix16 top = Standings_gTopSpeedCaps[4];
    car.ai.trackSpeed = top;
    EXPECT_EQ(Ai_DriveForce(&car), 256 * (256 * 3 + 80));
    car.ai.trackSpeed = top + 1;
    EXPECT_EQ(Ai_DriveForce(&car), 0);
    car.ai.trackSpeed = -(top - kFixOne);  // backwards counts by its size
    EXPECT_EQ(Ai_DriveForce(&car), 256 * (256 * 3 + 79));
    // The speed scale and a gear change hold it back too.
    car.ai.speedScale = kFixOne / 2;
    car.ai.trackSpeed = 41 * kFixOne;
    EXPECT_EQ(Ai_DriveForce(&car), 0);
    car.ai.speedScale = kFixOne;
    car.ai.shiftCountdown = 3;
    EXPECT_EQ(Ai_DriveForce(&car), 0);
}

TEST_F(AiDriver, BrakesAreHarderForOpponentsAndUnderTheSecondModel) {
    car.kindFlags = kCarComputer | kCarOpponent;
    car.ai.speedScale = kFixOne;
    EXPECT_EQ(Ai_BrakeForce(&car), 15 * kFixOne);
    GameSetup_gData.simLevel = 1;
    EXPECT_EQ(Ai_BrakeForce(&car), 30 * kFixOne);
    car.kindFlags = kCarComputer | kCarSecondAi;
    car.ai.speedScale = Ai_Fix(1.5);
    EXPECT_EQ(Ai_BrakeForce(&car), 36 * kFixOne);
}

TEST_F(AiDriver, TrafficSpeedsStayAboveTheirFloor) {
    const struct {
        double v, factor, out;
    } cases[] = {{30, 1.0, 30}, {30, 0.5, 16.6}, {9, 1.0, 9}, {8.9, 1.0, 8.9}, {5, 1.0, 8.9}, {-10, 0.5, -5}};
    for (const auto &c : cases)
        EXPECT_NEAR(Ai_TrafficLimit(Ai_Fix(c.v), Ai_Fix(c.factor)) / 65536.0, c.out, 0.001) << c.v;
}

// Traffic on the test's ring: one player, one traffic car parked at race
// start.
class Traffic : public AiDriver {
protected:
    carObj player{}, traffic{};
    GameSetupPlayer playerRecord{};

    void SetUp() override {
        AiDriver::SetUp();
        for (CarList *list : {&Cars_gObjects, &Cars_gRaceOrder, &Cars_gRacers, &Cars_gPlayerCars, &Cars_gSecondAi})
            *list = CarList{};
        player.kindFlags = kCarRacer | kCarPlayer;
        player.objectNumber = 0;
        player.driverRecord = &playerRecord;
        player.trackPos.slice = 20;
        player.position = BWorld_SliceCentre(20);
        player.active = 1;
        traffic.kindFlags = kCarComputer | kCarSecondAi;
        traffic.objectNumber = 1;
        traffic.driverRecord = &record;
        for (carObj *c : {&player, &traffic}) {
            c->racePlace = Cars_gObjects.count;
            Cars_gObjects.cars[Cars_gObjects.count++] = c;
            Cars_gRaceOrder.cars[Cars_gRaceOrder.count++] = c;
        }
        Cars_gRacers.cars[Cars_gRacers.count++] = &player;
        Cars_gPlayerCars.cars[Cars_gPlayerCars.count++] = &player;
        Cars_gSecondAi.cars[Cars_gSecondAi.count++] = &traffic;
        const writers::Bytes config = writers::trafficConfigFile();
        ASSERT_STREQ(Ai_ReadTrafficConfig(config.data(), int32_t(config.size()), &Ai_gRace.config), "");
        Ai_gRace.respawnDelay = 0;
        Traffic_Park(&traffic);
    }
    void TearDown() override {
        for (CarList *list : {&Cars_gObjects, &Cars_gRaceOrder, &Cars_gRacers, &Cars_gPlayerCars, &Cars_gSecondAi})
            *list = CarList{};
        AiDriver::TearDown();
    }
    bool parked() const { return traffic.ai.flagsA & kAiParkedBit; }
};

TEST_F(Traffic, AParkedCarWaitsOutOfSightAboveTheTrack) {
    EXPECT_TRUE(parked());
    EXPECT_EQ(traffic.active, 0);
    EXPECT_EQ(Ai_gRace.parked, 1);
    EXPECT_EQ(traffic.trackPos.slice, 5);
    EXPECT_EQ(traffic.position.y, BWorld_SliceCentre(5).y + 410 * kFixOne);
}

TEST_F(Traffic, ATrackWithNoTrafficKeepsEveryCarParked) {
    Ai_gRace.maxTraffic = 0;
    player.progressKey = 800;
    for (int32_t step = 0; step < 50; ++step)
        Traffic_ParkedStep(&traffic, 2);
    EXPECT_TRUE(parked());
    EXPECT_EQ(traffic.ai.respawnCountdown, 1);
}

TEST_F(Traffic, ReleaseWaitsForTheLeadersProgressAndTheFloodOptionComesEarlier) {
    Ai_gRace.maxTraffic = 4;
    player.progressKey = 124;  // the first traffic car comes at 125
    Traffic_ParkedStep(&traffic, 1);
    EXPECT_TRUE(parked());
    GameSetup_gData.optionBits = 4;  // 200 earlier
    Traffic_ParkedStep(&traffic, 1);
    EXPECT_FALSE(parked());
    EXPECT_EQ(traffic.active, 1);
    EXPECT_EQ(Ai_gRace.parked, 0);
    EXPECT_EQ(traffic.ai.referenceCar, &player);
    // Spawned 50..60 slices from its player, in a lane of its side.
    const int32_t gap = std::abs(Ai_SliceDelta(traffic.trackPos.slice, player.trackPos.slice));
    EXPECT_GE(gap, 49);
    EXPECT_LE(gap, 61);
    EXPECT_NE(traffic.ai.targetSpeed, 0);
}

TEST_F(Traffic, WithOnePlayerACarOutOfRangeIsParkedOrRespawnedNeverJustHandedOver) {
    Ai_gRace.maxTraffic = 4;
    player.progressKey = 900;
    Traffic_ParkedStep(&traffic, 1);
    ASSERT_FALSE(parked());
    // In range of its player nothing happens.
    traffic.position = BWorld_SliceCentre(60);
    traffic.trackPos.slice = 60;
    Traffic_Check(&traffic);
    EXPECT_FALSE(parked());
    // 100 slices on, with no player between them in road order: parked.
    traffic.position = BWorld_SliceCentre(120);
    traffic.trackPos.slice = 120;
    traffic.racePlace = 1;
    player.racePlace = 0;
    Traffic_Check(&traffic);
    EXPECT_TRUE(parked());
    EXPECT_EQ(Ai_gRace.parked, 1);
    // Ahead of its player in road order it is respawned near him while its
    // recycle count lasts, then parked.
    Traffic_ParkedStep(&traffic, 1);
    ASSERT_FALSE(parked());
    Cars_gRaceOrder.cars[0] = &traffic, Cars_gRaceOrder.cars[1] = &player;
    traffic.racePlace = 0, player.racePlace = 1;
    traffic.ai.referenceCar = &traffic;
    traffic.ai.recycleCount = 1;
    traffic.position = BWorld_SliceCentre(150);
    traffic.trackPos.slice = 150;
    Traffic_Check(&traffic);
    EXPECT_FALSE(parked());
    EXPECT_EQ(traffic.ai.referenceCar, &player);
    EXPECT_LE(std::abs(Ai_SliceDelta(traffic.trackPos.slice, player.trackPos.slice)), 61);
}

}  // namespace

namespace {

// Row 7: a movable track object ahead weighs on the lane it stands in by
// how near it is, and not at all beyond the slices the speed covers.
TEST_F(AiDriver, AMovableObjectAheadWeighsOnItsLaneTheMoreTheNearerItIs) {
    car.active = 1;
    car.kindFlags = kCarComputer | kCarSecondAi;
    car.trackPos.slice = 50;
    car.ai.lane = 7;
    car.ai.lateralOffset = Ai_Fix(1.75);
    car.ai.trackSpeed = 20 * kFixOne;
    carObj object{};
    object.kindFlags = kCarTrackObject;
    object.roadRight = {kFixOne, 0, 0};
    Cars_gTrackObjects = {};
    Cars_gTrackObjects.count = 1;
    Cars_gTrackObjects.cars[0] = &object;
    auto totalsWithObjectAt = [&](int32_t slice, double offset) {
        object.trackPos.slice = slice;
        object.position = {Ai_Fix(offset), 0, slice * 4 * kFixOne};
        Ai_ChooseLane(&car);
        return std::vector<Fix16>(std::begin(Ai_gDecisions.totals), std::end(Ai_gDecisions.totals));
    };
    const std::vector<Fix16> clear = totalsWithObjectAt(80, 5.25);  // 30 slices ahead: beyond 20
    const std::vector<Fix16> right = totalsWithObjectAt(53, 5.25);  // lane 8, 3 slices ahead
    EXPECT_EQ(right[0], clear[0]);
    EXPECT_EQ(right[1], clear[1]);
    EXPECT_EQ(right[2], clear[2] - (20 * kFixOne - 3 * Ai_Fix(1.7167)) / 2);
    const std::vector<Fix16> stay = totalsWithObjectAt(60, 1.0);  // own lane, 10 slices ahead
    EXPECT_EQ(stay[1], clear[1] - (20 * kFixOne - 10 * Ai_Fix(1.7167)) / 2);
    EXPECT_EQ(totalsWithObjectAt(45, 1.0), clear) << "behind the car";
    Cars_gTrackObjects = {};
}

// A pursuing opponent sounds its horn by its slice (slice 21: one blast of
// 50 ticks, gap 4), heard when it is one of the nearest cars of a view.
TEST_F(Traffic, APursuingOpponentAsksForTheHornOfItsSlice) {
    carObj chaser{};
    chaser.kindFlags = kCarRacer | kCarComputer | kCarOpponent;
    chaser.objectNumber = 2;
    chaser.driverRecord = &record;
    chaser.active = 1;
    chaser.trackPos.slice = 21;
    chaser.ai.pursuitTimer = 10;
    chaser.ai.pursuitTarget = &player;
    Sim_gStarted = 1;
    CarSnd_gSpecial = {};
    CarSnd_gViews[0].voices[1].car = 2;
    Ai_TargetSpeed(&chaser);
    EXPECT_EQ(CarSnd_gSpecial.car, 2);
    EXPECT_EQ(CarSnd_gSpecial.repeats, 1);
    EXPECT_EQ(CarSnd_gSpecial.onTime, 50);
    EXPECT_EQ(CarSnd_gSpecial.gap, -4);
    EXPECT_EQ(chaser.ai.pursuitTimer, 9);
    CarSnd_gSpecial = {};
    CarSnd_gViews[0].voices[1].car = -1;
    Ai_TargetSpeed(&chaser);
    EXPECT_EQ(CarSnd_gSpecial.car, 0) << "a car no view hears asks in vain";
    Sim_gStarted = 0;
}

}  // namespace
