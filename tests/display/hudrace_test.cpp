// The HUD's accessors of the race read the car objects, the replay viewer
// and the countdown.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "display/display.h"
#include "race/race.h"

namespace {

// Checks the accessors in kHudRaceGame by setting the race's own globals and comparing what the
// HUD would read from them. SetUp builds three cars that share one specs record and enters them in
// the object, player and racer lists; each test then changes a field or global and asks again. The
// lists hold bare pointers into the fixture, so TearDown empties them before the cars are freed.
class HudRace : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&GameSetup_gData, 0, sizeof GameSetup_gData);
        specs = std::make_unique<carSpecs>();
        specs->redline = 7200;
        // Seventy and a half in fixed point. The later check shifts the limit right by 16 and
        // expects 70, so the half must not round up.
        specs->topSpeed = 70 * kFixOne + kFixOne / 2;
        for (int32_t i = 0; i < 3; ++i) {
            cars[i] = std::make_unique<carObj>();
            carObj &c = *cars[i];
            c.objectNumber = i;
            c.driverRecord = &GameSetup_gData.players[i];
            c.specs = specs.get();
            Cars_gObjects.cars[i] = &c;
        }
        Cars_gObjects.count = 3;
        // Cars 0 and 2 are the players'; cars 0 and 1 are the racers.
        Cars_gPlayerCars = {};
        Cars_gPlayerCars.count = 2;
        Cars_gPlayerCars.cars[0] = cars[0].get();
        // Place 1 in the player list is object 2, so an accessor that answered with the place
        // instead of the object number would fail.
        Cars_gPlayerCars.cars[1] = cars[2].get();
        Cars_gRacers = {};
        Cars_gRacers.count = 2;
        Cars_gRacers.cars[0] = cars[0].get();
        Cars_gRacers.cars[1] = cars[1].get();
    }
    void TearDown() override {
        Cars_gObjects = {};
        Cars_gPlayerCars = {};
        Cars_gRacers = {};
        Replay_gViewer = {};
        Replay_gState = 0;
        Replay_gWork.endTick = 0;
        Sim_gCountdownStep = 0;
        Camera_gButtonHeld[0] = Camera_gButtonHeld[1] = 0;
        std::memset(&GameSetup_gData, 0, sizeof GameSetup_gData);
    }
    std::unique_ptr<carObj> cars[3];
    std::unique_ptr<carSpecs> specs;
};

TEST_F(HudRace, AViewWatchesThePlayerCarOfItsView) {
    const HudRaceSource &r = kHudRaceGame;
    EXPECT_EQ(r.watchedCar(0), 0);
    EXPECT_EQ(r.watchedCar(1), 0);
    GameSetup_gData.localPlayer = 1;
    EXPECT_EQ(r.watchedCar(0), 2);
    // Place 5 lies beyond the two player cars, so the answer is no car.
    GameSetup_gData.localPlayer = 5;
    EXPECT_EQ(r.watchedCar(0), kHudNoCar);
    GameSetup_gData.commMode = kCommSplitScreen;
    // In split screen the view number picks the player: view 1 gets object 2 although localPlayer
    // is still 5.
    EXPECT_EQ(r.watchedCar(1), 2);
    EXPECT_EQ(r.racerCount(), 2);
    EXPECT_EQ(r.racer(1), 1);
    EXPECT_EQ(r.racer(2), kHudNoCar);
}

TEST_F(HudRace, LookBackIsTheCameraButtonOfTheViewsPlayer) {
    const HudRaceSource &r = kHudRaceGame;
    Camera_gButtonHeld[1] = 1;
    EXPECT_EQ(r.lookBackHeld(0), 0);
    EXPECT_EQ(r.lookBackHeld(1), 1);
    Camera_gButtonHeld[0] = 1;
    Camera_gButtonHeld[1] = 0;
    EXPECT_EQ(r.lookBackHeld(0), 1);
    EXPECT_EQ(r.lookBackHeld(1), 0);
}

TEST_F(HudRace, ACarsFieldsComeFromItsObject) {
    carObj &c = *cars[0];
    c.position = {100 * kFixOne, 0, -30 * kFixOne};
    c.trackPos.slice = 77;
    c.wrongWayCount = 90;
    c.laps = 2;
    c.lapStart = 4000;
    // Two laps done means the last lap is record 1, one below the lap count.
    c.lapTimes[1] = 3333;
    c.finishState = 2;
    c.racePosition = 2;
    c.engineSpeed = 6100;
    c.gear = 5;
    c.localVelocity.z = -12 * kFixOne;
    c.kindFlags = kHudKindPlayer | 1;
    GameSetup_gData.players[0].colour = 17;
    std::strcpy(GameSetup_gData.players[0].displayName, "ANNA");
    HudCarFields f{};
    ASSERT_EQ(kHudRaceGame.carFields(0, &f), 1);
    EXPECT_EQ(f.x, 100 * kFixOne);
    EXPECT_EQ(f.z, -30 * kFixOne);
    EXPECT_EQ(f.slice, 77);
    EXPECT_EQ(f.wrongWay, 90);
    EXPECT_EQ(f.lapsDone, 2);
    EXPECT_EQ(f.lapStartTick, 4000);
    EXPECT_EQ(f.lastLapTime, 3333);
    EXPECT_EQ(f.finished, 1);
    EXPECT_EQ(f.position, 2);
    EXPECT_EQ(f.rpm, 6100);
    EXPECT_EQ(f.gear, 5);
    EXPECT_EQ(f.speed, -12 * kFixOne);
    EXPECT_EQ(f.rpmScale, 7200);
    EXPECT_EQ(f.rpmLimit >> 16, 70);
    EXPECT_EQ(f.colour, 17);
    EXPECT_STREQ(f.name, "ANNA");
    EXPECT_EQ(f.kindFlags & kHudKindPlayer, kHudKindPlayer);
    // More laps than the lap records: the last record.
    c.laps = 11;
    // Eleven laps would ask for record 10; the index stops at 7.
    c.lapTimes[7] = 2999;
    ASSERT_EQ(kHudRaceGame.carFields(0, &f), 1);
    EXPECT_EQ(f.lastLapTime, 2999);
    // Index 3 equals the object count, so it is already out of range and the call reports 0.
    EXPECT_EQ(kHudRaceGame.carFields(3, &f), 0);
    EXPECT_EQ(kHudRaceGame.carFields(kHudNoCar, &f), 0);
}

TEST_F(HudRace, StandingsComeFromTheRaceTable) {
    const HudRaceSource &r = kHudRaceGame;
    for (StandingsEntry &e : Standings_gTable)
        e = {kStandingsEmptyCar, 0, 0, 0};
    Standings_gCount = 0;
    EXPECT_EQ(r.rankedCount(), 0);
    // Car 1 leads car 0.
    Standings_gTable[0].car = cars[1]->objectNumber;
    Standings_gTable[1].car = cars[0]->objectNumber;
    Standings_gCount = 2;
    EXPECT_EQ(r.rankedCount(), 2);
    // The argument is a position counted from 1, and the answer is the car one place before it:
    // position 2 reads table entry 0, car 1. Position 1 has nobody ahead, and position 4 would
    // need entry 2, past the count.
    EXPECT_EQ(r.carAheadOf(2), 1);
    EXPECT_EQ(r.carAheadOf(3), 0);
    EXPECT_EQ(r.carAheadOf(1), kHudNoCar);
    EXPECT_EQ(r.carAheadOf(4), kHudNoCar);
    // TearDown does not touch the standings, so the test empties them itself.
    for (StandingsEntry &e : Standings_gTable)
        e = {kStandingsEmptyCar, 0, 0, 0};
    Standings_gCount = 0;
}

TEST_F(HudRace, TheReplayPanelAndTheLightsFollowTheRace) {
    const HudRaceSource &r = kHudRaceGame;
    Replay_gState = kReplayPlaying;
    EXPECT_EQ(r.replayState(), 2);
    Replay_gViewer = {1, 3, 0, 5, 2, 4, 0, 0};
    Replay_gWork.endTick = 9000;
    HudReplayControls c{};
    r.replayControls(&c);
    EXPECT_EQ(c.selected, 2);
    EXPECT_EQ(c.pressed, 1);
    EXPECT_EQ(c.paused, 1);
    EXPECT_EQ(c.speed, 3);
    EXPECT_EQ(c.camera, 5);
    EXPECT_EQ(c.length, 9000);
    // Indexed by the countdown step: steps 0 and 1 show no light, and after that the answer is the
    // step less one, so step 4 gives 3.
    const int32_t lights[5] = {0, 0, 1, 2, 3};
    for (uint8_t played = 0; played <= 4; ++played) {
        Sim_gCountdownStep = played;
        EXPECT_EQ(r.countdownStep(), lights[played]) << int(played);
    }
}

}  // namespace
