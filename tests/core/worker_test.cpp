/*
 * Exercises two service threads: one runs a single background function, the other a table of
 * callbacks, both paced by wake events. A test registers a function, waits for the thread's event
 * handle, sets the event and then polls atomic counters that the function raises on the service
 * thread. A handle of 0 means that the thread is not running, which is how starts and stops are
 * observed. Exact counts hold only while no tick timer sets the same events, so the fixture
 * insists on that at the start; the last test runs the timer itself and accepts a range.
 */
#include "core/core.h"
#include "core/worker_internal.h"
#include "platform/platform.h"
#include "waituntil.h"

#include <atomic>
#include <gtest/gtest.h>

namespace {

// With no timer running, the tests wake the threads through their events
// the way the platform's tick timer does.
class ServiceThreads : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Timer_gWakeEvent, 0u) << "no timer may run";
        savedPin_ = Config_gUseOnlyOneCPU;
        Config_gUseOnlyOneCPU = 0;
    }
    // Runs even when an assertion ends a test early, so no service thread is left to disturb the
    // counters of the next test.
    void TearDown() override {
        setbackgroundtask(nullptr);
        stopworker();
        Config_gUseOnlyOneCPU = savedPin_;
    }

private:
    int32_t savedPin_ = 0;
};

std::atomic<int> gBackgroundRuns{0};
std::atomic<uint32_t> gBackgroundThread{0};
void backgroundWork() {
    gBackgroundThread = osGetCurrentThreadId();
    ++gBackgroundRuns;
}

TEST_F(ServiceThreads, BackgroundRunsOncePerWakeAndEndsWithoutAFunction) {
    gBackgroundRuns = 0;
    setbackgroundtask(backgroundWork);
    EventHandle event = Timer_gBackgroundEvent;
    ASSERT_NE(event, 0u) << "the start waits until the event exists";
    // The first run comes with the start, without a wake from the test. That is why the loop below
    // counts from 2 and three wakes end at 4.
    ASSERT_TRUE(waitUntil([] { return gBackgroundRuns == 1; }));
    EXPECT_NE(gBackgroundThread, osGetCurrentThreadId());

    for (int wake = 2; wake <= 4; ++wake) {
        eventset(event);
        ASSERT_TRUE(waitUntil([wake] { return gBackgroundRuns == wake; }));
    }
    platformDelay(20);
    EXPECT_EQ(gBackgroundRuns, 4) << "no run without a wake";

    setbackgroundtask(nullptr);
    EXPECT_EQ(Timer_gBackgroundEvent, 0u) << "the stop waits until the thread has ended";
    EXPECT_EQ(gBackgroundRuns, 4);

    // It starts again.
    setbackgroundtask(backgroundWork);
    EXPECT_NE(Timer_gBackgroundEvent, 0u);
    EXPECT_TRUE(waitUntil([] { return gBackgroundRuns == 5; }));
}

std::atomic<int> gSelfStops{0};
// Here the stop is requested on the very thread that is to end, so it must not wait for that
// thread as a stop from outside does.
void stopsItself() {
    ++gSelfStops;
    setbackgroundtask(nullptr);
}

TEST_F(ServiceThreads, TheBackgroundFunctionCanEndItsOwnThread) {
    gSelfStops = 0;
    setbackgroundtask(stopsItself);
    ASSERT_TRUE(waitUntil([] { return Timer_gBackgroundEvent == 0u; }));
    EXPECT_EQ(gSelfStops, 1);
    setbackgroundtask(backgroundWork);
    EXPECT_NE(Timer_gBackgroundEvent, 0u);
}

std::atomic<int> gWorkerCalls[9];
std::atomic<uint32_t> gWorkerThread{0};
// Each N yields a separate function with its own counter, so the table sees nine different
// callbacks.
template <int N>
void workerCallback() {
    gWorkerThread = osGetCurrentThreadId();
    ++gWorkerCalls[N];
}
const WorkerCallback kWorkers[9] = {workerCallback<0>, workerCallback<1>, workerCallback<2>,
                                    workerCallback<3>, workerCallback<4>, workerCallback<5>,
                                    workerCallback<6>, workerCallback<7>, workerCallback<8>};

TEST_F(ServiceThreads, WorkerRunsItsCallbacksPerWakeAndStopsWhenEmpty) {
    for (auto &calls : gWorkerCalls)
        calls = 0;
    for (WorkerCallback fn : kWorkers)
        addworkercallback(fn);
    // Neither the ninth callback nor this repeat of the first changes the table: slots 0 to 7
    // still hold the first eight in the order they were added.
    addworkercallback(kWorkers[0]);
    for (int slot = 0; slot < WORKER_CALLBACK_SLOTS; ++slot)
        EXPECT_EQ(workercallback(slot), kWorkers[slot]);

    ASSERT_TRUE(waitUntil([] { return Worker_gWakeEvent != 0u; }));
    eventset(Worker_gWakeEvent);
    // Callbacks run in slot order, so once the last slot has counted, the seven before it have run
    // as well.
    ASSERT_TRUE(waitUntil([] { return gWorkerCalls[7] == 1; }));
    EXPECT_NE(gWorkerThread, osGetCurrentThreadId());
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(gWorkerCalls[i], 1) << i;
    EXPECT_EQ(gWorkerCalls[8], 0) << "a ninth callback finds no slot";

    removeworkercallback(kWorkers[3]);
    // A removal closes the gap: callbacks 4 to 7 each move down one slot and the last slot becomes
    // empty.
    EXPECT_EQ(workercallback(3), kWorkers[4]);
    EXPECT_EQ(workercallback(7), nullptr);
    eventset(Worker_gWakeEvent);
    ASSERT_TRUE(waitUntil([] { return gWorkerCalls[7] == 2; }));
    EXPECT_EQ(gWorkerCalls[3], 1);

    // This also removes callbacks 3 and 8, which are not in the table; that must do no harm.
    for (WorkerCallback fn : kWorkers)
        removeworkercallback(fn);
    EXPECT_EQ(Worker_gWakeEvent, 0u) << "the last removal ends the thread";

    // The first addition starts it again.
    addworkercallback(kWorkers[0]);
    ASSERT_TRUE(waitUntil([] { return Worker_gWakeEvent != 0u; }));
    eventset(Worker_gWakeEvent);
    // Two wakes before the restart and this one make three.
    EXPECT_TRUE(waitUntil([] { return gWorkerCalls[0] == 3; }));
    removeworkercallback(kWorkers[0]);
}

std::atomic<int> gSelfRemovals{0};
void removesItself() {
    ++gSelfRemovals;
    removeworkercallback(removesItself);
}

TEST_F(ServiceThreads, AWorkerCallbackCanRemoveItselfAndStopTheWorker) {
    gSelfRemovals = 0;
    addworkercallback(removesItself);
    ASSERT_TRUE(waitUntil([] { return Worker_gWakeEvent != 0u; }));
    eventset(Worker_gWakeEvent);
    ASSERT_TRUE(waitUntil([] { return Worker_gWakeEvent == 0u; }));
    EXPECT_EQ(gSelfRemovals, 1);
    EXPECT_EQ(workercallback(0), nullptr);
}

TEST_F(ServiceThreads, RunPacedByTheTickTimer) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER), 0);
    gBackgroundRuns = 0;
    gWorkerCalls[0] = 0;
    starttimer(128);
    ASSERT_EQ(Timer_gRate, 128);
    platformDelay(200);  // past any backlog of an earlier timer
    setbackgroundtask(backgroundWork);
    addworkercallback(kWorkers[0]);
    platformDelay(250);
    // Both counts are taken before the timer stops. 128 ticks a second for 0.25 s give 32; the
    // limits allow 16 either way for scheduling delays.
    int background = gBackgroundRuns;
    int worker = gWorkerCalls[0];
    stoptimer();
    // About 32 ticks in the quarter second.
    EXPECT_GE(background, 16);
    EXPECT_LE(background, 48);
    EXPECT_GE(worker, 16);
    EXPECT_LE(worker, 48);
    removeworkercallback(kWorkers[0]);
}

}  // namespace
