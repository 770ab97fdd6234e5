// Laps, standings and the finish on cars of a test's own: the table's
// order and its 12 places, lap records, catch-up, the finish test and the
// extrapolated results.
#include <gtest/gtest.h>

#include <vector>

#include "net/net.h"
#include "race/race.h"

namespace {

constexpr int32_t kSlices = 1000;

class Standings : public ::testing::Test {
protected:
    std::vector<carObj> cars;
    GameSetupPlayer records[16] = {};

    void SetUp() override {
        GameSetup_gData = {};
        GameSetup_gData.laps = 3;
        BWorld_gSliceCount = kSlices;
        Sim_gTick = 0;
        Sim_gQuit = 0;
        cars.assign(16, carObj{});
        for (CarList *list : {&Cars_gObjects, &Cars_gRacers, &Cars_gPlayerCars, &Cars_gOpponents})
            *list = CarList{};
        Cars_gSimTune[0] = Cars_gSimTune[1] = SimTune{};
    }
    void TearDown() override {
        for (CarList *list : {&Cars_gObjects, &Cars_gRacers, &Cars_gPlayerCars, &Cars_gOpponents})
            *list = CarList{};
        BWorld_gSliceCount = 0;
        Sim_gTick = Sim_gQuit = 0;
    }

    // Racers in object order: 'p' a player, 'o' an opponent, 's' the
    // special car driven by a player.
    void racers(const char *kinds) {
        for (int32_t i = 0; kinds[i]; ++i) {
            carObj &car = cars[size_t(i)];
            car.objectNumber = i;
            car.playerNumber = -1;
            car.driverRecord = &records[i];
            car.catchUp = kFixOne;
            car.lapStart = kStartTick;
            car.kindFlags = kCarRacer;
            Cars_gObjects.cars[Cars_gObjects.count++] = &car;
            Cars_gRacers.cars[Cars_gRacers.count++] = &car;
            if (kinds[i] == 'o') {
                car.kindFlags |= kCarComputer | kCarOpponent;
                Cars_gOpponents.cars[Cars_gOpponents.count++] = &car;
                continue;
            }
            car.kindFlags |= kCarPlayer;
            car.playerNumber = Cars_gPlayerCars.count;
            Cars_gPlayerCars.cars[Cars_gPlayerCars.count++] = &car;
            if (kinds[i] == 's')
                records[i].car = kSpecialCarType;
        }
    }

    // One tick of the standings: every racer's lap task, then the update.
    void tick() {
        Standings_Reset();
        for (int32_t i = 0; i < Cars_gRacers.count; ++i)
            Standings_CarLapTask(Cars_gRacers.cars[i]);
        Standings_Update();
    }

    void at(int32_t i, int32_t slice, int32_t laps = 0) {
        cars[size_t(i)].trackPos.slice = slice;
        cars[size_t(i)].laps = laps;
    }
};

TEST_F(Standings, TheTableIsSortedByDistanceAndEqualDistancesByTheEarlierTick) {
    racers("ppo");
    Sim_gTick = 600;
    at(0, 100), at(1, 100), at(2, 90);
    cars[1].progressTick = 0;
    tick();  // all three reach their slices at tick 600
    Sim_gTick = 601;
    at(0, 101);
    tick();
    EXPECT_EQ(Standings_PositionOf(&cars[0]), 1);
    Sim_gTick = 602;
    at(1, 101);  // car 1 reaches slice 101 later than car 0
    tick();
    EXPECT_EQ(cars[0].racePosition, 1);
    EXPECT_EQ(cars[1].racePosition, 2);
    EXPECT_EQ(cars[2].racePosition, 3);
    EXPECT_EQ(Standings_CarAheadOf(2), &cars[0]);
    EXPECT_EQ(Standings_CarAheadOf(1), nullptr);
    EXPECT_EQ(Standings_CountEntries(), 3);
    EXPECT_EQ(Standings_gTable[3].car, kStandingsEmptyCar);
    EXPECT_EQ(Standings_gTable[3].distance, kStandingsEmptyDistance);
    EXPECT_EQ(Standings_gTable[0].playerFlag, kCarPlayer);
    EXPECT_EQ(Standings_gTable[2].playerFlag, 0);
}

// A reversed race counts the slices down: the grid stands just before the
// line with a crossing owed, so a car just over it (high slice) leads one
// about to cross, which leads one further back.
TEST_F(Standings, AReversedRaceCountsProgressDownTheSlicesAndOverTheLine) {
    GameSetup_gData.reversed = 1;
    racers("poo");
    Sim_gTick = 600;
    at(0, 3), at(1, kSlices - 5), at(2, 20);
    cars[0].backCrossings = cars[2].backCrossings = 1;
    tick();
    EXPECT_EQ(cars[0].trackDistance, -3);
    EXPECT_EQ(cars[1].trackDistance, 5);
    EXPECT_EQ(cars[1].racePosition, 1);
    EXPECT_EQ(cars[0].racePosition, 2);
    EXPECT_EQ(cars[2].racePosition, 3);
    // Slice 0 still lies before the line, one slice on from slice 1.
    Sim_gTick = 601;
    at(0, 0);
    tick();
    EXPECT_EQ(cars[0].trackDistance, 0);
}

TEST_F(Standings, AThirteenthCarInFrontPushesTheLastOutForTheTick) {
    racers("pooooooooooo");
    for (int32_t i = 0; i < 12; ++i)
        at(i, 200 - i);
    tick();
    ASSERT_EQ(Standings_gCount, 12);
    EXPECT_EQ(Standings_gTable[11].car, 11);
    // A thirteenth racer (one more than the table) comes in front.
    carObj extra{};
    extra.objectNumber = 12;
    extra.kindFlags = kCarRacer;
    extra.trackPos.slice = 300;
    extra.driverRecord = &records[12];
    Standings_CarLapTask(&extra);
    EXPECT_EQ(Standings_gTable[0].car, 12);
    EXPECT_EQ(Standings_gTable[11].car, 10);
    EXPECT_EQ(Standings_PositionOf(&cars[11]), 0);
}

TEST_F(Standings, LapsCloseWithTheirTimesAndTheLastLapFinishesTheCar) {
    racers("p");
    carObj &car = cars[0];
    struct Step {
        int32_t tick, slice, laps;
    };
    for (Step s : {Step{600, 990, 0}, Step{1500, 2, 1}, Step{2400, 1, 2}, Step{3300, 3, 3}}) {
        Sim_gTick = s.tick;
        at(0, s.slice, s.laps);
        tick();
    }
    EXPECT_EQ(car.lapTimes[0], 1500 - kStartTick);
    EXPECT_EQ(car.lapTimes[1], 900);
    EXPECT_EQ(car.lapTimes[2], 900);
    EXPECT_EQ(car.finishState, kStateFinished);
    EXPECT_EQ(car.lapStart, 3300 - kStartTick);  // the race time
    EXPECT_EQ(car.progressTick, 3300);
    EXPECT_EQ(car.trackDistance, 4 * kSlices);
    // After the finish the distance and tick stay put.
    Sim_gTick = 3400;
    at(0, 50, 3);
    tick();
    EXPECT_EQ(car.trackDistance, 4 * kSlices);
    EXPECT_EQ(car.progressTick, 3300);
}

TEST_F(Standings, LapRecordsBeyondTheEighthLapAreNotWritten) {
    GameSetup_gData.laps = 20;
    racers("p");
    carObj &car = cars[0];
    for (int32_t lap = 1; lap <= 10; ++lap) {
        Sim_gTick = 600 + 100 * lap;
        car.localVelocity.z = lap * kFixOne;
        at(0, lap, lap);
        tick();
    }
    EXPECT_EQ(car.lapIndex, 10);
    EXPECT_EQ(car.lapTimes[7], 100);
    for (int32_t k = 0; k < kCarLapRecords; ++k)
        EXPECT_EQ(car.lapTopSpeeds[k], (k + 1) * kFixOne) << k;  // each lap's speed, recorded before it closes
}

TEST_F(Standings, OpponentsTopSpeedsStayBelowTheirTypesCap) {
    racers("oo");
    records[0].car = 14;
    records[1].car = 40;  // no cap beyond type 14
    const Fix16 fast = 200 * kFixOne;
    cars[0].localVelocity.z = cars[1].localVelocity.z = fast;
    Standings_RaceStart();
    tick();
    EXPECT_LE(cars[0].lapTopSpeeds[0], Standings_gTopSpeedCaps[14]);
    EXPECT_GT(cars[0].lapTopSpeeds[0], Standings_gTopSpeedCaps[14] - 3 * 32768);
    EXPECT_EQ(cars[1].lapTopSpeeds[0], fast);
    // Linked games take 0.1 off the cap for each car index.
    GameSetup_gData.commMode = kCommNetwork;
    cars[0].lapTopSpeeds[0] = 0;
    cars[0].objectNumber = 3;
    tick();
    EXPECT_EQ(cars[0].lapTopSpeeds[0], Standings_gTopSpeedCaps[14] - 3 * 6554);
}

TEST_F(Standings, PlayersBehindTheLeadingPlayerGetTheCatchUpOfTheirGap) {
    GameSetup_gData.catchUp = 1;
    SimTune &tune = Cars_gSimTune[0];
    const int32_t thresholds[4] = {10, 20, 30, 40};
    const Fix16 factors[4] = {70000, 75000, 80000, 85000};
    std::copy(thresholds, thresholds + 4, tune.catchUpThreshold);
    std::copy(factors, factors + 4, tune.catchUpFactor);
    racers("opppppp");
    at(0, 500);  // an opponent ahead of every player does not lead them
    const struct {
        int32_t slice;
        Fix16 factor;
    } cases[] = {{300, kFixOne}, {291, kFixOne}, {290, 70000}, {280, 75000}, {270, 80000}, {260, 85000}};
    for (int32_t i = 0; i < 6; ++i)
        at(i + 1, cases[i].slice);
    Sim_gTick = 600;
    tick();
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(cars[size_t(i + 1)].catchUp, cases[i].factor) << cases[i].slice;
    // Without catch-up the factors stay where they are.
    GameSetup_gData.catchUp = 0;
    at(3, 100);
    tick();
    EXPECT_EQ(cars[3].catchUp, 70000);
}

TEST_F(Standings, TheRaceEnds320TicksAfterTheLastPlayerFinishes) {
    racers("ppo");
    for (carObj *car : {&cars[0], &cars[1]})
        car->finishState = kStateFinished;
    cars[0].progressTick = 3000;
    cars[1].progressTick = 3100;
    cars[2].trackDistance = 2 * kSlices;
    cars[2].progressTick = 3000;
    Sim_gTick = 3420;
    Standings_FinishTest();
    EXPECT_EQ(Sim_gQuit, 0);  // 3100 + 320 is not before 3420
    Sim_gTick = 3421;
    Standings_FinishTest();
    EXPECT_EQ(Sim_gQuit, 1);
    // The opponent gets its extrapolated time; all players finished, so it
    // is placed by it.
    EXPECT_EQ(cars[2].finishState, kStateFinished);
    EXPECT_EQ(cars[2].lapStart, 3 * kSlices * (3000 - kStartTick) / (2 * kSlices));
}

TEST_F(Standings, ARaceWithOnlyTheSpecialCarAmongThePlayersNeverEndsByTheTest) {
    racers("so");
    cars[0].finishState = kStateFinished;
    Sim_gTick = 100000;
    Standings_FinishTest();
    EXPECT_EQ(Sim_gQuit, 0);
    // Nor does the special car take a place in the table.
    at(0, 50);
    tick();
    EXPECT_EQ(Standings_PositionOf(&cars[0]), 0);
    EXPECT_EQ(Standings_CountEntries(), 1);
}

TEST_F(Standings, ANetworkPlayerWhoseNodeDroppedCountsAsDone) {
    GameSetup_gData.commMode = kCommNetwork;
    racers("pp");
    cars[0].finishState = kStateFinished;
    Sim_gTick = 5000;
    Standings_FinishTest();
    EXPECT_EQ(Sim_gQuit, 0);
    Packet_gNodeState[1] = 1;
    Standings_FinishTest();
    EXPECT_EQ(Sim_gQuit, 1);
    Packet_gNodeState[1] = 0;
}

TEST_F(Standings, FinalResultsExtrapolateTheCarsThatDidNotFinish) {
    racers("pooo");
    // The example: a 3-lap race of 1000 slices, a car 2000 slices on at
    // tick 2512 would have needed 3000 ticks for the whole race.
    cars[1].trackDistance = 2000, cars[1].progressTick = 2512;
    cars[2].trackDistance = 0, cars[2].progressTick = 900;  // never moved
    cars[3].finishState = kStateFinished, cars[3].lapStart = 4000;
    cars[0].trackDistance = 1500, cars[0].progressTick = 2012;
    Standings_FinalResults(kResultsFinished);
    EXPECT_EQ(cars[1].lapStart, 3000);
    EXPECT_EQ(cars[2].lapStart, 0);
    EXPECT_EQ(cars[3].lapStart, 4000);  // a finished car keeps its time
    EXPECT_EQ(cars[0].lapStart, 3000);
    EXPECT_EQ(cars[0].finishState, kStateStopped);
    // A player did not finish, so the opponents keep the mode's state.
    EXPECT_EQ(cars[1].finishState, kResultsFinished);
    EXPECT_EQ(cars[3].finishState, kStateFinished);
}

TEST_F(Standings, ACarThatNeverLeftTheGridGetsNoTimeRatherThanANegativeOne) {
    racers("oo");
    cars[0].trackDistance = 12, cars[0].progressTick = 0;  // its last slice change was on the grid
    cars[1].trackDistance = -3, cars[1].progressTick = 900;  // still behind the line
    Standings_FinalResults(kResultsFinished);
    EXPECT_EQ(cars[0].lapStart, 0);
    EXPECT_EQ(cars[1].lapStart, 0);
}

TEST_F(Standings, AnAbandonedRaceStopsEveryone) {
    racers("po");
    cars[0].finishState = kStateFinished;
    cars[1].trackDistance = 10, cars[1].progressTick = 600;
    Standings_FinalResults(kResultsAbandoned);
    EXPECT_EQ(cars[0].finishState, kStateStopped);
    EXPECT_EQ(cars[1].finishState, kStateStopped);
    // In a race of a series only the local player is stopped.
    GameSetup_gData.raceKind = 1;
    GameSetup_gData.localPlayer = 0;
    racers("");
    cars[0].finishState = kStateFinished;
    Standings_FinalResults(kResultsAbandoned);
    EXPECT_EQ(cars[0].finishState, kStateFinished);
}

TEST_F(Standings, TheExtrapolationDoesNotWrapOnLongRaces) {
    GameSetup_gData.laps = 200;
    BWorld_gSliceCount = 30000;
    racers("po");
    cars[1].trackDistance = 2;
    cars[1].progressTick = 1024;
    cars[0].finishState = kStateFinished;
    Standings_FinalResults(kResultsFinished);
    EXPECT_EQ(cars[1].lapStart, 1536000000);  // the product 6,000,000 x 512 is beyond 32 bits
}

}  // namespace
