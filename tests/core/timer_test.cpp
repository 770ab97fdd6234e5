#include "core/core.h"
#include "core/timer_internal.h"
#include "platform/platform.h"
#include "waituntil.h"

#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

size_t threadsOfProcess() {
    size_t n = 0;
    for ([[maybe_unused]] auto &entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER), 0);
        savedPin_ = Config_gUseOnlyOneCPU;
        Config_gUseOnlyOneCPU = 0;
    }
    void TearDown() override {
        stoptimer();
        cleartimercallbacks();
        Config_gUseOnlyOneCPU = savedPin_;
    }

private:
    int32_t savedPin_ = 0;
};

TEST_F(TimerTest, RateRules) {
    struct Case {
        int32_t asked;
        int32_t rate;  // Timer_gRate afterwards
        uint32_t period;  // Timer_gPeriod afterwards
    };
    const Case cases[] = {
        {0, 100, 655360}, {-5, 100, 655360},   {20000, 100, 655360},
        {1001, 0, 65470}, {1000, 1000, 65536}, {128, 128, 512000},
    };
    for (const Case &c : cases) {
        starttimer(c.asked);
        EXPECT_EQ(Timer_gPeriod, c.period) << c.asked;
        // A start that sees no tick within ten periods (10 ms at 1000 Hz, so
        // possible on a busy machine) leaves the timer off.
        if (c.rate == 1000 && Timer_gRate == 0 && Timer_gTicks == 0)
            continue;
        EXPECT_EQ(Timer_gRate, c.rate) << c.asked;
        // A running timer has ticked before the start returned.
        if (c.rate != 0) {
            EXPECT_GT(Timer_gTicks, 0u) << c.asked;
        }
        stoptimer();
        EXPECT_EQ(Timer_gRate, 0);
        EXPECT_EQ(Timer_gWakeEvent, 0u);
    }
}

// A table change left half done (a fatal error inside it) must not keep the
// ticks of the next timer from counting: every stop clears the busy count,
// whether a timer ran or not.
TEST_F(TimerTest, EveryStopClearsTheCallbacksBusyCount) {
    Timer_gCallbacksBusy = 2;
    stoptimer();
    EXPECT_EQ(Timer_gCallbacksBusy.load(), 0);
    starttimer(128);
    Timer_gCallbacksBusy = 1;
    stoptimer();
    EXPECT_EQ(Timer_gCallbacksBusy.load(), 0);
    starttimer(128);
    EXPECT_EQ(Timer_gRate, 128);
    stoptimer();
}

TEST_F(TimerTest, RunsASecondAt128HzAndASecondStartLeavesOneThread) {
    size_t before = threadsOfProcess();
    starttimer(100);
    ASSERT_EQ(Timer_gRate, 100);
    size_t withTimer = threadsOfProcess();
    EXPECT_GT(withTimer, before);

    starttimer(128);
    ASSERT_EQ(Timer_gRate, 128);
    // The old thread has ended (the kernel may take a moment to drop it).
    EXPECT_TRUE(waitUntil([&] { return threadsOfProcess() == withTimer; }, 500));
    EXPECT_EQ(Debug_gAbortHook, cleartimercallbacks);

    // The pacing target is kept across starts: a timer that ran less than a
    // second ago leaves a backlog, caught up at one tick a millisecond
    // within 150 ms.
    platformDelay(200);
    uint32_t pollStart = Timer_gPollTicks;
    uint32_t ticksStart = Timer_gTicks;
    uint32_t start = platformGetTicks();
    platformDelay(1000);
    uint32_t elapsed = platformGetTicks() - start;
    uint32_t ticks = Timer_gTicks - ticksStart;
    uint32_t expected = elapsed * 128 / 1000;
    // Wakes that come while the timer thread is still busy merge into one
    // (its event is auto-reset), so a loaded machine loses a few ticks.
    EXPECT_GE(ticks, expected - expected / 4) << elapsed;
    EXPECT_LE(ticks, expected + 13) << elapsed;
    EXPECT_EQ(Timer_gPollTicks - pollStart, Timer_gTicks - ticksStart);

    stoptimer();
    EXPECT_EQ(Debug_gAbortHook, nullptr);
    EXPECT_TRUE(waitUntil([&] { return threadsOfProcess() == withTimer - 1; }, 500));
}

std::atomic<int> gCalls[9];
template <int N>
void countingCallback() {
    ++gCalls[N];
}
const TimerCallback kCallbacks[9] = {countingCallback<0>, countingCallback<1>, countingCallback<2>,
                                     countingCallback<3>, countingCallback<4>, countingCallback<5>,
                                     countingCallback<6>, countingCallback<7>, countingCallback<8>};

TEST_F(TimerTest, CallbackTableStaysPackedAndHoldsEight) {
    for (TimerCallback fn : kCallbacks)
        addtimercallback(fn);
    addtimercallback(kCallbacks[0]);  // already there
    for (int slot = 0; slot < TIMER_CALLBACK_SLOTS; ++slot)
        EXPECT_EQ(timercallback(slot), kCallbacks[slot]);

    cleartimercallbacks();
    for (int i = 0; i < 5; ++i)
        addtimercallback(kCallbacks[i]);
    removetimercallback(kCallbacks[2]);
    const TimerCallback expected[8] = {kCallbacks[0], kCallbacks[1], kCallbacks[3], kCallbacks[4]};
    for (int slot = 0; slot < TIMER_CALLBACK_SLOTS; ++slot)
        EXPECT_EQ(timercallback(slot), expected[slot]) << slot;
    removetimercallback(kCallbacks[8]);  // not there: no change
    EXPECT_EQ(timercallback(3), kCallbacks[4]);
}

TEST_F(TimerTest, CallbacksRunEachTickAndARemovedOneStops) {
    for (auto &calls : gCalls)
        calls = 0;
    addtimercallback(kCallbacks[0]);
    addtimercallback(kCallbacks[1]);
    starttimer(128);
    ASSERT_EQ(Timer_gRate, 128);
    ASSERT_TRUE(waitUntil([] { return gCalls[1] >= 20; }));

    removetimercallback(kCallbacks[0]);
    int frozen = gCalls[0];
    int secondAtRemoval = gCalls[1];
    platformDelay(100);
    EXPECT_EQ(gCalls[0], frozen);
    EXPECT_GT(gCalls[1], secondAtRemoval);
    // The other callback keeps its place and runs on every tick.
    EXPECT_EQ(timercallback(0), kCallbacks[1]);
    EXPECT_EQ(timercallback(1), nullptr);
}

std::atomic<int> gStopperCalls{0};
void stopFromTheTimerThread() {
    ++gStopperCalls;
    stoptimer();
}

TEST_F(TimerTest, StopFromATickCallbackDoesNotWaitForItself) {
    gStopperCalls = 0;
    addtimercallback(stopFromTheTimerThread);
    starttimer(128);
    // The first tick stopped it, perhaps before the start saw the tick.
    ASSERT_TRUE(waitUntil([] { return Timer_gWakeEvent == 0u; }));
    EXPECT_EQ(Timer_gRate, 0);
    EXPECT_EQ(gStopperCalls, 1);

    // It starts again afterwards.
    removetimercallback(stopFromTheTimerThread);
    starttimer(128);
    EXPECT_EQ(Timer_gRate, 128);
    EXPECT_NE(Timer_gWakeEvent, 0u);
}

std::atomic<int> gWaitTaskCalls{0};
int32_t countingTask(int32_t, int32_t) {
    ++gWaitTaskCalls;
    return 0;
}
int32_t reportingTask(int32_t, int32_t) { return ++gWaitTaskCalls >= 3 ? 0x40 : 0; }

TEST_F(TimerTest, WaitsCountTicks) {
    starttimer(128);
    ASSERT_EQ(Timer_gRate, 128);

    // waitticks polls the tasks while it waits.
    gWaitTaskCalls = 0;
    addtask(countingTask, 1, 0);
    uint32_t before = Timer_gTicks;
    EXPECT_GE(waitticks(6), 0);
    EXPECT_GE(Timer_gTicks - before, 6u);
    EXPECT_GE(gWaitTaskCalls, 1);
    removetask(countingTask);

    // waitpoll ends with the first non-zero result, or after its ticks.
    gWaitTaskCalls = 0;
    addtask(reportingTask, 1, 0);
    EXPECT_EQ(waitpoll(1000), 0x40);
    EXPECT_EQ(gWaitTaskCalls, 3);
    removetask(reportingTask);
    before = Timer_gTicks;
    EXPECT_EQ(waitpoll(5), 0);
    EXPECT_GE(Timer_gTicks - before, 5u);

    // The deadline functions.
    uint32_t deadline = setdeadline(5);
    EXPECT_EQ(deadline - Timer_gTicks, 5u);
    EXPECT_EQ(deadlinepassed(), 0);
    EXPECT_GE(waitdeadline(), 0);
    EXPECT_EQ(deadlinepassed(), 1);
    EXPECT_GE(Timer_gTicks, deadline);

    elapsedticks();
    platformDelay(100);
    uint32_t elapsed = elapsedticks();
    EXPECT_GE(elapsed, 4u);
    EXPECT_LE(elapsed, 26u);
}

}  // namespace
