/*
 * Tests thread creation and killing, events, and the pool of critical sections. Thread entries
 * take no arguments, so a test passes them records, events and counters through globals that must
 * be set before threadcreate. The entries answer through atomics, and the test waits for an event,
 * a counter or the thread's end before it relies on them. The kill tests check from outside that
 * the thread has ended and that what it was using can still be used.
 */
#include "core/core.h"
#include "platform/platform.h"

#include <atomic>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "tools/testsupport/testsupport.h"
#include "waituntil.h"

namespace {

class ThreadTest : public ::testing::Test {
protected:
    // Pinning every thread to the first processor would make parallel test
    // runs crowd one processor.
    void SetUp() override {
        savedPin_ = Config_gUseOnlyOneCPU;
        Config_gUseOnlyOneCPU = 0;
    }
    void TearDown() override { Config_gUseOnlyOneCPU = savedPin_; }

private:
    int32_t savedPin_ = 0;
};

std::atomic<int> gStarted{0};
std::atomic<int> gMainAnswer{-1};
std::atomic<int> gSelfAnswer{-1};
std::atomic<int> gAfterKill{0};
ThreadRecord gRecord;
EventHandle gDone = 0;
EventHandle gNever = 0;

// Runs on the new thread. Given a record instead of THREAD_MAIN, ismainthread tells whether the
// caller is the thread of that record. Both answers are stored before the event is set, so the
// waiting test reads finished values.
void reportThreadIdentity() {
    gMainAnswer = ismainthread(THREAD_MAIN);
    gSelfAnswer = ismainthread(&gRecord);
    ++gStarted;
    eventset(gDone);
}

TEST_F(ThreadTest, CreateFillsTheRecordAndRunsTheEntry) {
    gDone = eventcreate();
    gStarted = 0;
    ThreadRecord record{};
    ASSERT_EQ(threadcreate(reportThreadIdentity, 65536, 1, &gRecord), 1);
    record = gRecord;
    ASSERT_EQ(eventwait(gDone), gDone);
    EXPECT_EQ(gStarted, 1);
    EXPECT_EQ(gMainAnswer, 0);
    EXPECT_EQ(gSelfAnswer, 1);
    EXPECT_NE(record.handle, 0u);
    EXPECT_EQ(record.stacksize, 65536);
    EXPECT_EQ(record.level, 1);
    EXPECT_EQ(record.reserved, 0);
    EXPECT_EQ(record.threadid, osGetThreadId(record.handle));
    EXPECT_EQ(osGetThreadPriority(record.handle), OsPriorityAboveNormal);

    EXPECT_EQ(ismainthread(THREAD_MAIN), 1);
    EXPECT_EQ(ismainthread(&record), 0);
    EXPECT_EQ(ismainthread(THREAD_SELF), 1);
    // The event can wake the test while the thread is still on its way out of eventset, so the
    // thread's end is awaited before the event is closed.
    osWaitForObject(record.handle, 5000);
    osCloseObject(record.handle);
    eventclose(gDone);
}

TEST(ThreadLevels, MapToTheSevenPriorities) {
    // Levels run from -3 to 3, and the outermost two jump to -15 and 15. A level beyond either end
    // is not clamped but gets 0, as 4 and -4 show.
    const struct {
        int32_t level, priority;
    } cases[] = {{-3, -15}, {-2, -2}, {-1, -1}, {0, 0}, {1, 1}, {2, 2}, {3, 15}, {4, 0}, {-4, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(threadlevelpriority(c.level), c.priority) << "level " << c.level;
}

// A second handle to the blocked thread, opened by the thread itself. threadkill closes the one in
// the record, which then can no longer be used to wait for the end or read the exit code.
OsWaitHandle gWatch = 0;

void blockForever() {
    gWatch = osOpenCurrentThread();  // to see the end after threadkill
    // Counted only after gWatch is set, so a test that sees the count can rely on the handle.
    ++gStarted;
    eventwait(gNever);
    ++gAfterKill;
}

void killSelf() {
    ++gStarted;
    threadkill(THREAD_SELF);
    ++gAfterKill;
}

TEST_F(ThreadTest, KillEndsABlockedThreadAndASelfKillEndsAtOnce) {
    gNever = eventcreate();
    gStarted = 0;
    gAfterKill = 0;
    ThreadRecord blocked{};
    ASSERT_EQ(threadcreate(blockForever, 0, 0, &blocked), 1);
    while (gStarted == 0)
        threadsleep(1);
    ThreadRecord self{};
    ASSERT_EQ(threadcreate(killSelf, 0, 0, &self), 1);
    // A thread that kills itself leaves the handle in its creator's record open, so the test can
    // wait on it and has to close it.
    EXPECT_EQ(osWaitForObject(self.handle, 5000), 0u);
    osCloseObject(self.handle);

    // Starts at 1 so that the 0 expected below must have been written by the successful query.
    uint32_t code = 1;
    threadkill(&blocked);
    EXPECT_EQ(osGetExitCodeThread(blocked.handle, &code), 0);  // handle closed
    ASSERT_EQ(osWaitForObject(gWatch, 5000), 0u);
    EXPECT_EQ(osGetExitCodeThread(gWatch, &code), 1);
    EXPECT_EQ(code, 0u);
    osCloseObject(gWatch);
    // The event stays usable and the killed thread never went on.
    eventset(gNever);
    // A wait uses up the signal, so finding the event still set shows that the killed thread is no
    // longer waiting on it.
    EXPECT_EQ(eventpoll(gNever), 1);
    EXPECT_EQ(gAfterKill, 0);
    eventclose(gNever);
}

TEST(Events, PollAndTimedWaits) {
    EventHandle a = eventcreate();
    EventHandle b = eventcreate();
    EventHandle both[2] = {a, b};
    EXPECT_EQ(eventpoll(a), 0);
    // A wait that times out returns 0, otherwise the handle that was signalled. Being waited for
    // resets an event, so b no longer counts once the next line but one has returned it.
    EXPECT_EQ(waitobjects(2, both, 20), 0u);
    eventset(b);
    EXPECT_EQ(waitobjects(2, both, 20), b);
    eventset(a);
    EXPECT_EQ(eventwaitany(2, both), a);
    eventset(a);
    EXPECT_EQ(eventpoll(a), 1);
    EXPECT_EQ(eventpoll(a), 0);
    eventclose(a);
    EXPECT_EQ(eventwait(a), 0u);  // a closed handle fails
    eventclose(b);
}

TEST(CriticalPool, FreedRecordsCarryTheMarkerAndAreReused) {
    CriticalRecord *first = createcritical();
    ASSERT_NE(first, nullptr);
    // The same thread may enter twice, and each entry needs its own leave before the record goes
    // back to the pool.
    EXPECT_EQ(entercritical(first), 1);
    EXPECT_EQ(entercritical(first), 1);
    leavecritical(first);
    leavecritical(first);
    deletecritical(first);
    // The record may still be read after deletion because its memory stays with the pool. The next
    // creation hands out the same record.
    EXPECT_EQ(first->marker, CRITICAL_FREE_MARKER);
    EXPECT_EQ(createcritical(), first);
    deletecritical(first);

    // More than a refill's worth still works.
    CriticalRecord *many[CRITICAL_POOL_REFILL * 2 + 1];
    for (auto &record : many) {
        record = createcritical();
        ASSERT_NE(record, nullptr);
    }
    for (auto &record : many)
        deletecritical(record);

    // A null record is refused by entercritical with 0 and ignored by the other two.
    EXPECT_EQ(entercritical(nullptr), 0);
    leavecritical(nullptr);
    deletecritical(nullptr);
}

// threadkill of a thread that keeps reading a file: the kill takes effect at
// the thread's sleep between reads, never inside a read (where it would
// leave the file lock taken), and the file layer is free for everyone else
// afterwards.
std::string gBigFile;
// Large enough that a thread reading in a loop spends much of its time inside a read, where the
// kill is meant to reach it.
constexpr int32_t kBigFileBytes = 4 << 20;
std::atomic<bool> gInRead{false};
std::atomic<bool> gUnwoundInRead{false};
std::atomic<bool> gUnwound{false};
std::atomic<int32_t> gReads{0};
std::atomic<int32_t> gShortReads{0};

void readFileForEver() {
    // The destructor runs when the kill unwinds the thread's stack and notes whether a read was
    // under way. gUnwound is set last because the test waits for it and then looks at
    // gUnwoundInRead.
    struct Unwound {
        ~Unwound() {
            gUnwoundInRead = gInRead.load();
            gUnwound = true;
        }
    } unwound;
    std::vector<char> buffer(kBigFileBytes);
    WinFileHandle file = 0;
    if (!openwinfile(gBigFile.c_str(), WINFILE_MODE_OPEN, 0, &file))
        return;
    for (;;) {
        gInRead = true;
        // Back to the start each time, so that a complete read always returns kBigFileBytes and a
        // smaller count means a disturbed read.
        seekwinfile(file, 0);
        if (readwinfile(file, buffer.data(), kBigFileBytes) != kBigFileBytes)
            ++gShortReads;
        // Cleared before the sleep, so an unwinding that starts there finds false and one that
        // starts inside the read finds true.
        gInRead = false;
        ++gReads;
        threadsleep(0);
    }
}

TEST_F(ThreadTest, AThreadKilledWhileReadingAFileEndsAtItsSleepWithTheFileLayerFree) {
    testsupport::TempDir dir;
    gBigFile = dir.file("big");
    {
        std::FILE *f = std::fopen(gBigFile.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::vector<char> bytes(kBigFileBytes, 'x');
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::fclose(f);
    }
    ASSERT_NE(initmemory(1000, 10485760), 0);  // the file table is a memory block
    for (int round = 0; round < 5; ++round) {
        gUnwound = false;
        gUnwoundInRead = false;
        gReads = 0;
        gShortReads = 0;
        ThreadRecord record;
        ASSERT_EQ(threadcreate(readFileForEver, 0, 0, &record), 1);
        // At least one full read is done and another has begun, so the kill is asked for at the
        // moment when it must be held back.
        ASSERT_TRUE(waitUntil([] { return gReads > 0 && gInRead; }));
        threadkill(&record);
        ASSERT_TRUE(waitUntil([] { return gUnwound.load(); }));
        EXPECT_FALSE(gUnwoundInRead.load()) << "round " << round;
        EXPECT_EQ(gShortReads.load(), 0);
    }

    // The file lock is free: another thread opens and reads a file at once.
    std::atomic<int32_t> read{-1};
    std::thread other([&] {
        WinFileHandle file = 0;
        char buffer[4];
        if (openwinfile(gBigFile.c_str(), WINFILE_MODE_OPEN, 0, &file)) {
            read = readwinfile(file, buffer, 4);
            closewinfile(file);
        }
    });
    // The wait comes before the join because a thread stuck on the file lock would make join hang.
    // read stays -1 until the read has returned, and also if the file cannot be opened.
    bool done = waitUntil([&] { return read != -1; });
    if (done)
        other.join();
    else
        other.detach();  // stuck behind a lock a killed thread kept
    ASSERT_TRUE(done);
    EXPECT_EQ(read.load(), 4);
}

// threadkill of a thread that holds a critical section it took by hand.
CriticalRecord *gHand = nullptr;
std::atomic<int> gHandStage{0};

void holdThenWait() {
    entercritical(gHand);
    // Set only once the section is held, so the test cannot kill the thread before it owns the
    // section.
    gHandStage = 1;
    eventwait(gNever);
}

TEST_F(ThreadTest, AThreadKilledWhileHoldingACriticalSectionLeavesIt) {
    gHand = createcritical();
    ASSERT_NE(gHand, nullptr);
    gNever = eventcreate();
    gHandStage = 0;
    ThreadRecord record;
    ASSERT_EQ(threadcreate(holdThenWait, 0, 0, &record), 1);
    ASSERT_TRUE(waitUntil([] { return gHandStage == 1; }));
    threadkill(&record);
    std::atomic<bool> entered{false};
    std::thread other([&] {
        // The killed thread never called leavecritical itself, so this entry succeeds only if the
        // kill gave the section up on its behalf.
        entercritical(gHand);
        entered = true;
        leavecritical(gHand);
    });
    bool done = waitUntil([&] { return entered.load(); });
    if (!done)
        other.detach();
    else
        other.join();
    ASSERT_TRUE(done);
    eventclose(gNever);
    deletecritical(gHand);
}

}  // namespace
