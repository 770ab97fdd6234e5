// Cars: creation from the set-up and the car archive, the category tables,
// the operation slots in the schedules, the grid, the race pass with its
// lap line and orders, the player's driver task and the results copy.
#include "carfixture.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>

namespace {

using carfixture::CarTest;
using carfixture::fix;

class Cars : public CarTest {
protected:
    // One player and three opponents on the demo track.
    void createRace(int32_t reversed = 0) {
        loadDemo();
        GameSetup_gData.reversed = reversed;
        setUpRacers("hccc", {0, 3, 0, 7});
        createCars();
    }
    // The entries of a schedule: key and the object they run for.
    static std::vector<std::pair<int32_t, void *>> entries(const Schedule *list) {
        std::vector<std::pair<int32_t, void *>> out;
        for (int32_t i = 0; i < list->count; ++i)
            out.push_back({list->entries[i].key, list->entries[i].object});
        return out;
    }
};

TEST_F(Cars, TheSetUpsRacersBecomeObjectsInItsOrderWithTheirKindsAndTables) {
    createRace();
    ASSERT_EQ(Cars_gObjects.count, 4);
    const char *tags[] = {"lyra", "puma", "lyra", "zeph"};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(car(i)->objectNumber, i);
        EXPECT_STREQ(car(i)->tag, tags[i]);
        EXPECT_EQ(car(i)->driverRecord, &GameSetup_gData.players[i]);
        EXPECT_EQ(car(i)->bodyNumber, 0x100 | i);
        ASSERT_NE(car(i)->specs, nullptr);
    }
    EXPECT_EQ(car(0)->kindFlags, kCarRacer | kCarPlayer);
    EXPECT_EQ(car(0)->playerNumber, 0);
    for (int32_t i = 1; i < 4; ++i) {
        EXPECT_EQ(car(i)->kindFlags, kCarRacer | kCarComputer | kCarOpponent) << i;
        EXPECT_EQ(car(i)->playerNumber, -1);
    }
    EXPECT_EQ(Cars_gPlayerCars.count, 1);
    EXPECT_EQ(Cars_gPlayerCars.cars[0], car(0));
    EXPECT_EQ(Cars_gRacers.count, 4);
    EXPECT_EQ(Cars_gAiCars.count, 3);
    EXPECT_EQ(Cars_gOpponents.count, 3);
    EXPECT_EQ(Cars_gSecondAi.count + Cars_gThirdAi.count + Cars_gTrackObjects.count, 0);
    // The player's car specs are derived; the tuning of level 1 is active.
    EXPECT_EQ(car(0)->specs->redlineScale, 65536 / car(0)->specs->redline);
    EXPECT_EQ(&Cars_Tune(), &Cars_gSimTune[1]);
}

TEST_F(Cars, TrafficAndTheThirdCategoryAreComputerDrivenButNotRacers) {
    loadDemo();
    setUpRacers("htc", {1, 20, 2});
    GameSetup_gData.players[1].driverKind = 4 | 8;
    createCars();
    EXPECT_EQ(car(1)->kindFlags, kCarComputer | kCarSecondAi | kCarThirdAi);
    EXPECT_EQ(Cars_gAiCars.count, 2);
    EXPECT_EQ(Cars_gRacers.count, 2);
    EXPECT_EQ(Cars_gSecondAi.cars[0], car(1));
    // Its files: "STRD.dat" and the traffic parameters of its row.
    char name[16];
    Cars_DataMemberName(20, name);
    EXPECT_STREQ(name, "STRD.dat");
    Cars_PhysicsMemberName(20, name);
    EXPECT_STREQ(name, "ptr20.dat");
    Cars_PhysicsMemberName(40, name);
    EXPECT_STREQ(name, "ptr17.dat");
    Cars_PhysicsMemberName(14, name);
    EXPECT_STREQ(name, "pflux.dat");
    GameSetup_gData.optionBits = 4;
    Cars_PhysicsMemberName(20, name);
    EXPECT_STREQ(name, "plyra.dat");
}

// Track objects come from their module's placement records after the
// racers; their slots are that module's and the bodies'.
GameSetupPlayer gPlacement[3];
GameSetupPlayer *placementRecord(int32_t i) { return i >= 0 && i < 3 ? &gPlacement[i] : nullptr; }
void placeObject(carObj *car) { Newton_PlaceOnTrack(car, 0, 200 + 10 * (car->objectNumber - 12), Vec3{}); }
void objectPhysics(carObj *, ScheduleEntry *) {}
void objectSettle(carObj *, ScheduleEntry *) {}

TEST_F(Cars, TwelveRacersAndThreeTrackObjectsAreFifteenObjectsRacersFirst) {
    loadDemo();
    setUpRacers("hccccccccccc", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    for (int32_t i = 0; i < 3; ++i) {
        gPlacement[i] = GameSetupPlayer{};
        gPlacement[i].car = 40 + i;
        gPlacement[i].driverKind = 16;
    }
    GameSetup_gData.movableObjects = 3;
    Cars_gTrackObjectHooks = {placementRecord, placeObject, objectPhysics, objectSettle};
    createCars();
    Cars_gTrackObjectHooks = {};
    ASSERT_EQ(Cars_gObjects.count, 15);
    for (int32_t i = 0; i < 15; ++i)
        EXPECT_EQ(car(i)->objectNumber, i);
    EXPECT_EQ(Cars_gRacers.count, 12);
    EXPECT_EQ(Cars_gTrackObjects.count, 3);
    carObj *object = car(13);
    EXPECT_EQ(object->kindFlags, kCarTrackObject);
    EXPECT_STREQ(object->tag, "ob01");
    EXPECT_EQ(object->bodyNumber, 13);  // no set-up record of its own
    EXPECT_EQ(object->specs, nullptr);
    EXPECT_LE(std::abs(object->trackPos.slice - 210), 1);
    EXPECT_EQ(object->taskSlots.slot[kSlotPhysics], objectPhysics);
    EXPECT_EQ(object->taskSlots.slot[kSlotStatus], objectSettle);
    EXPECT_EQ(object->taskSlots.slot[kSlotOrientation], Newton_RotateCoarse);
    EXPECT_EQ(object->taskSlots.slot[kSlotDriver], nullptr);
    EXPECT_EQ(object->motionScale, 0);
}

TEST_F(Cars, EachObjectsTasksStandInTheSchedulesAtTheirKeysInCreationOrder) {
    createRace();
    Schedule_Insert(Sim_gSchedule32, Cars_RacePass, nullptr, 8);
    // Sc32: road info 6, race pass 8, drivers 21, physics and ground 30 with
    // the computer cars' orientation, collisions 40, status 50.
    std::vector<std::pair<int32_t, void *>> expected32;
    for (int32_t i = 0; i < 4; ++i)
        expected32.push_back({6, car(i)});
    expected32.push_back({8, nullptr});
    for (int32_t i = 0; i < 4; ++i)
        expected32.push_back({21, car(i)});
    for (int32_t i = 0; i < 4; ++i)
        for (int32_t n = 0; n < (i == 0 ? 2 : 3); ++n)
            expected32.push_back({30, car(i)});
    for (int32_t key : {40, 50})
        for (int32_t i = 0; i < 4; ++i)
            expected32.push_back({key, car(i)});
    EXPECT_EQ(entries(Sim_gSchedule32), expected32);
    // Sc64: the racers' laps 25; position 30 and the player's orientation.
    std::vector<std::pair<int32_t, void *>> expected64;
    for (int32_t i = 0; i < 4; ++i)
        expected64.push_back({25, car(i)});
    expected64.push_back({30, car(0)});
    expected64.push_back({30, car(0)});
    for (int32_t i = 1; i < 4; ++i)
        expected64.push_back({30, car(i)});
    EXPECT_EQ(entries(Sim_gSchedule64), expected64);
    // The slots by kind.
    const CarTask *player = car(0)->taskSlots.slot, *computer = car(1)->taskSlots.slot;
    EXPECT_EQ(player[kSlotRoadInfo], Newton_UpdateRoadInfo);
    EXPECT_EQ(player[kSlotControls], Replay_CarControls);
    EXPECT_EQ(player[kSlotDriver], Driver_HumanTask);
    EXPECT_EQ(player[kSlotGround], Newton_GroundContact);
    EXPECT_EQ(player[kSlotPosition], Newton_Integrate);
    EXPECT_EQ(player[kSlotOrientation], Newton_Rotate);
    EXPECT_EQ(player[kSlotStatus], Cars_StatusTask);
    EXPECT_EQ(computer[kSlotControls], nullptr);
    EXPECT_EQ(computer[kSlotDriver], Driver_AITask);
    EXPECT_EQ(computer[kSlotOrientation], Newton_RotateCoarse);
    // Freeing takes every task out again.
    Cars_Free();
    Schedule_Remove(Sim_gSchedule32, Cars_RacePass, nullptr);
    EXPECT_EQ(Sim_gSchedule32->count, 0);
    EXPECT_EQ(Sim_gSchedule64->count, 0);
    EXPECT_EQ(Cars_gObjects.count, 0);
}

TEST_F(Cars, LinkedPlayersWithCatchUpIntegrateScaled) {
    loadDemo();
    setUpRacers("hh", {0, 1});
    GameSetup_gData.commMode = kCommSplitScreen;
    GameSetup_gData.catchUp = 1;
    createCars();
    EXPECT_EQ(car(1)->taskSlots.slot[kSlotPosition], Cars_IntegrateScaled);
    EXPECT_EQ(car(1)->taskSlots.slot[kSlotOrientation], Cars_RotateScaled);
    car(1)->velocity = Vec3{fix(64), 0, 0};
    car(1)->catchUp = fix(1.5);
    const Fix16 x = car(1)->position.x;
    Cars_IntegrateScaled(car(1));
    EXPECT_EQ(car(1)->position.x - x, fix(1.5));
}

TEST_F(Cars, TheGridStandsFiveSlicesApartOnAlternateSidesFacingTheRace) {
    for (int32_t reversed : {0, 1}) {
        createRace(reversed);
        for (int32_t i = 0; i < 4; ++i) {
            int32_t slice = 0;
            Vec3 offset{};
            Cars_GridPosition(car(i), &slice, &offset);
            const int32_t place = reversed ? 3 - i : i;
            EXPECT_EQ(slice, 5 * place + 2) << i;
            // Three lanes of 3.5 a side on the main straight: the inner lane.
            const bool right = (place % 2 == 1) != (reversed != 0);
            EXPECT_EQ(offset.x, right ? fix(1.75) : -fix(1.75)) << i;
            EXPECT_EQ(offset.y, fix(0.5));
            // The body stands there on the road, facing the way the race runs.
            const Fix16 lateral = Newton_LateralOffset(car(i));
            EXPECT_NEAR(carfixture::metres(lateral), right ? 1.75 : -1.75, 0.1) << i;
            EXPECT_LE(std::abs(BWorld_WrapSlice(car(i)->trackPos.slice - slice + 1) - 1), 1) << i;
            EXPECT_EQ(car(i)->clearance, 0);
            const Fix16 along =
                Vec_Dot(Vec3{car(i)->orientation[2][0], car(i)->orientation[2][1], car(i)->orientation[2][2]},
                        Newton_SliceForward(slice));
            EXPECT_GT(reversed ? -along : along, fix(0.95)) << i;
            EXPECT_EQ(car(i)->backCrossings, reversed);
            EXPECT_EQ(car(i)->lapStart, kStartTick);
            EXPECT_EQ(car(i)->gear, 1);
        }
        Cars_Free();
        BWorld_UnloadTrack();
    }
}

// The lap line by the slice before and after, and the back-crossings owed.
TEST_F(Cars, TheLapLineCountsLapsAndBackCrossings) {
    createRace();
    struct Case {
        int32_t reversed, from, to, owed, laps, owedAfter;
    } cases[] = {
        {0, 520, 3, 0, 1, 0},  // across the line: a lap
        {0, 520, 3, 1, 0, 0},  // a back-crossing owed is paid first
        {0, 0, 600, 0, 0, 1},  // backwards over the line from slice 0
        {0, 3, 600, 0, 0, 0},  // only from slice 0
        {0, 499, 3, 0, 0, 0},  // not from below 501
        {0, 520, 51, 0, 0, 0},  // not to beyond 50
        {0, 7, 8, 0, 0, 0},    {1, 3, 520, 1, 0, 0},  // reversed: the start's back-crossing
        {1, 3, 520, 0, 1, 0},  {1, 520, 3, 0, 0, 1},
    };
    carObj *c = car(0);
    for (const Case &k : cases) {
        GameSetup_gData.reversed = k.reversed;
        c->laps = 0;
        c->backCrossings = k.owed;
        c->prevSlice = static_cast<uint16_t>(k.from);
        c->trackPos.slice = k.to;
        Cars_LapLine(c);
        EXPECT_EQ(c->laps, k.laps) << k.from << " -> " << k.to;
        EXPECT_EQ(c->backCrossings, k.owedAfter) << k.from << " -> " << k.to;
        EXPECT_EQ(c->prevSlice, k.to);
    }
}

TEST_F(Cars, TheRacePassSortsBySliceAndProgressAndKeepsTheLapLine) {
    createRace();
    const int32_t n = BWorld_gSliceCount;
    // Object 1 comes over the line, object 2 owes a back-crossing.
    const int32_t slices[4] = {40, 3, 10, 30};
    car(1)->prevSlice = 520;
    car(1)->trackPos.slice = 3;
    car(2)->backCrossings = 1;
    car(0)->trackPos.slice = slices[0];
    car(2)->trackPos.slice = slices[2];
    car(3)->trackPos.slice = slices[3];
    Cars_RacePass(nullptr, nullptr);
    EXPECT_EQ(car(1)->laps, 1);
    EXPECT_EQ(car(1)->progressKey, n + 3);
    EXPECT_EQ(car(0)->progressKey, 40);
    EXPECT_EQ(car(2)->progressKey, 0);
    // The race order by slice: all but the last entry (object 3) sorted.
    const CarList &order = Cars_gRaceOrder;
    EXPECT_EQ(order.cars[0], car(1));
    EXPECT_EQ(order.cars[1], car(2));
    EXPECT_EQ(order.cars[2], car(0));
    EXPECT_EQ(order.cars[3], car(3));
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(order.cars[i]->racePlace, i);
    const CarList &progress = Cars_gProgressOrder;
    EXPECT_EQ(progress.cars[0], car(2));
    EXPECT_EQ(progress.cars[1], car(0));
    EXPECT_EQ(progress.cars[2], car(1));
    // In a reversed race the order is the reverse of the slice order.
    GameSetup_gData.reversed = 1;
    Cars_RacePass(nullptr, nullptr);
    EXPECT_EQ(order.cars[0], car(3));
    EXPECT_EQ(order.cars[3], car(1));
    EXPECT_EQ(car(1)->racePlace, 3);
    // A race start puts the orders back into creation order.
    Cars_ResetAll();
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(order.cars[i], car(i));
}

InputFrame gFrame;
void givenFrame(carObj *, ScheduleEntry *) { Input_gFrame = gFrame; }

TEST_F(Cars, TheDriverTaskRoundsThePlayersControlsAndPutsTheCarBackOnRequest) {
    createRace();
    carObj *c = car(0);
    c->taskSlots.slot[kSlotControls] = givenFrame;
    gFrame = {-127, 255, 13, 0x08 | 0x04};
    Driver_HumanTask(c);
    EXPECT_EQ(c->steerControl, -124);
    EXPECT_EQ(c->throttleControl, 248);
    EXPECT_EQ(c->brakeControl, 8);
    EXPECT_EQ(c->handbrake, 1);
    EXPECT_EQ(c->action, 1);
    gFrame = {7, 7, 255, kFrameGearUp};
    Driver_HumanTask(c);
    EXPECT_EQ(c->steerControl, 4);
    EXPECT_EQ(c->throttleControl, 0);
    EXPECT_EQ(c->brakeControl, 248);
    EXPECT_EQ(c->requestedGear, 2);  // the automatic's selector, up from neutral
    EXPECT_EQ(c->handbrake, 0);
    // Back on the road: not before the start, then three slices ahead and
    // raised by a metre; not again while the reset countdown runs.
    gFrame = {0, 0, 0, kFrameBackOnRoad};
    const int32_t slice = c->trackPos.slice;
    Driver_HumanTask(c);
    EXPECT_EQ(c->trackPos.slice, slice);
    Sim_gStarted = 1;
    Driver_HumanTask(c);
    // (A body at a slice's centre may be found on the slice before.)
    EXPECT_LE(std::abs(BWorld_WrapSlice(c->trackPos.slice - slice) - Cars_Tune().resetSlices), 1);
    EXPECT_EQ(c->resetCountdown, 48);
    EXPECT_EQ(c->collisionHoldOff, 48);
    EXPECT_EQ(c->airborneCount, 1);
    EXPECT_NEAR(carfixture::metres(Newton_CentreClearance(c, c->roadNormal, c->roadPoint)), 1.0, 0.05);
    const Vec3 placed = c->position;
    Driver_HumanTask(c);
    EXPECT_EQ(c->position.z, placed.z);
}

TEST_F(Cars, TheDashboardReadsTheSpeedRpmAndBodyTargets) {
    createRace();
    carObj *c = car(0);
    c->engineSpeed = 4200;
    c->gear = 3;
    c->steering = -30;
    c->localForce = Vec3{fix(2), 0, fix(-3)};
    struct Case {
        double speed;
        uint8_t throttle;
        Fix16 pitch, roll;
    } cases[] = {{0.5, 200, 0, 0}, {3, 0, fix(-3), 0}, {3, 128, fix(-3), fix(2)}, {20, 0, fix(-3), fix(2)}};
    for (const Case &k : cases) {
        c->localVelocity.z = fix(k.speed);
        c->throttle = k.throttle;
        Fix16 speed, pitch, roll;
        int32_t rpm, gear, extra;
        Cars_GetDashValues(c, &speed, &rpm, &gear, &extra, &pitch, &roll);
        EXPECT_EQ(speed, fix(k.speed));
        EXPECT_EQ(rpm, 4200);
        EXPECT_EQ(gear, 3);
        EXPECT_EQ(extra, -30);
        EXPECT_EQ(pitch, k.pitch) << k.speed;
        EXPECT_EQ(roll, k.roll) << k.speed;
    }
    int32_t a, b;
    Cars_GetRpmRange(c, &a, &b);
    EXPECT_EQ(a, c->specs->redline);
    EXPECT_EQ(b, c->specs->topSpeed);
}

TEST_F(Cars, TheResultsCopyKeepsTheRaceButNoPointerIntoIt) {
    createRace();
    carObj *c = car(1);
    c->laps = 2;
    c->lapTimes[1] = 3000;
    c->impactOther = car(2);
    c->ai.pursuitTarget = car(0);
    carObj copy;
    Cars_CopyForResults(*c, copy);
    EXPECT_EQ(copy.laps, 2);
    EXPECT_EQ(copy.lapTimes[1], 3000);
    EXPECT_EQ(copy.objectNumber, 1);
    EXPECT_EQ(copy.driverRecord, &GameSetup_gData.players[1]);  // the set-up outlives the race
    EXPECT_EQ(copy.specs, nullptr);
    EXPECT_EQ(copy.impactOther, nullptr);
    EXPECT_EQ(copy.ai.pursuitTarget, nullptr);
    EXPECT_EQ(copy.trackPos.polygon, nullptr);
    EXPECT_EQ(copy.trackPos.surfaceDesc, nullptr);
    for (CarTask task : copy.taskSlots.slot)
        EXPECT_EQ(task, nullptr);
    GameSetupPlayer placement{};
    c->driverRecord = &placement;
    Cars_CopyForResults(*c, copy);
    EXPECT_EQ(copy.driverRecord, nullptr);
    c->driverRecord = &GameSetup_gData.players[1];
}

// --- the car files ----------------------------------------------------------------------

TEST(SimTune, TheFileInterleavesTheCatchUpThresholdsAndFactors) {
    std::vector<uint8_t> bytes(kSimTuneBytes);
    for (int32_t w = 0; w < 2 * kSimTuneWords; ++w)
        putlittleendian(&bytes[4 * w], static_cast<uint32_t>(1000 + w), 4);
    SimTune tune[2];
    ASSERT_TRUE(Cars_ReadSimTune(bytes.data(), kSimTuneBytes, tune));
    for (int32_t r = 0; r < 2; ++r) {
        const int32_t base = 1000 + r * kSimTuneWords;
        EXPECT_EQ(tune[r].impactLimit, base);
        EXPECT_EQ(tune[r].aiEdgeAlignment, base + 20);
        for (int32_t k = 0; k < 4; ++k) {
            EXPECT_EQ(tune[r].catchUpThreshold[k], base + 21 + 2 * k);
            EXPECT_EQ(tune[r].catchUpFactor[k], base + 22 + 2 * k);
        }
    }
    EXPECT_FALSE(Cars_ReadSimTune(bytes.data(), kSimTuneBytes - 1, tune));
}

carSpecs demoSpecs(int32_t row) {
    const std::vector<uint8_t> bytes = writers::carParamsFile(writers::demoCarDesigns()[size_t(row)]);
    carSpecs s{};
    EXPECT_EQ(bytes.size(), size_t(kCarParamsBytes));
    EXPECT_TRUE(Physics_ParseCarParams(bytes.data(), static_cast<int32_t>(bytes.size()), &s));
    return s;
}

TEST(CarParams, FieldsThatDivideOrIndexAreCheckedAtLoad) {
    const struct {
        const char *what;
        void (*spoil)(carSpecs &);
        const char *problem;
    } cases[] = {
        {"divisor", [](carSpecs &s) { s.driveDivisor = 0; }, "the drive divisor is 0"},
        {"gears", [](carSpecs &s) { s.gearCount = 9; }, "the gear count is not 3..8"},
        {"no forward gear", [](carSpecs &s) { s.gearCount = 2; }, "the gear count is not 3..8"},
        {"redline", [](carSpecs &s) { s.redline = 0; }, "the redline is not 1..32767"},
        {"huge redline", [](carSpecs &s) { s.redline = 40000; }, "the redline is not 1..32767"},
        {"top speed", [](carSpecs &s) { s.topSpeed = 30000; }, "the top speed is not 1.0..1290.0"},
        {"mass", [](carSpecs &s) { s.mass = 0; }, "the mass is not positive"},
        {"wheelbase", [](carSpecs &s) { s.wheelbase = 0; }, "the wheelbase is too short"},
        {"torque index", [](carSpecs &s) { s.gearRatio[s.gearCount - 1] = fix(500); },
         "the top gear's engine speed at the top speed lies beyond the torque curve"},
    };
    for (const auto &c : cases) {
        carSpecs s = demoSpecs(0);
        ASSERT_EQ(Physics_CheckCarParams(s), nullptr);
        c.spoil(s);
        const char *problem = Physics_CheckCarParams(s);
        ASSERT_NE(problem, nullptr) << c.what;
        EXPECT_STREQ(problem, c.problem);
    }
    // A gear so short that its reciprocal, and so its speed at the redline,
    // comes out 0 is refused when derived.
    carSpecs s = demoSpecs(0);
    s.gearRatio[2] = 1;
    GameSetupPlayer record{};
    record.tuning[2] = record.tuning[4] = kFixOne;
    EXPECT_STREQ(Physics_DeriveCarSpecs(&s, record), "a gear's speed at the redline is 0");
}

TEST(CarParams, TheDerivedValuesFollowTheFile) {
    GameSetup_gData = GameSetupData{};
    GameSetup_gData.simLevel = 1;
    GameSetupPlayer record{};
    record.tuning[2] = record.tuning[4] = kFixOne;
    carSpecs s = demoSpecs(1);
    const carSpecs file = s;
    ASSERT_EQ(Physics_DeriveCarSpecs(&s, record), nullptr);
    EXPECT_EQ(s.redlineScale, 65536 / s.redline);
    EXPECT_EQ(s.gearInverse[1], 655);  // neutral's ratio of 0
    EXPECT_EQ(s.gearInverse[2], fixdiv(kFixOne, s.gearRatio[2]));
    EXPECT_EQ(s.gearDrive[3], fixmul(fixdiv(fixdiv(s.gearRatio[3], s.driveDivisor), 10 << 16), s.gearEfficiency[3]));
    EXPECT_EQ(s.yawLever, fixmul(s.wheelbase / 2, 1608) << 8);
    EXPECT_EQ(s.invMass, fixdiv(kFixOne, s.mass));
    EXPECT_EQ(s.maxTorque, *std::max_element(s.torqueCurve, s.torqueCurve + kTorquePoints));
    EXPECT_EQ(s.mass, file.mass);
    // The option bit of set-up +0x20: a heavier car with twice the drive.
    GameSetup_gData.optionBits = 4;
    carSpecs o = file;
    ASSERT_EQ(Physics_DeriveCarSpecs(&o, record), nullptr);
    EXPECT_EQ(o.driveFrontShare, 29491);
    EXPECT_EQ(o.mass, fixmul(file.mass, 81920));
    EXPECT_EQ(o.gearDrive[3], 2 * s.gearDrive[3]);
    GameSetup_gData = GameSetupData{};
}

// What a designer checks of each demo car from its derived values: the
// first gear pulls hard without spinning away, the top gear's drive equals
// the drag at the top speed, and the engine speed there lies on the curve.
TEST(CarParams, EveryDemoCarPullsAndReachesItsTopSpeed) {
    GameSetup_gData = GameSetupData{};
    GameSetup_gData.simLevel = 1;
    GameSetupPlayer record{};
    record.tuning[2] = record.tuning[4] = kFixOne;
    const auto &designs = writers::demoCarDesigns();
    ASSERT_EQ(designs.size(), size_t(kSelectableCarRows));
    std::map<std::pair<int32_t, int32_t>, int32_t> seen;
    for (int32_t row = 0; row < kSelectableCarRows; ++row) {
        carSpecs s = demoSpecs(row);
        ASSERT_EQ(Physics_DeriveCarSpecs(&s, record), nullptr) << row;
        const auto torque = [&](Fix16 speed, int32_t gear) {
            const int64_t rpm = int64_t(fixmul(speed, s.gearRatio[gear])) / kFixOne;
            return s.torqueCurve[std::clamp<int64_t>(rpm / 256, 0, 40)];
        };
        const Fix16 launch = fixmul(torque(fix(5), 2), s.gearDrive[2]);
        EXPECT_GT(carfixture::metres(launch), 4.0) << row;
        EXPECT_LT(carfixture::metres(launch), 11.0) << row;
        const int32_t top = s.gearCount - 1;
        const Fix16 atTop = fixmul(torque(s.topSpeed, top), s.gearDrive[top]);
        const int32_t whole = s.topSpeed / kFixOne;
        const Fix16 drag = fixmul(whole * whole * whole, s.dragCoefficient);
        EXPECT_NEAR(carfixture::metres(drag), carfixture::metres(atTop), 0.05) << row;
        EXPECT_GT(carfixture::metres(atTop), 1.0) << row;
        // No two cars alike in power and top speed (the file's mass is the
        // tyres' load per unit of weight, the same for every car).
        EXPECT_EQ((seen[{s.maxTorque, s.topSpeed}]++), 0) << row;
    }
    GameSetup_gData = GameSetupData{};
}

}  // namespace
