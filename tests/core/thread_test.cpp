#include "core/core.h"
#include "platform/platform.h"

#include <atomic>
#include <gtest/gtest.h>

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
    osWaitForObject(record.handle, 5000);
    osCloseObject(record.handle);
    eventclose(gDone);
}

TEST(ThreadLevels, MapToTheSevenPriorities) {
    const struct {
        int32_t level, priority;
    } cases[] = {{-3, -15}, {-2, -2}, {-1, -1}, {0, 0}, {1, 1}, {2, 2}, {3, 15}, {4, 0}, {-4, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(threadlevelpriority(c.level), c.priority) << "level " << c.level;
}

OsWaitHandle gWatch = 0;

void blockForever() {
    gWatch = osOpenCurrentThread();  // to see the end after threadkill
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
    EXPECT_EQ(osWaitForObject(self.handle, 5000), 0u);
    osCloseObject(self.handle);

    uint32_t code = 1;
    threadkill(&blocked);
    EXPECT_EQ(osGetExitCodeThread(blocked.handle, &code), 0);  // handle closed
    ASSERT_EQ(osWaitForObject(gWatch, 5000), 0u);
    EXPECT_EQ(osGetExitCodeThread(gWatch, &code), 1);
    EXPECT_EQ(code, 0u);
    osCloseObject(gWatch);
    // The event stays usable and the killed thread never went on.
    eventset(gNever);
    EXPECT_EQ(eventpoll(gNever), 1);
    EXPECT_EQ(gAfterKill, 0);
    eventclose(gNever);
}

TEST(Events, PollAndTimedWaits) {
    EventHandle a = eventcreate();
    EventHandle b = eventcreate();
    EventHandle both[2] = {a, b};
    EXPECT_EQ(eventpoll(a), 0);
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
    EXPECT_EQ(entercritical(first), 1);
    EXPECT_EQ(entercritical(first), 1);
    leavecritical(first);
    leavecritical(first);
    deletecritical(first);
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

    EXPECT_EQ(entercritical(nullptr), 0);
    leavecritical(nullptr);
    deletecritical(nullptr);
}

}  // namespace
