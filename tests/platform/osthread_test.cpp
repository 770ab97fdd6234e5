/*
 * Checks events, threads and critical sections through the handles the os* calls return. A wait
 * gives the index of the object that was signalled (0 for a single one), OsWaitTimeout or
 * OsWaitFailed. Thread functions report to the test through exit codes and namespace-level
 * atomics, which the tests reset before starting a thread. Terminating a thread takes effect where
 * it waits or sleeps through this layer, so several tests first bring the thread to a known point
 * and only then terminate it.
 */
#include "platform/osthread.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Rounds down to whole milliseconds, so 59.9 ms counts as 59.
int64_t msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(OsEvent, AutoResetIsClearedByTheWaitThatTakesIt) {
    // The first argument chooses manual reset, the second the initial state: this event resets
    // itself and starts clear.
    OsWaitHandle event = osCreateEvent(false, false);
    EXPECT_EQ(osWaitForObject(event, 0), OsWaitTimeout);
    osSetEvent(event);
    osSetEvent(event);  // signalling twice still wakes once
    EXPECT_EQ(osWaitForObject(event, 0), 0u);
    EXPECT_EQ(osWaitForObject(event, 0), OsWaitTimeout);
    osCloseObject(event);
}

// Waits do not consume the signal of a manual-reset event, so two in a row succeed until
// osResetEvent clears it.
TEST(OsEvent, ManualResetStaysSignalledUntilReset) {
    OsWaitHandle event = osCreateEvent(true, true);
    EXPECT_EQ(osWaitForObject(event, 0), 0u);
    EXPECT_EQ(osWaitForObject(event, 0), 0u);
    osResetEvent(event);
    EXPECT_EQ(osWaitForObject(event, 0), OsWaitTimeout);
    osCloseObject(event);
}

TEST(OsEvent, WaitTimesOutAfterItsTime) {
    OsWaitHandle event = osCreateEvent(false, false);
    auto start = Clock::now();
    EXPECT_EQ(osWaitForObject(event, 60), OsWaitTimeout);
    // One less than the 60 waited for, which leaves room for rounding.
    EXPECT_GE(msSince(start), 59);
    osCloseObject(event);
}

TEST(OsEvent, WaitAnyReturnsTheObjectSetByAnotherThread) {
    OsWaitHandle events[3] = {osCreateEvent(false, false), osCreateEvent(false, false), osCreateEvent(false, false)};
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        osSetEvent(events[2]);
    });
    // The long limit only keeps a failure from hanging the run; the signal is due after about 20
    // ms.
    EXPECT_EQ(osWaitForObjects(3, events, 5000), 2u);
    setter.join();
    // With several signalled, the lowest index wins and only it is taken.
    osSetEvent(events[1]);
    osSetEvent(events[2]);
    EXPECT_EQ(osWaitForObjects(3, events, 0), 1u);
    // Event 2 was left signalled by the wait that took event 1, so it is found now.
    EXPECT_EQ(osWaitForObjects(3, events, 0), 2u);
    for (OsWaitHandle e : events)
        osCloseObject(e);
}

// A closed handle must go on failing in every call, even once its place is used again, so a new
// handle may not repeat the old value.
TEST(OsEvent, ClosedOrBadHandlesFail) {
    OsWaitHandle event = osCreateEvent(false, false);
    osCloseObject(event);
    EXPECT_EQ(osSetEvent(event), 0);
    EXPECT_EQ(osWaitForObject(event, 0), OsWaitFailed);
    EXPECT_EQ(osCloseObject(event), 0);
    // A new event may take the freed slot; the old handle still fails.
    OsWaitHandle next = osCreateEvent(false, true);
    EXPECT_NE(next, event);
    EXPECT_EQ(osSetEvent(event), 0);
    EXPECT_EQ(osWaitForObject(next, 0), 0u);
    osCloseObject(next);
    // Waiting on no objects is an error, not a timeout.
    EXPECT_EQ(osWaitForObjects(0, &next, 0), OsWaitFailed);
}

std::atomic<int> gRuns{0};

// The pointer parameter carries a plain number, which comes back as the exit code and shows that
// both were passed through whole.
uint32_t countAndReturn(void *parameter) {
    ++gRuns;
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(parameter));
}

// Until it is resumed the thread has an id and a handle but runs none of its function: the wait
// times out, gRuns stays 0 and the exit code reads OsStillActive.
TEST(OsThread, SuspendedThreadRunsOnlyAfterResume) {
    gRuns = 0;
    uint32_t id = 0;
    OsWaitHandle thread =
        osCreateThread(0, countAndReturn, reinterpret_cast<void *>(uintptr_t{42}), OsCreateSuspended, &id);
    ASSERT_NE(thread, 0u);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(osGetThreadId(thread), id);
    EXPECT_EQ(osWaitForObject(thread, 50), OsWaitTimeout);
    EXPECT_EQ(gRuns, 0);
    uint32_t code = 0;
    osGetExitCodeThread(thread, &code);
    EXPECT_EQ(code, OsStillActive);

    EXPECT_EQ(osResumeThread(thread), 1);
    EXPECT_EQ(osWaitForObject(thread, 5000), 0u);
    EXPECT_EQ(gRuns, 1);
    osGetExitCodeThread(thread, &code);
    EXPECT_EQ(code, 42u);
    // An ended thread stays signalled.
    EXPECT_EQ(osWaitForObject(thread, 0), 0u);
    osCloseObject(thread);
}

// Global because the thread function reads it; the test must create the event before it starts the
// thread.
OsWaitHandle gNeverSet = 0;

uint32_t waitForever(void *) {
    osWaitForObject(gNeverSet, OsInfinite);
    // Returned only if the wait came back normally, so a 7 in place of the terminate code would
    // show that the thread ran on.
    return 7;
}

// Has no return statement, so it relies on osExitThread not coming back.
uint32_t exitEarly(void *) { osExitThread(5); }

TEST(OsThread, TerminatedThreadEndsInItsWaitWithTheGivenCode) {
    gNeverSet = osCreateEvent(false, false);
    OsWaitHandle thread = osCreateThread(0, waitForever, nullptr, 0, nullptr);
    // Besides showing that the thread is alive, the 30 ms give it time to reach its wait.
    EXPECT_EQ(osWaitForObject(thread, 30), OsWaitTimeout);
    EXPECT_EQ(osTerminateThread(thread, 3), 1);
    // ASSERT, because the exit code means nothing while the thread still runs.
    ASSERT_EQ(osWaitForObject(thread, 5000), 0u);
    uint32_t code = 0;
    osGetExitCodeThread(thread, &code);
    EXPECT_EQ(code, 3u);
    // The event it waited on is intact.
    osSetEvent(gNeverSet);
    // The event still accepts a signal and hands it to this wait, so the ended thread left no
    // waiter behind to take it.
    EXPECT_EQ(osWaitForObject(gNeverSet, 0), 0u);
    osCloseObject(thread);
    osCloseObject(gNeverSet);

    thread = osCreateThread(0, exitEarly, nullptr, 0, nullptr);
    ASSERT_EQ(osWaitForObject(thread, 5000), 0u);
    osGetExitCodeThread(thread, &code);
    EXPECT_EQ(code, 5u);
    osCloseObject(thread);
}

uint32_t returnAtOnce(void *parameter) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(parameter)); }

// A thread that ends before its creator wakes from the start hand-shake must
// not take its object with it.
TEST(OsThread, ThreadEndingAtOnceKeepsItsHandleAndCode) {
    // Repeated because the outcome depends on which thread runs first. A different parameter each
    // round means that a code left over from an earlier thread would be noticed.
    for (uintptr_t i = 1; i <= 200; ++i) {
        OsWaitHandle thread = osCreateThread(0, returnAtOnce, reinterpret_cast<void *>(i), 0, nullptr);
        ASSERT_NE(thread, 0u);
        ASSERT_EQ(osWaitForObject(thread, 5000), 0u);
        uint32_t code = 0;
        ASSERT_EQ(osGetExitCodeThread(thread, &code), 1);
        EXPECT_EQ(code, i);
        osCloseObject(thread);
    }
}

// Works on the calling thread itself: 3 is refused, while OsPriorityHighest is accepted and read
// back.
TEST(OsThread, PriorityKeepsTheSevenValuesOnly) {
    OsWaitHandle self = osOpenCurrentThread();
    EXPECT_EQ(osGetThreadId(self), osGetCurrentThreadId());
    EXPECT_EQ(osSetThreadPriority(self, 3), 0);
    EXPECT_EQ(osSetThreadPriority(self, OsPriorityHighest), 1);
    EXPECT_EQ(osGetThreadPriority(self), OsPriorityHighest);
    // Set back to normal because the tests that follow run on this same thread.
    EXPECT_EQ(osSetThreadPriority(self, OsPriorityNormal), 1);
    osCloseObject(self);
}

TEST(OsCriticalSection, IsReentrantForItsOwnerOnly) {
    OsCriticalSection section;
    osInitializeCriticalSection(&section);
    osEnterCriticalSection(&section);
    osEnterCriticalSection(&section);
    // Tries from a second thread, as the owner's own attempt would succeed at any depth. It leaves
    // again if it got in, so a probe does not change the section's state, and the join makes the
    // result ready to read.
    auto othersCanEnter = [&] {
        bool entered = false;
        std::thread other([&] {
            entered = osTryEnterCriticalSection(&section);
            if (entered)
                osLeaveCriticalSection(&section);
        });
        other.join();
        return entered;
    };
    EXPECT_FALSE(othersCanEnter());
    osLeaveCriticalSection(&section);
    // Two enters need two leaves; after the first one the section is still held at depth one.
    EXPECT_FALSE(othersCanEnter());
    osLeaveCriticalSection(&section);
    EXPECT_TRUE(othersCanEnter());
    osDeleteCriticalSection(&section);
}

// A terminated thread ends where its own code waits, never inside the work
// in between, and leaves on its way out the critical sections it took.
OsCriticalSection gHeld;
// 0 before the section is held, 1 once both levels are taken, 2 if the code after the wait ever
// runs.
std::atomic<int> gHeldStage{0};
OsWaitHandle gHeldWake = 0;

uint32_t holdAndWait(void *) {
    osEnterCriticalSection(&gHeld);
    osEnterCriticalSection(&gHeld);  // twice: both levels must go
    gHeldStage = 1;
    osWaitForObject(gHeldWake, OsInfinite);
    gHeldStage = 2;  // never reached
    return 9;
}

TEST(OsThread, ATerminatedThreadLeavesTheCriticalSectionsItHeld) {
    osInitializeCriticalSection(&gHeld);
    gHeldStage = 0;
    gHeldWake = osCreateEvent(false, false);
    OsWaitHandle thread = osCreateThread(0, holdAndWait, nullptr, 0, nullptr);
    // Polls for up to about five seconds. Terminating before stage 1 could end the thread before
    // it holds anything, and the test would prove nothing.
    for (int i = 0; i < 5000 && gHeldStage == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(gHeldStage.load(), 1);
    EXPECT_FALSE(osTryEnterCriticalSection(&gHeld));
    EXPECT_EQ(osTerminateThread(thread, 4), 1);
    ASSERT_EQ(osWaitForObject(thread, 5000), 0u);
    uint32_t code = 0;
    osGetExitCodeThread(thread, &code);
    EXPECT_EQ(code, 4u);
    EXPECT_EQ(gHeldStage.load(), 1);
    // Succeeds only if both levels were released, since one remaining level would still shut this
    // thread out. ASSERT, because leaving a section that was not entered would be wrong.
    ASSERT_TRUE(osTryEnterCriticalSection(&gHeld));
    osLeaveCriticalSection(&gHeld);
    osCloseObject(thread);
    osCloseObject(gHeldWake);
    osDeleteCriticalSection(&gHeld);
}

// Terminated in the middle of a blocking read, the thread finishes the read
// and the work after it, and ends in the sleep that follows.
int gPipe[2];
std::atomic<int> gReadStage{0};
// Starts at -1, which no byte total from 0 to 8 can equal, so an unfinished read loop is
// recognisable.
std::atomic<ssize_t> gReadBytes{-1};

uint32_t readThenSleep(void *) {
    gReadStage = 1;
    char buffer[8];
    ssize_t got = 0;
    // A pipe read returns what is there: the first call can give the 4 bytes of "half", and the
    // next blocks until "full" arrives.
    while (got < 8) {
        ssize_t n = read(gPipe[0], buffer + got, size_t(8 - got));
        if (n <= 0)
            break;
        got += n;
    }
    gReadBytes = got;
    gReadStage = 2;
    // Never ends by itself. The sleep is where a terminate can take effect, so the bytes and the
    // stage are stored before it.
    for (;;)
        osSleep(1);
}

TEST(OsThread, ATerminateDuringAReadTakesEffectAtTheNextSleep) {
    ASSERT_EQ(pipe(gPipe), 0);
    gReadStage = 0;
    gReadBytes = -1;
    OsWaitHandle thread = osCreateThread(0, readThenSleep, nullptr, 0, nullptr);
    ASSERT_EQ(write(gPipe[1], "half", 4), 4);
    for (int i = 0; i < 5000 && gReadStage == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Stage 1 is set just before the first read, so the pause lets the thread take "half" and
    // block again.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // in read() for the rest
    EXPECT_EQ(osTerminateThread(thread, 6), 1);
    EXPECT_EQ(osWaitForObject(thread, 50), OsWaitTimeout);  // still reading
    // Still 1, so the terminate did not break into the read.
    EXPECT_EQ(gReadStage.load(), 1);
    ASSERT_EQ(write(gPipe[1], "full", 4), 4);
    ASSERT_EQ(osWaitForObject(thread, 5000), 0u);
    // 4 + 4 bytes: the read interrupted by nothing went on to its full count before the thread
    // ended.
    EXPECT_EQ(gReadBytes.load(), 8);
    uint32_t code = 0;
    osGetExitCodeThread(thread, &code);
    EXPECT_EQ(code, 6u);
    osCloseObject(thread);
    close(gPipe[0]);
    close(gPipe[1]);
}

}  // namespace
