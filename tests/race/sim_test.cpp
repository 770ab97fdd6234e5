// The race loop on the fake clock: the ticks that run for the frames
// queued, the countdown, the schedules' rates and the pause flow driven by
// keys through the whole input path.
#include <vector>

#include "racefixture.h"

namespace {

using racetest::FakeClock;
using racetest::RaceTest;

int32_t gRuns32, gRuns64;

class RaceLoop : public RaceTest {
protected:
    void SetUp() override {
        RaceTest::SetUp();
        MinFront_Open();
        gRuns32 = gRuns64 = 0;
        Sim_gSchedule32 = Schedule_Create("Sc32", kScheduleEntries);
        Sim_gSchedule64 = Schedule_Create("Sc64", kScheduleEntries);
        Schedule_Insert(
            Sim_gSchedule32, [](void *, ScheduleEntry *) { ++gRuns32; }, nullptr, 8);
        Schedule_Insert(
            Sim_gSchedule64, [](void *, ScheduleEntry *) { ++gRuns64; }, nullptr, 25);
        Sim_StartClock();
        SimQueue_SetLag();
        Sim_RaceStart();
        SimQueue_Reset();
    }
    void TearDown() override {
        Schedule_Free(Sim_gSchedule32);
        Schedule_Free(Sim_gSchedule64);
        Sim_gSchedule32 = Sim_gSchedule64 = nullptr;
        RaceTest::TearDown();
    }
    // Runs the loop until the tick, with the fake clock's input steps.
    void raceUntil(int32_t tick) {
        FakeClock::afterTick = [tick] {
            if (Sim_gTick >= tick)
                Sim_gQuit = 1;
        };
        Sim_RaceLoop();
    }
};

TEST_F(RaceLoop, ThreeQueuedFramesRunTicksZeroToSixAndConsumeFramesZeroToThree) {
    // No frame is sampled; the loop ends when it has to wait the second time
    // (the first wait is for the clock to start).
    int32_t waits = 0;
    FakeClock::inputStep = [] {};
    FakeClock::idle = [&waits] {
        FakeClock::fourTimerTicks();
        if (++waits == 2)
            Sim_gQuit = 1;
    };
    Sim_RaceLoop();
    EXPECT_EQ(Sim_gTicksRun, 7);
    EXPECT_EQ(Sim_gTick, 7);
    EXPECT_EQ(SimQueue_GetReadIndex(), 4u);
    EXPECT_EQ(gRuns64, 7);
    EXPECT_EQ(gRuns32, 4);  // ticks 0, 2, 4 and 6
}

TEST_F(RaceLoop, EachFrameSampledAfterTheResetDrivesTheTwoTicksItPaysFor) {
    // The frame sampled before the loop consumed anything is refused (the
    // queue holds B = 4 frames); the next is queue frame 4, consumed at tick 8.
    std::vector<int32_t> steerAtTick;
    int32_t sampled = 0;
    FakeClock::inputStep = [&sampled] {
        Input_Sample();
        Input_gFrames[0].steer = static_cast<int8_t>(10 + sampled++);
        Input_PutTick();
    };
    FakeClock::afterTick = [&steerAtTick] {
        InputFrame frame;
        SimQueue_GetFrame(0, &frame);
        steerAtTick.push_back(frame.steer);
        if (Sim_gTick >= 14)
            Sim_gQuit = 1;
    };
    Sim_RaceLoop();
    const std::vector<int32_t> expected = {0, 0, 0, 0, 0, 0, 0, 0, 11, 11, 12, 12, 13, 13, 14};
    EXPECT_EQ(steerAtTick, expected);
    // The loop never drew ahead of the frames: one frame, two ticks.
    EXPECT_EQ(Sim_gFramesQueued.load(), 7);
}

TEST_F(RaceLoop, TheCountdownMarksEachOnceAndTheStartAt512AlsoAfterARestart) {
    for (int32_t start = 0; start < 2; ++start) {
        std::vector<int32_t> marks;
        uint8_t step = Sim_gCountdownStep;
        FakeClock::afterTick = [&marks, &step] {
            if (Sim_gCountdownStep != step)
                marks.push_back(Sim_gTick - 1);
            step = Sim_gCountdownStep;
            if (Sim_gTick == 512) {
                EXPECT_EQ(Sim_gStarted, 0);
            }
            if (Sim_gTick == 513) {
                EXPECT_EQ(Sim_gStarted, 1);
            }
            if (Sim_gTick >= 700)
                Sim_gQuit = 1;
        };
        Sim_RaceLoop();
        EXPECT_EQ(marks, (std::vector<int32_t>{320, 384, 448, 512})) << "start " << start;
        EXPECT_EQ(Sim_gCountdownStep, 4);
        Sim_RaceStart();
        SimQueue_Reset();
    }
}

TEST_F(RaceLoop, Sc64RunsEveryTickAndSc32EverySecondTick) {
    raceUntil(100);
    EXPECT_EQ(gRuns64, Sim_gTick);
    EXPECT_EQ(gRuns32, (Sim_gTick + 1) / 2);
}

// Escape, then the pause menu: four downs to "quit race", Enter, left to
// "yes", Enter. Each key is held for one input tick at the given tick.
TEST_F(RaceLoop, EscapePausesAndThePauseMenuQuitsTheRace) {
    constexpr uint8_t kEscape = 0x01, kDown = 0x50, kLeft = 0x4B, kEnter = 0x1C;
    Controls_SetupRaceBindings();
    struct Press {
        int32_t inputTick;
        uint8_t scan;
    };
    const std::vector<Press> presses = {{200, kEscape}, {240, kDown},  {242, kDown}, {244, kDown},
                                        {246, kDown},   {248, kEnter}, {250, kLeft}, {252, kEnter}};
    int32_t inputTick = 0;
    int32_t pausedAt = -1;
    FakeClock::inputStep = [&] {
        for (uint8_t &key : Keys_gDown)
            key = 0;
        for (const Press &p : presses)
            if (p.inputTick == inputTick)
                Keys_gDown[p.scan] = 1;
        ++inputTick;
        Input_Sample();
        Input_PutTick();
        if (Sim_gPaused && pausedAt < 0)
            pausedAt = Sim_gTick;
    };
    FakeClock::afterTick = [] {
        if (Sim_gTick > 2000)
            Sim_gQuit = 1;  // the menu did not end the race
    };
    Sim_RaceLoop();
    EXPECT_GT(pausedAt, 320);
    EXPECT_EQ(Sim_gTick, pausedAt);  // no tick ran while paused
    EXPECT_EQ(Sim_gQuit, 1);
    EXPECT_EQ(Sim_gRestart, 0);
    EXPECT_EQ(Sim_gPaused, 0);
    EXPECT_EQ(Sim_gInputStop.load(), 1);  // the race is over: no more frames
}

TEST_F(RaceLoop, AnEscapeBeforeTick320DoesNotPauseALiveRace) {
    Controls_SetupRaceBindings();
    int32_t inputTick = 0;
    FakeClock::inputStep = [&inputTick] {
        Keys_gDown[0x01] = inputTick++ % 2;
        Input_Sample();
        Input_PutTick();
    };
    raceUntil(318);
    EXPECT_EQ(Sim_gPaused, 0);
    EXPECT_GE(Sim_gTick, 318);
}

int32_t quitAfterAQuarterSecond(int32_t, int32_t) {
    if (Sim_gClock.count64.load() > 32)
        Sim_gQuit = 1;
    return 0;
}

// The real tick timer: a loop entered before the timer's first tick waits
// for it instead of taking the clock for stopped.
TEST(RaceLoopOnTheTimer, ALoopEnteredBeforeTheFirstTickWaitsForIt) {
    initmemory(1000, 10485760);
    GameSetup_gData = {};
    Sim_gClockSource = nullptr;
    starttimer(128);
    Sim_gSchedule32 = Schedule_Create("Sc32", kScheduleEntries);
    Sim_gSchedule64 = Schedule_Create("Sc64", kScheduleEntries);
    Sim_StartClock();
    Sim_RaceStart();
    SimQueue_Reset();
    // With no input thread no frame comes: the loop spins on the four
    // frames of the reset until a polled task ends it.
    addtask(quitAfterAQuarterSecond, 1, 0);
    Sim_RaceLoop();
    removetask(quitAfterAQuarterSecond);
    // Ticks 0..6 for the frames, and one more once real time ran ahead.
    EXPECT_EQ(Sim_gTick, 8);
    EXPECT_GT(Sim_gClock.count64.load(), 32);
    Sim_StopClock();
    stoptimer();
}

}  // namespace
