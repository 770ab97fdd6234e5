#include "filefixture.h"
#include "waituntil.h"

#include <atomic>
#include <cstring>
#include <vector>

namespace {

// A hook that holds the reader until the test lets it go, and keeps the
// estimates it was told.
std::atomic<int> gHookCalls{0};
std::atomic<int32_t> gHookMs[8];
void holdingHook(int32_t ms) {
    int call = gHookCalls++;
    if (call < 8)
        gHookMs[call] = ms;
}

std::vector<int32_t> gCompleted;
std::atomic<int> gOffMainThread{0};
void recordCompletion(int32_t id) {
    if (!ismainthread(THREAD_MAIN))
        ++gOffMainThread;
    gCompleted.push_back(id);
}

class AsyncReaderTest : public FileFixture {
protected:
    void SetUp() override {
        FileFixture::SetUp();
        ASSERT_EQ(Timer_gWakeEvent, 0u) << "no timer may run";
        gHookCalls = 0;
        gCompleted.clear();
        gOffMainThread = 0;
        put("stream.dat", ramp(5000));
        initasyncreader(20);
        ASSERT_NE(asyncreader(), nullptr);
    }
    void TearDown() override {
        setloadhook(nullptr);
        loaddone();
        closeasyncreader();
        EXPECT_EQ(asyncreader(), nullptr);
        FileFixture::TearDown();
    }

    // Collects the request, running the completion task as the ticks pass,
    // until it is finished (bounded).
    static int32_t collect(int32_t id, void **buffer = nullptr) {
        int32_t result = 0;
        waitUntil([&] {
            pump();
            return (result = asynccollect(id, buffer)) != 0;
        });
        return result;
    }
    // Ticks enough for the completion task to be due, then polls.
    static void pump() {
        Timer_gPollTicks += 4;
        polltasks(0);
    }
    static bool waitForHook(int calls) {
        return waitUntil([calls] { return gHookCalls >= calls; });
    }
};

TEST_F(AsyncReaderTest, ReadsAtAnOffsetAndNumbersRequestsFromOne) {
    asyncopenstream("stream.dat");
    uint8_t buffer[100] = {};
    int32_t id = asyncread(1000, buffer, sizeof buffer);
    EXPECT_EQ(id, 2) << "the open took id 1";
    ASSERT_EQ(collect(id), 1);
    EXPECT_EQ(0, memcmp(buffer, ramp(1100).data() + 1000, sizeof buffer));
    EXPECT_EQ(asynccollect(id), 0) << "collected once only";
    int32_t next = asyncread(0, buffer, 10);
    EXPECT_EQ(next, 3);
    EXPECT_EQ(collect(next), 1);  // it writes into this frame's buffer
}

TEST_F(AsyncReaderTest, CollectIsZeroUntilTheReadIsDone) {
    setloadhook(holdingHook);
    asyncopenstream("stream.dat");
    ASSERT_TRUE(waitForHook(1));
    EXPECT_EQ(gHookMs[0], 400) << "an open is estimated at 400 ms";
    std::vector<uint8_t> buffer(4500);
    int32_t first = asyncread(0, buffer.data(), 100);
    int32_t second = asyncread(4500, buffer.data(), 4500);  // clipped at the end: 500 bytes
    EXPECT_EQ(asynccollect(first), 0) << "still queued";
    EXPECT_EQ(asynccollect(second), 0);
    loaddone();

    ASSERT_TRUE(waitForHook(2));
    EXPECT_EQ(gHookMs[1], 100 / 450 + 400);
    EXPECT_EQ(asynccollect(first), 0) << "in progress";
    loaddone();
    ASSERT_TRUE(waitForHook(3));
    EXPECT_EQ(gHookMs[2], 4500 / 450 + 400);
    loaddone();
    EXPECT_EQ(collect(first), 1);
    EXPECT_EQ(collect(second), 1);
}

TEST_F(AsyncReaderTest, FailedReadsAreCollectedAsFailed) {
    uint8_t buffer[16];
    // No stream file yet.
    int32_t unopened = asyncread(0, buffer, sizeof buffer);
    EXPECT_EQ(collect(unopened), -1);

    asyncopenstream("stream.dat");
    int32_t pastTheEnd = asyncread(6000, buffer, sizeof buffer);
    EXPECT_EQ(collect(pastTheEnd), -1);

    // Closing (an open of no name) leaves no stream to read.
    asyncopenstream(nullptr);
    int32_t afterClose = asyncread(0, buffer, sizeof buffer);
    EXPECT_EQ(collect(afterClose), -1);

    asyncopenstream("missing.dat");
    int32_t missing = asyncread(0, buffer, sizeof buffer);
    EXPECT_EQ(collect(missing), -1);

    asyncopenstream("stream.dat");
    asyncclosestream();
    int32_t closed = asyncread(0, buffer, sizeof buffer);
    EXPECT_EQ(collect(closed), -1);
}

TEST_F(AsyncReaderTest, TwentySlotsHoldFortyRequests) {
    setloadhook(holdingHook);
    asyncopenstream("stream.dat");
    ASSERT_TRUE(waitForHook(1));  // the reader is held: nothing finishes
    uint8_t buffer[8];
    std::vector<int32_t> ids;
    for (int i = 0; i < 39; ++i)
        ids.push_back(asyncread(i, buffer, 1));
    for (int32_t id : ids)
        EXPECT_NE(id, 0);
    EXPECT_EQ(asyncread(0, buffer, 1), 0) << "the open holds the fortieth node";
    EXPECT_EQ(asyncreadcb(0, buffer, 1, recordCompletion), 0);

    setloadhook(nullptr);
    loaddone();
    for (int32_t id : ids)
        ASSERT_EQ(collect(id), 1) << id;
    // Collected too: a read still running after the test would write into
    // this frame's buffer once the stack has moved on.
    int32_t again = asyncread(0, buffer, 1);
    EXPECT_NE(again, 0) << "collected nodes are free again";
    EXPECT_EQ(collect(again), 1);
}

TEST_F(AsyncReaderTest, CallbacksRunOnTheMainThreadOldestFirst) {
    asyncopenstream("stream.dat");
    uint8_t a[10], b[10];
    int32_t first = asyncreadcb(0, a, sizeof a, recordCompletion);
    int32_t second = asyncreadcb(4995, b, sizeof b, recordCompletion);
    ASSERT_TRUE(waitUntil([] {
        pump();
        return gCompleted.size() == 2;
    }));
    EXPECT_EQ(gCompleted, (std::vector<int32_t>{first, second}));
    EXPECT_EQ(gOffMainThread, 0);
    EXPECT_EQ(a[9], 9);
    EXPECT_EQ(b[4], static_cast<uint8_t>(4999));
    // A read's node went straight back to the free list.
    EXPECT_EQ(asynccollect(first), 0);
}

TEST_F(AsyncReaderTest, LoadsAWholeFileIntoABlockOrTheCallersBuffer) {
    put("whole.bin", ramp(3000, 7));
    void *data = nullptr;
    int32_t id = asyncloadcb("whole.bin", nullptr, 0, 0, nullptr);
    ASSERT_EQ(collect(id, &data), 1);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(blocksize(data), 3000);
    EXPECT_STREQ(hdrname(findblockdata(data)), "whole.bin");
    EXPECT_EQ(0, memcmp(data, ramp(3000, 7).data(), 3000));
    freemem(data);

    // With a callback the loaded block waits on the done list.
    id = asyncloadcb("whole.bin", nullptr, 0, 0, recordCompletion);
    ASSERT_TRUE(waitUntil([] {
        pump();
        return gCompleted.size() == 1;
    }));
    ASSERT_EQ(asynccollect(id, &data), 1);
    ASSERT_NE(data, nullptr);
    freemem(data);

    std::vector<uint8_t> buffer(3000);
    id = asyncloadcb("whole.bin", buffer.data(), 3000, 0, nullptr);
    ASSERT_EQ(collect(id, &data), 1);
    EXPECT_EQ(data, buffer.data());
    EXPECT_EQ(buffer, ramp(3000, 7));

    // Failures: a missing file, and a file larger than the caller's buffer
    // (which stays untouched).
    std::vector<uint8_t> small(100, 0xEE);
    id = asyncloadcb("missing.bin", nullptr, 0, 0, nullptr);
    EXPECT_EQ(collect(id, &data), -1);
    EXPECT_EQ(data, nullptr);
    id = asyncloadcb("whole.bin", small.data(), 100, 0, nullptr);
    EXPECT_EQ(collect(id, &data), -1);
    EXPECT_EQ(small, std::vector<uint8_t>(100, 0xEE));
}

TEST_F(AsyncReaderTest, CloseFreesWhatPendingRequestsOwnAndNothingElse) {
    put("whole.bin", ramp(2000));
    closeasyncreader();
    fileexists("stream.dat");  // the file table is made before the count
    int32_t freeBefore = largestfree();
    auto *callers = static_cast<uint8_t *>(allocmem("callerbuf", 2000, 0));
    ASSERT_NE(callers, nullptr);
    int32_t freeWithCallers = largestfree();
    initasyncreader(20);

    // Finished but never collected: a loaded block.
    asyncloadcb("whole.bin", nullptr, 0, 0, nullptr);
    ASSERT_TRUE(waitUntil([] { return listcount(&asyncreader()->donelist) == 1; }));
    // Held in the queue: requests with name copies, a load into the
    // caller's block and one with a callback that never ran.
    setloadhook(holdingHook);
    asyncopenstream("stream.dat");
    ASSERT_TRUE(waitForHook(1));
    asyncloadcb("whole.bin", callers, 2000, 0, nullptr);
    asyncloadcb("whole.bin", nullptr, 0, 0, recordCompletion);
    asyncopenstream("stream.dat");

    setloadhook(nullptr);
    loaddone();  // lets the open go on; the close then stops the reader
    closeasyncreader();
    EXPECT_EQ(asyncreader(), nullptr);
    // The caller's block is the caller's; everything else is gone.
    EXPECT_EQ(blocksize(callers), 2000);
    EXPECT_STREQ(hdrname(findblockdata(callers)), "callerbuf");
    EXPECT_EQ(largestfree(), freeWithCallers);
    freemem(callers);
    EXPECT_EQ(largestfree(), freeBefore);
    EXPECT_TRUE(gCompleted.empty()) << "no callback after the close";
}

TEST(LoadHook, WithoutAHookTheWaitEndsAtOnceOnEveryThread) {
    setloadhook(nullptr);
    callloadhook(400);
    waitload();
    std::atomic<bool> returned{false};
    ThreadRecord record;
    static std::atomic<bool> *flag;
    flag = &returned;
    ASSERT_EQ(threadcreate(
                  [] {
                      callloadhook(400);
                      waitload();
                      *flag = true;
                  },
                  0, 0, &record),
              1);
    EXPECT_TRUE(waitUntil([&] { return returned.load(); }));
    osWaitForObject(record.handle, 5000);
    osCloseObject(record.handle);
}

std::atomic<int> gRunHookCalls{0};
void countingHook(int32_t) {
    ++gRunHookCalls;
    loaddone();
}

TEST(LoadHook, RunsOnlyWithAHookAndARunningTimer) {
    gRunHookCalls = 0;
    int32_t savedRate = Timer_gRate;
    setloadhook(countingHook);
    Timer_gRate = 0;
    runloadhook(200);
    EXPECT_EQ(gRunHookCalls, 0);
    Timer_gRate = 128;
    runloadhook(200);
    EXPECT_EQ(gRunHookCalls, 1);
    setloadhook(nullptr);
    runloadhook(200);
    EXPECT_EQ(gRunHookCalls, 1);
    Timer_gRate = savedRate;
}

}  // namespace

namespace {

std::atomic<bool> gWaitReturned{false};

TEST(LoadHook, AnEarlierSignalDoesNotEndALaterWait) {
    setloadhook(nullptr);
    callloadhook(400);  // signals, and nobody takes the signal
    loaddone();
    gHookCalls = 0;
    gWaitReturned = false;
    setloadhook(holdingHook);
    ThreadRecord record;
    ASSERT_EQ(threadcreate(
                  [] {
                      callloadhook(1000);
                      waitload();
                      gWaitReturned = true;
                  },
                  0, 0, &record),
              1);
    ASSERT_TRUE(waitUntil([] { return gHookCalls == 1; }));
    platformDelay(20);
    EXPECT_FALSE(gWaitReturned) << "the wait holds until the hook's owner is done";
    loaddone();
    EXPECT_TRUE(waitUntil([] { return gWaitReturned.load(); }));
    setloadhook(nullptr);
    osWaitForObject(record.handle, 5000);
    osCloseObject(record.handle);
}

}  // namespace
