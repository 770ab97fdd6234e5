// Force feedback through the input library's effect slots, on a virtual
// joystick whose haptic calls a recording stand-in takes: the effects made
// once, rumble by speed and surface, one jolt at a time, the gear, wall,
// landing and object jolts, and the strength slider's preview.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "core/core.h"
#include "frontend/frontend.h"
#include "platform/platform.h"
#include "race/race.h"
#include "tools/testsupport/joysticks.h"

namespace {

using testsupport::FakeHaptic;
using testsupport::InputSdl;
using testsupport::VirtualJoystick;

// Only its address is used, as a window handle that is not null; nothing is drawn to it.
char gWindow;
WindowHandle fakeWindow() { return reinterpret_cast<WindowHandle>(&gWindow); }

// Turns a decimal into 16.16 fixed point, dropping what is left over: 0.5 becomes 32768.
Fix16 metres(double v) { return static_cast<Fix16>(v * 65536.0); }

class ForceFeedback : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initmemory(1000, 10485760); }
    void SetUp() override {
        // Has to be in place before zqInput_Init. TearDown puts the real query back once the input
        // library is shut down.
        zqInput_gWindowQuery = fakeWindow;
        Platform_gExcludedJoystick = -1;
        zqInput_Init();
        Ffb_gAvailable = 0;
        // The module's state is global and outlives a test, so it is put back by hand; otherwise a
        // jolt time or rumble flag from one test would change the next.
        Ffb_gActive = Ffb_gInAir = Ffb_gFalling = Ffb_gRumbleOn = Ffb_gRumbleStop = Ffb_gJoltNext = 0;
        // Matches no gear used here and stands for none seen yet, which is why the first gear
        // event makes no jolt.
        Ffb_gLastGear = 100;
        Ffb_gTaskCount = 0;
        Ffb_gSpringOn = 0;
        Ffb_gCar = nullptr;
        GameSetup_gData = {};
        Front_gSettings = {};
        Front_gSettings.forceFeedbackGain = 75;
        // Ffb_RaceStart needs a device binding as well as a strength above zero; the two are given
        // here so that plug can arm the car.
        Front_gSettings.soloBindings[0] = kControlAnalog;
        Replay_gState = kReplayRecording;
        Sim_gTick = 1000;
        player_.car = 3;
        car_.driverRecord = &player_;
        car_.halfExtents = {metres(0.9), metres(0.6), metres(2.2)};
        car_.surfaceKind = 2;
        Cars_gPlayerCars = {};
        Cars_gPlayerCars.count = 1;
        // The list holds a plain pointer to a member of this fixture, so TearDown must empty it
        // before the fixture goes.
        Cars_gPlayerCars.cars[0] = &car_;
    }
    void TearDown() override {
        unplug();
        zqInput_gWindowQuery = getwindowhandle;
        Cars_gPlayerCars = {};
    }
    // Shuts down from the top: force feedback, then the input library, then the devices beneath
    // them. Also called from within a test and again by TearDown, so it must work twice; clearing
    // the schedule pointer keeps it from being freed a second time.
    void unplug() {
        Ffb_Shutdown();
        zqInput_Shutdown();
        stick.reset();
        haptic.reset();
        if (Sim_gSchedule32)
            Schedule_Free(Sim_gSchedule32);
        Sim_gSchedule32 = nullptr;
    }
    // A force-feedback stick, force feedback started and the car armed.
    void plug() {
        // The recording haptic is put in place before the stick, so that it is there when Ffb_Init
        // looks for a device and makes its effects.
        haptic.emplace();
        stick = std::make_unique<VirtualJoystick>("Wheel", 4, 12);
        ASSERT_EQ(Ffb_Init(), 2);
        // The schedule must exist before Ffb_RaceStart, which adds the force feedback task to it.
        Sim_gSchedule32 = Schedule_Create("Sc32", kScheduleEntries);
        Ffb_RaceStart();
        ASSERT_EQ(Ffb_gActive, 1);
        // Forgets the calls made while starting, so that a test counts just its own.
        haptic->calls.clear();
    }
    // Effects are numbers that index the input library's slots. The tests read the slot to see
    // what was last sent, so an unchanged slot means that nothing new was sent.
    static const ForceEffectSlot &slot(int32_t effect) { return zqInput_gEffects[effect]; }
    static const ForceEffectSlot &jolt() { return slot(Ffb_gJoltEffect); }
    static const ForceEffectSlot &rumble() { return slot(Ffb_gRumbleEffect); }
    // The car's forward speed, for speed units of v x 2.24.
    void driveAt(double v) { car_.localVelocity.z = metres(v); }

    // Members are destroyed in reverse order, so the stick and the haptic go before SDL does.
    InputSdl sdl;
    std::optional<FakeHaptic> haptic;
    std::unique_ptr<VirtualJoystick> stick;
    GameSetupPlayer player_{};
    carObj car_{};
};

TEST_F(ForceFeedback, WithoutAForceFeedbackJoystickEverythingIsANoOp) {
    stick = std::make_unique<VirtualJoystick>("Pad", 2, 4);  // no haptic device behind it
    EXPECT_EQ(Ffb_Init(), 0);
    EXPECT_EQ(Ffb_gAvailable, 0u);
    Ffb_RaceStart();
    EXPECT_EQ(Ffb_gActive, 0);
    Ffb_Jolt(90, 200, 5000);
    Ffb_StartTestEffect();
    Ffb_ActuatorsOff();
    // A slot with a negative joystick number is free.
    for (const ForceEffectSlot &s : zqInput_gEffects)
        EXPECT_LT(s.joystick, 0) << "no effect was made";
}

TEST_F(ForceFeedback, InitMakesTheThreeEffectsOnceAndAFailedCreationLeavesItUnavailable) {
    haptic.emplace();
    stick = std::make_unique<VirtualJoystick>("Wheel", 4, 12);
    // 28 slots taken: the spring finds none.
    ASSERT_EQ(zqInput_EnumJoysticks(), 1);
    ForceEffectDesc other{};
    other.kind = kForceKindPeriodic;
    // Leaves two slots, enough for the jolt and the rumble but not the spring. One missing effect
    // is enough for Ffb_Init to return 0.
    for (int i = 0; i < kInputEffectSlots - 2; ++i)
        ASSERT_GE(zqInput_CreateEffect(0, &other), 0);
    EXPECT_EQ(Ffb_Init(), 0);
    EXPECT_EQ(Ffb_gAvailable, 0u);
    EXPECT_EQ(Ffb_gSpringEffect, -1);
    // Gives back the slots taken above; without this the next Ffb_Init would run short again.
    zqInput_Shutdown();

    ASSERT_EQ(Ffb_Init(), 2);
    EXPECT_EQ(slot(Ffb_gJoltEffect).kind, kForceKindConstant);
    EXPECT_EQ(slot(Ffb_gRumbleEffect).kind, kForceKindPeriodic);
    EXPECT_EQ(slot(Ffb_gSpringEffect).kind, kForceKindSpring);
    EXPECT_EQ(rumble().params.duration, kInputInfinite);
    // The period is in microseconds: 1000000 / 34 rounded, so 34 Hz.
    EXPECT_EQ(rumble().typeSpecific.periodic.period, 29412u);
    ASSERT_EQ(haptic->named("gain").size(), 1u);
    EXPECT_EQ(haptic->named("gain")[0].value, 75) << "the settings' strength";
    EXPECT_EQ(Ffb_gVendorDevice, 0);
    const size_t made = haptic->named("new").size();
    // A second call returns the same success without making the effects anew, which would use up
    // three more slots each time.
    EXPECT_EQ(Ffb_Init(), 2);
    EXPECT_EQ(haptic->named("new").size(), made) << "available already";
}

TEST_F(ForceFeedback, RaceStartArmsOnlyWithADeviceBindingAndAStrength) {
    haptic.emplace();
    stick = std::make_unique<VirtualJoystick>("Wheel", 4, 12);
    ASSERT_EQ(Ffb_Init(), 2);
    Sim_gSchedule32 = Schedule_Create("Sc32", kScheduleEntries);
    // Each condition is broken in turn with the other one met, so a refusal has just one possible
    // cause.
    Front_gSettings.forceFeedbackGain = 0;
    Ffb_RaceStart();
    EXPECT_EQ(Ffb_gActive, 0);
    Front_gSettings.forceFeedbackGain = 40;
    Front_gSettings.soloBindings[0] = kControlNull;
    Ffb_RaceStart();
    EXPECT_EQ(Ffb_gActive, 0) << "no binding set";
    Front_gSettings.soloBindings[0] = kControlButton;
    Ffb_RaceStart();
    EXPECT_EQ(Ffb_gActive, 1);
    EXPECT_EQ(Ffb_gCar, &car_);
    EXPECT_EQ(Ffb_gHalfWidth, metres(0.9) / 4);
    EXPECT_EQ(Ffb_gSpeedShift, 1) << "car 3";
    // The task runs from Sc32 and rumbles the moving car.
    driveAt(10);
    // Nothing here calls the task directly: the rumble starts only if Ffb_RaceStart put the task
    // in the schedule with this car.
    Schedule_Run(Sim_gSchedule32);
    EXPECT_EQ(Ffb_gRumbleOn, 1);
    EXPECT_EQ(rumble().playing, 1);
}

TEST_F(ForceFeedback, TheRumbleFollowsSpeedAndSurface) {
    plug();
    struct Case {
        double speed;
        int32_t surface;
        int32_t magnitude;  // 0: no rumble
        uint32_t period;
    } cases[] = {
        {0.5, 2, 0, 0},  // 1 unit: below 2
        {10, 2, 4000, 100000},  // 22 units: 4500 at 9 Hz, surface 2: -500, +1 Hz
        {10, 7, 6500, 250000},  // +2000, -5 Hz
        {1, 7, 4500, 1000000},  // 2 units: 2500 at 5 Hz would reach 0 Hz; held at 1 Hz
        {100, 4, 4000, 55556},  // 224 units: 3000 at 17 Hz, +1000, +1 Hz; 1000000 / 18 rounded
        {10, 1, 0, 0},  // the plain road: none
        {30, 13, 2500, 90909},  // 67 units: 4000 at 12 Hz, -1500, -1 Hz
    };
    // The cases run in order on one effect without a reset, so a rumble must also start again
    // after a case that stopped it.
    for (const Case &c : cases) {
        driveAt(c.speed);
        car_.surfaceKind = c.surface;
        Ffb_Rumble(&car_);
        // At 1.0 the car makes 2 units, the lowest speed that rumbles; below it Ffb_gSurface keeps
        // its old value.
        if (c.speed >= 1) {  // slower, the rumble stops before the surface is looked at
            EXPECT_EQ(Ffb_gSurface, c.surface);
        }
        if (c.magnitude == 0) {
            EXPECT_EQ(Ffb_gRumbleOn, 0) << c.speed << " on " << c.surface;
            EXPECT_EQ(rumble().playing, 0);
            continue;
        }
        EXPECT_EQ(rumble().playing, 1) << c.speed << " on " << c.surface;
        EXPECT_EQ(rumble().typeSpecific.periodic.magnitude, uint32_t(c.magnitude)) << c.speed << " on " << c.surface;
        EXPECT_EQ(rumble().typeSpecific.periodic.period, c.period) << c.speed << " on " << c.surface;
    }
    // Surface 6 leaves it as it was; the same pair again sends nothing.
    driveAt(10);
    car_.surfaceKind = 2;
    Ffb_Rumble(&car_);
    // Taken after a rumble has been sent. The repeat with the same values and the faster run on
    // surface 6 must both leave this count alone.
    const size_t updates = haptic->named("update").size();
    Ffb_Rumble(&car_);
    driveAt(50);
    car_.surfaceKind = 6;
    Ffb_Rumble(&car_);
    EXPECT_EQ(haptic->named("update").size(), updates);
    EXPECT_EQ(rumble().typeSpecific.periodic.magnitude, 4000u);
}

TEST_F(ForceFeedback, OneJoltAtATimeAndTheFirstGearEventMakesNone) {
    plug();
    Ffb_Jolt(90, 200, 6000);
    Ffb_Jolt(270, 400, 9000);  // the same tick: dropped
    // Ffb_Jolt takes degrees and milliseconds, while the slot holds hundredths of a degree and
    // microseconds: 90 becomes 9000 and 200 becomes 200000.
    EXPECT_EQ(jolt().directions[0], 9000);
    EXPECT_EQ(jolt().params.duration, 200000u);
    EXPECT_EQ(jolt().typeSpecific.constant.magnitude, 6000);
    // A tick is 8 ms, so a jolt of 200 ms lasts 25 ticks. At 24 the next one is still dropped; one
    // tick later it is taken.
    Sim_gTick += 200 / 8 - 1;
    Ffb_Jolt(270, 400, 9000);
    EXPECT_EQ(jolt().directions[0], 9000) << "still running";
    ++Sim_gTick;
    Ffb_Jolt(270, 400, 9000);
    EXPECT_EQ(jolt().directions[0], 27000);

    // 100 ticks are 800 ms, well past the 400 ms of the last jolt, so a jolt missing after this is
    // not due to one still running.
    Sim_gTick += 100;
    driveAt(20);
    car_.gear = 3;
    car_.engineSpeed = 3500;
    Ffb_GearChange(&car_);
    EXPECT_EQ(Ffb_gLastGear, 3);
    EXPECT_EQ(jolt().directions[0], 27000) << "the first gear event only records the gear";
    car_.gear = 4;
    Ffb_GearChange(&car_);
    EXPECT_EQ(jolt().directions[0], 100) << "up: 1 degree";
    EXPECT_EQ(jolt().params.duration, 200000u);
    // Both gear jolts expected here are the engine speed plus 2700: 3500 gives 6200, and 1500
    // further down gives 4200.
    EXPECT_EQ(jolt().typeSpecific.constant.magnitude, 6200);
    Sim_gTick += 100;
    car_.gear = 2;
    car_.engineSpeed = 1500;
    Ffb_GearChange(&car_);
    EXPECT_EQ(jolt().directions[0], 18100) << "down: 181 degrees";
    EXPECT_EQ(jolt().typeSpecific.constant.magnitude, 4200);
    // Into reverse while still rolling forward: the buzz for 32 task runs.
    car_.gear = 0;
    Ffb_GearChange(&car_);
    // 40000 microseconds is 25 Hz, a period the surface rumble would not give at this speed.
    EXPECT_EQ(rumble().typeSpecific.periodic.period, 40000u);
    EXPECT_EQ(Ffb_gRumbleStop, 32);
    // Each run of the task takes one off Ffb_gRumbleStop, and the run that reaches zero stops the
    // buzz.
    for (int run = 0; run < 32; ++run)
        Ffb_RaceTask(&car_);
    EXPECT_EQ(Ffb_gRumbleStop, 0);
    EXPECT_EQ(rumble().playing, 0);
}

TEST_F(ForceFeedback, JoltsTakeTheirSideFromTheHit) {
    plug();
    // The car and the road both face +z, so turning the sign of orientation[2][2] is enough to set
    // the car against the road. That swaps left and right: side -1 gives 270 degrees facing along
    // the road and 90 facing against it.
    Fix_MatIdentity(car_.orientation);
    car_.roadForward = {0, 0, kFixOne};
    struct Case {
        double speed;
        int32_t side;
        bool backwards;  // the car faces against the road
        uint32_t direction, duration;
        int32_t magnitude;
    } walls[] = {
        {20, 1, false, 9000, 200000, 10000},  // 44 units
        {15, 1, false, 9000, 300000, 9000},  // 33 units
        {5, -1, false, 27000, 400000, 7000},  // 11 units
        {5, -1, true, 9000, 400000, 7000},   {2, 0, false, 0, 0, 0},  // head-on below 6 units: none
        {4, 0, false, 0, 400000, 7000},
    };
    for (const Case &c : walls) {
        // 800 ms, longer than the longest wall jolt of 400 ms; without the wait the next jolt
        // would be dropped.
        Sim_gTick += 100;
        driveAt(c.speed);
        car_.orientation[2][2] = c.backwards ? -kFixOne : kFixOne;
        // The case without a jolt follows one at 9000, and a head-on jolt would write 0, so an
        // unchanged direction does show that nothing was sent.
        const int32_t before = jolt().directions[0];
        Ffb_WallJolt(&car_, c.side);
        if (c.duration == 0) {
            EXPECT_EQ(jolt().directions[0], before) << "no jolt";
            continue;
        }
        EXPECT_EQ(uint32_t(jolt().directions[0]), c.direction) << c.speed << " side " << c.side;
        EXPECT_EQ(jolt().params.duration, c.duration) << c.speed << " side " << c.side;
        EXPECT_EQ(jolt().typeSpecific.constant.magnitude, c.magnitude);
    }
    // A knocked object on the right, and one already lying on the left.
    car_.orientation[2][2] = kFixOne;
    Sim_gTick += 100;
    driveAt(10);  // 22 units
    Ffb_ObjectJolt(&car_, -1, 5);
    EXPECT_EQ(jolt().directions[0], 3000);
    // Half the speed units come off the 600 ms: 22 units leave 589 ms. An object already lying
    // loses another 350 ms and ends at 239.
    EXPECT_EQ(jolt().params.duration, uint32_t(600 - 11) * 1000);
    EXPECT_EQ(jolt().typeSpecific.constant.magnitude, 16 * 22 + 8500);
    Sim_gTick += 100;
    Ffb_ObjectJolt(&car_, 0, -5);
    EXPECT_EQ(jolt().directions[0], 33000);
    EXPECT_EQ(jolt().params.duration, uint32_t(600 - 11 - 350) * 1000);
    EXPECT_EQ(jolt().typeSpecific.constant.magnitude, 6500 - 4 * 22);
    // Another car hits it at the front right corner.
    carObj other{};
    Sim_gTick += 100;
    // The hit is placed relative to the car's centre: 2.0 ahead, close to the front at 2.2, and
    // slightly to the right.
    car_.impactPoint = {car_.position.x + metres(0.1), 0, car_.position.z + metres(2)};
    Ffb_CarHitJolt(&other, &car_, metres(0.5));
    EXPECT_EQ(jolt().directions[0], 4500);
    EXPECT_EQ(jolt().params.duration, 400000u);
    EXPECT_EQ(jolt().typeSpecific.constant.magnitude, 9000);
}

TEST_F(ForceFeedback, LandingsJoltAndAHeldReplayFeelsNothing) {
    plug();
    driveAt(10);
    // The landing is told by the change between two runs: a count above zero sets Ffb_gInAir, and
    // the next run that finds zero clears it and makes the jolt.
    car_.airborneCount = 2;
    Ffb_RaceTask(&car_);
    EXPECT_EQ(Ffb_gInAir, 1);
    car_.airborneCount = 0;
    Sim_gTick = 2002;  // Sc32 run 1001: odd
    Ffb_RaceTask(&car_);
    EXPECT_EQ(Ffb_gInAir, 0);
    EXPECT_EQ(jolt().directions[0], 2000);
    EXPECT_EQ(jolt().params.duration, 580000u);
    EXPECT_EQ(Ffb_gTaskCount, 1);
    EXPECT_EQ(Ffb_gRumbleOn, 0) << "no rumble in the landing's run";
    Ffb_RaceTask(&car_);
    EXPECT_EQ(Ffb_gRumbleOn, 1);
    EXPECT_EQ(Ffb_gTaskCount, 0);
    Ffb_RaceTask(&car_);
    EXPECT_EQ(Ffb_gSpringOn, 1) << "the spring every sixth run";
    // The counter runs down by one each time; the run that finds it at zero sends the spring and
    // sets it to 5, which makes six runs from one spring to the next.
    EXPECT_EQ(Ffb_gTaskCount, 5);

    // A replay held: rumble and spring stop, and no jolt is felt.
    GameSetup_gData.gameMode = kReplayPlaying;
    Replay_gState = kReplayDataEnded;
    // 500 ticks are 4000 ms, so the landing's 580 ms are long over and only the held replay can
    // keep the next jolt back.
    Sim_gTick += 500;
    // More than a question: when the answer is no, the call also stops the rumble and the spring.
    EXPECT_EQ(Ffb_CarFelt(&car_), 0);
    EXPECT_EQ(Ffb_gRumbleOn, 0);
    EXPECT_EQ(Ffb_gSpringOn, 0);
    Ffb_ScrapeJolt(&car_, 5000);
    EXPECT_EQ(jolt().directions[0], 2000);
    Replay_gState = kReplayPlaying;
    // Made in the same tick as the refused one, so a jolt that was not felt must not have taken up
    // the time of the next.
    Ffb_ScrapeJolt(&car_, 5000);
    EXPECT_EQ(jolt().directions[0], 27000);
    EXPECT_EQ(jolt().params.duration, 90000u);
}

// The platform's joystick records carry no product name, so the vendor's
// device is told by the flag alone here.
TEST_F(ForceFeedback, ThePreviewRestartsWithTheGainExceptOnTheVendorsDevice) {
    for (const bool vendor : {false, true}) {
        plug();
        EXPECT_EQ(Ffb_gVendorDevice, 0);
        // Set after plug, because starting force feedback leaves the flag at 0 for this stick.
        Ffb_gVendorDevice = vendor ? 1 : 0;
        Ffb_StartTestEffect();
        EXPECT_EQ(rumble().typeSpecific.periodic.magnitude, 5000u);
        EXPECT_EQ(rumble().playing, 1);
        // Starting the preview makes a run call of its own, which must not count as the restart
        // checked below.
        haptic->calls.clear();
        Ffb_SetTestGain(30);
        ASSERT_EQ(haptic->named("gain").size(), 1u);
        EXPECT_EQ(haptic->named("gain")[0].value, 30);
        EXPECT_EQ(haptic->named("run").size(), vendor ? 0u : 1u) << (vendor ? "vendor" : "other");
        Ffb_StopTestEffect();
        EXPECT_EQ(Ffb_gRumbleOn, 0);
        // The next pass plugs in from the beginning, so effects, devices and schedule must be gone
        // by then.
        unplug();
    }
}

}  // namespace
