/*
 * Tests a file layer that hands out handles from a table of slots: a handle is the bitwise NOT of
 * its slot index, so valid ones are negative and 0 stands for none. The tests go from slot
 * bookkeeping through open modes, block rounding and seeks to chunked transfers, mapped views,
 * failures part way and threads. Transfers move one chunk at a time, and on the main thread polled
 * tasks may run between chunks and use the same table. Several tests expect exact handle values,
 * which hold only if no slot is in use when they start, so a test has to close what it opens.
 */
#include "filefixture.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <thread>

namespace {

using Bytes = std::vector<uint8_t>;

class WinFile : public FileFixture {};

TEST_F(WinFile, HandlesAreNotSlotFromMinusOneAndFreedSlotsAreReused) {
    put("a.dat", ramp(10));
    WinFileHandle a = 0, b = 0, c = 0;
    ASSERT_EQ(openwinfile("a.dat", WINFILE_MODE_OPEN, 0, &a), 1);
    ASSERT_EQ(openwinfile("a.dat", WINFILE_MODE_OPEN, 0, &b), 1);
    EXPECT_EQ(a, -1);
    EXPECT_EQ(b, -2);
    EXPECT_EQ(closewinfile(a), 1);
    EXPECT_EQ(closewinfile(a), 0);  // already free
    // The lowest free slot is taken: b still holds slot 1, so this open gets slot 0 and ~0 = -1,
    // not ~2 = -3.
    ASSERT_EQ(openwinfile("a.dat", WINFILE_MODE_OPEN, 0, &c), 1);
    EXPECT_EQ(c, -1);
    closewinfile(b);
    closewinfile(c);
}

TEST_F(WinFile, BadHandlesDoNothing) {
    put("a.dat", ramp(10));
    WinFileHandle open = 0;
    // Occupies slot 0, which leaves -2 (slot 1) as the free slot in the list below. There ~64 is
    // -65, index 64, one past the last slot, 63.
    ASSERT_EQ(openwinfile("a.dat", WINFILE_MODE_OPEN, 0, &open), 1);
    uint8_t buffer[4] = {};
    // 0, a positive value, beyond the 64 entries, a free slot.
    for (WinFileHandle bad : {0, 3, ~64, -2}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(readwinfile(bad, buffer, 4), 0);
        EXPECT_EQ(writewinfile(bad, buffer, 4), 0);
        EXPECT_EQ(seekwinfile(bad, 0), 0);
        EXPECT_EQ(tellwinfile(bad), 0);
        EXPECT_EQ(truncwinfile(bad, 0), 0);
        EXPECT_EQ(getinfowinfile(bad, nullptr, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(mapptrwinfile(bad), nullptr);
        EXPECT_EQ(lockwinfile(bad), 0);
        EXPECT_EQ(closewinfile(bad), 0);
    }
    closewinfile(open);
}

TEST_F(WinFile, FailedOpensLeaveNoHandleAndNoSlotTaken) {
    put("a.dat", ramp(10));
    std::string longname(WINFILE_MAX_NAME + 1, 'x');
    const struct {
        const char *name;
        uint32_t flags;
    } cases[] = {
        {"missing.dat", WINFILE_READ},
        {"missing.dat", WINFILE_WRITE | WINFILE_TRUNCATE},  // truncate existing
        {"a.dat", WINFILE_WRITE | WINFILE_CREATE},  // create new
        {longname.c_str(), WINFILE_MODE_CREATE},
        {nullptr, WINFILE_MODE_OPEN},
    };
    for (const auto &c : cases) {
        // Starts at a value no open hands out, so the 0 expected below shows that a refused open
        // overwrites the handle.
        WinFileHandle h = 7;
        EXPECT_EQ(openwinfile(c.name, c.flags, 0, &h), 0) << c.flags;
        EXPECT_EQ(h, 0);
    }
    // Had one of the five refused opens kept its slot, this one would get -2 or lower.
    WinFileHandle h = 0;
    ASSERT_EQ(openwinfile("a.dat", WINFILE_MODE_OPEN, 0, &h), 1);
    EXPECT_EQ(h, -1);
    closewinfile(h);
}

TEST_F(WinFile, AFullTableRefusesTheNextOpen) {
    put("a.dat", ramp(10));
    // Two entries are full after two opens. The same file may hold several slots at once, so it is
    // the table and not the name that refuses the third.
    initwinfiles(2);
    WinFileHandle h[3] = {};
    EXPECT_EQ(openwinfile("a.dat", WINFILE_MODE_OPEN, 0, &h[0]), 1);
    EXPECT_EQ(openwinfile("a.dat", WINFILE_MODE_OPEN, 0, &h[1]), 1);
    EXPECT_EQ(openwinfile("a.dat", WINFILE_MODE_OPEN, 0, &h[2]), 0);
    EXPECT_EQ(h[2], 0);
    closewinfile(h[0]);
    closewinfile(h[1]);
}

TEST_F(WinFile, CreationModes) {
    // For write-only opens, CREATE alone demands that the file is new, TRUNCATE alone that it
    // exists, both together accept either and empty it, and neither opens an existing file as it
    // is. So CREATE on an existing 5-byte file is refused and leaves its 5 bytes, while CREATE
    // with TRUNCATE opens it at size 0.
    const struct {
        uint32_t flags;
        bool exists;
        int opens;
        int sizeafter;  // -1: no file
    } cases[] = {
        {WINFILE_WRITE | WINFILE_CREATE | WINFILE_TRUNCATE, true, 1, 0},
        {WINFILE_WRITE | WINFILE_CREATE | WINFILE_TRUNCATE, false, 1, 0},
        {WINFILE_WRITE | WINFILE_CREATE, false, 1, 0},
        {WINFILE_WRITE | WINFILE_CREATE, true, 0, 5},
        {WINFILE_WRITE | WINFILE_TRUNCATE, true, 1, 0},
        {WINFILE_WRITE | WINFILE_TRUNCATE, false, 0, -1},
        {WINFILE_WRITE, true, 1, 5},
        {WINFILE_WRITE, false, 0, -1},
        // With read the creation bits do not count: the file must exist.
        {WINFILE_READ | WINFILE_WRITE | WINFILE_CREATE | WINFILE_TRUNCATE, false, 0, -1},
        {WINFILE_READ | WINFILE_WRITE | WINFILE_CREATE | WINFILE_TRUNCATE, true, 1, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.flags << " exists " << c.exists);
        // A row may leave f.dat behind, and the next one must start from exactly the state it
        // names.
        std::remove(dir_.file("f.dat").c_str());
        if (c.exists)
            put("f.dat", ramp(5));
        WinFileHandle h = 0;
        EXPECT_EQ(openwinfile("f.dat", c.flags, 0, &h), c.opens);
        // For a refused open h is 0, which closewinfile turns down without effect.
        closewinfile(h);
        if (c.sizeafter < 0)
            EXPECT_FALSE(testsupport::fileExists(dir_.file("f.dat")));
        else
            EXPECT_EQ(get("f.dat").size(), size_t(c.sizeafter));
    }
}

TEST_F(WinFile, BlockSizeRounding) {
    put("a.dat", ramp(10));
    // Stream opens round the given size up to a multiple of 2048, with 0 counting as one block:
    // 2049 gives 4096, and 5000 gives 3 * 2048 = 6144. Plain opens keep the size as given, so 100
    // stays 100.
    const struct {
        uint32_t flags;
        int32_t given, blocksize;
    } cases[] = {
        {WINFILE_MODE_OPEN, 0, 0},         {WINFILE_MODE_OPEN, 100, 100},     {WINFILE_MODE_STREAM, 0, 2048},
        {WINFILE_MODE_STREAM, 2048, 2048}, {WINFILE_MODE_STREAM, 2049, 4096}, {WINFILE_MODE_STREAM, 5000, 6144},
        {WINFILE_MODE_STREAM, 6144, 6144}, {WINFILE_MODE_MAPPED, 2048, 2048},
    };
    for (const auto &c : cases) {
        WinFileHandle h = 0;
        ASSERT_EQ(openwinfile("a.dat", c.flags, c.given, &h), 1);
        uint32_t flags = 0;
        int32_t blocksize = -1, size = -1;
        EXPECT_EQ(getinfowinfile(h, &flags, &blocksize, &size, nullptr), 1);
        EXPECT_EQ(blocksize, c.blocksize) << std::hex << c.flags << std::dec << " given " << c.given;
        EXPECT_EQ(flags, c.flags);
        EXPECT_EQ(size, 10);
        closewinfile(h);
    }
}

TEST_F(WinFile, SeeksRoundDownToTheBlockAndClampToTheFile) {
    put("a.dat", ramp(10000));
    WinFileHandle plain = 0, stream = 0, mapped = 0;
    ASSERT_EQ(openfile("a.dat", &plain, nullptr, nullptr), 1);
    ASSERT_EQ(streamopen("a.dat", &stream, nullptr, nullptr, nullptr), 1);
    ASSERT_NE(openmappedfile("a.dat", &mapped, nullptr, nullptr), nullptr);
    // The end of the file is exempt from block rounding: 20000 on the stream clamps to 10000,
    // which is no multiple of 2048. Inside the file the seek rounds down, so 5000 lands on 4096
    // and 2047 on 0. The plain handle has no block and lands where asked. Negative targets become
    // 0.
    const struct {
        WinFileHandle *handle;
        int32_t to, lands;
    } cases[] = {
        {&plain, 1234, 1234},  {&plain, 10000, 10000},  {&plain, 20000, 10000},  {&plain, -5, 0},
        {&stream, 5000, 4096}, {&stream, 2047, 0},      {&stream, 20000, 10000}, {&stream, -1, 0},
        {&mapped, 5000, 4096}, {&mapped, 99999, 10000}, {&mapped, -3000, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "handle " << *c.handle << " to " << c.to);
        EXPECT_EQ(seekfile(*c.handle, c.to), c.lands);
        EXPECT_EQ(tellwinfile(*c.handle), c.lands);
        uint8_t byte = 0;
        if (c.lands < 10000) {
            // The ramp holds the low byte of each offset, so the byte read tells where the read
            // really took place: offset 1234 holds 210.
            EXPECT_EQ(readwinfile(*c.handle, &byte, 1), 1);
            EXPECT_EQ(byte, uint8_t(c.lands));
        } else {
            EXPECT_EQ(readwinfile(*c.handle, &byte, 1), 0);
        }
    }
    EXPECT_EQ(streamseek(stream, 5000), 4096);
    for (WinFileHandle h : {plain, stream, mapped})
        closewinfile(h);
}

TEST_F(WinFile, ReadsStopAtTheEnd) {
    put("a.dat", ramp(100));
    // WINFILE_EXACTBLOCK keeps the mapped handle from rounding its seeks; with a 2048-byte block
    // the seek to 96 would land on 0.
    for (uint32_t flags : {WINFILE_MODE_OPEN, WINFILE_MODE_MAPPED | WINFILE_EXACTBLOCK}) {
        SCOPED_TRACE(flags);
        WinFileHandle h = 0;
        ASSERT_EQ(openwinfile("a.dat", flags, 0, &h), 1);
        uint8_t buffer[16];
        // The fill makes a write past the returned count visible: 4 bytes remain after offset 96,
        // so the fifth must still be 0xEE.
        std::memset(buffer, 0xEE, sizeof buffer);
        seekwinfile(h, 96);
        EXPECT_EQ(readwinfile(h, buffer, 10), 4);
        EXPECT_EQ(Bytes(buffer, buffer + 5), (Bytes{96, 97, 98, 99, 0xEE}));
        EXPECT_EQ(tellwinfile(h), 100);
        EXPECT_EQ(readwinfile(h, buffer, 10), 0);
        EXPECT_EQ(readwinfile(h, buffer, -1), 0);
        closewinfile(h);
    }
}

// Counts its calls and lets the next poll see a new tick, so every poll
// between chunks runs it; it also uses another file, which needs the file
// lock this thread already holds.
std::atomic<int32_t> g_taskCalls{0};
WinFileHandle g_otherFile = 0;

int32_t countingTask(int32_t, int32_t) {
    ++g_taskCalls;
    uint8_t byte;
    // The file holds one byte, so without the rewind each call after the first would read at its
    // end.
    seekwinfile(g_otherFile, 0);
    readwinfile(g_otherFile, &byte, 1);
    ++Timer_gPollTicks;
    return 0;
}

TEST_F(WinFile, LargeReadsOnTheMainThreadRunPolledTasksBetweenChunks) {
    // Polling depends on which thread reads, so the counts below mean something only if the test
    // itself runs on the main thread.
    ASSERT_TRUE(ismainthread(THREAD_MAIN));
    const Bytes data = ramp(10 * 8192 + 100, 3);
    put("big.dat", data);
    put("other.dat", ramp(1));
    ASSERT_EQ(openfile("other.dat", &g_otherFile, nullptr, nullptr), 1);
    WinFileHandle h = 0;
    // Chunks of the block size, 8192 bytes: eleven chunks, ten polls between.
    ASSERT_EQ(openwinfile("big.dat", WINFILE_MODE_STREAM, 8192, &h), 1);
    // Gives the first poll a tick it has not seen; from then on the task supplies the next one
    // itself.
    ++Timer_gPollTicks;
    addtask(countingTask, 0, 0);
    g_taskCalls = 0;
    Bytes got(data.size());
    EXPECT_EQ(readwinfile(h, got.data(), int32_t(got.size())), int32_t(data.size()));
    EXPECT_EQ(got, data);
    EXPECT_EQ(g_taskCalls, 10);

    // Another thread runs no tasks.
    seekwinfile(h, 0);
    g_taskCalls = 0;
    // The main thread does nothing but wait in join, so a task call counted here could only come
    // from the reader. The join must also come before the count is checked and the file closed.
    std::thread reader([&] { EXPECT_EQ(readwinfile(h, got.data(), int32_t(got.size())), int32_t(data.size())); });
    reader.join();
    EXPECT_EQ(g_taskCalls, 0);
    removetask(countingTask);
    closewinfile(h);
    closewinfile(g_otherFile);
}

// Closes the file being read and opens another, which takes its slot.
WinFileHandle g_closedByTask = 0, g_openedByTask = 0;
// The close frees the slot and the open takes it again, so the new file gets the same handle
// value. A read in progress therefore cannot tell from the handle alone that its file has changed.
int32_t reopeningTask(int32_t, int32_t) {
    closewinfile(g_closedByTask);
    openfile("other.dat", &g_openedByTask, nullptr, nullptr);
    return 0;
}

TEST_F(WinFile, AReadStopsWhenAPolledTaskClosesItsFile) {
    put("big.dat", ramp(3 * 4096));
    put("other.dat", ramp(3 * 4096, 1));
    ASSERT_EQ(openfile("big.dat", &g_closedByTask, nullptr, nullptr), 1);
    ++Timer_gPollTicks;
    addtask(reopeningTask, 1, 0);
    Bytes got(3 * 4096);
    // The first chunk of 4096 bytes is done before the poll runs the task. The read must then stop
    // and report just that chunk, instead of filling the other 8192 bytes from other.dat.
    EXPECT_EQ(readwinfile(g_closedByTask, got.data(), int32_t(got.size())), 4096);
    removetask(reopeningTask);
    EXPECT_EQ(g_openedByTask, g_closedByTask);
    EXPECT_EQ(tellwinfile(g_openedByTask), 0);  // the new file was not read
    closewinfile(g_openedByTask);
}

TEST_F(WinFile, WritesGrowTheFileAndOverwriteInPlace) {
    // Three full chunks and a 7-byte rest, 12295 bytes, so the write also has to handle a short
    // last chunk.
    const Bytes data = ramp(3 * 4096 + 7);
    WinFileHandle h = 0;
    int32_t size = -1;
    ASSERT_EQ(createfile("out.dat", &h, nullptr, &size), 1);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(writewinfile(h, data.data(), int32_t(data.size())), int32_t(data.size()));
    getinfowinfile(h, nullptr, nullptr, &size, nullptr);
    EXPECT_EQ(size, int32_t(data.size()));
    EXPECT_EQ(seekfile(h, 2), 2);
    const uint8_t patch[3] = {0xA0, 0xA1, 0xA2};
    EXPECT_EQ(writewinfile(h, patch, 3), 3);
    EXPECT_EQ(tellwinfile(h), 5);
    // The position is 5 here, and truncating moves it to the new end, 6. The next one-byte write
    // therefore lands at offset 6 and makes the file 7 bytes long.
    EXPECT_EQ(truncwinfile(h, 6), 1);
    EXPECT_EQ(tellwinfile(h), 6);
    getinfowinfile(h, nullptr, nullptr, &size, nullptr);
    EXPECT_EQ(size, 6);
    const uint8_t tail = 0xB0;
    EXPECT_EQ(writewinfile(h, &tail, 1), 1);  // at the new end, not past the old one
    closewinfile(h);
    // The length is passed because the text begins with a zero byte, at which a plain C string
    // would end.
    EXPECT_EQ(get("out.dat"), std::string("\x00\x01\xA0\xA1\xA2\x05\xB0", 7));
}

TEST_F(WinFile, MappedFilesReadInPlaceAndNeverGrow) {
    const Bytes data = ramp(5000, 9);
    put("m.dat", data);
    WinFileHandle h = 0;
    int32_t size = 0;
    auto *view = static_cast<const uint8_t *>(openmappedfile("m.dat", &h, nullptr, &size));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(size, 5000);
    EXPECT_EQ(Bytes(view, view + size), data);
    EXPECT_EQ(mapptrwinfile(h), view);
    uint8_t byte = 0;
    EXPECT_EQ(writewinfile(h, &byte, 1), 0);  // read-only view
    EXPECT_EQ(truncwinfile(h, 10), 0);  // its end cannot move under the view
    closewinfile(h);

    // Read and write: writes land in the file, up to its end only.
    ASSERT_EQ(openwinfile("m.dat", WINFILE_READ | WINFILE_WRITE | WINFILE_MAPPED | WINFILE_EXACTBLOCK, 0, &h), 1);
    // Needs WINFILE_EXACTBLOCK from the open above, or the seek would round down to 4096. From
    // 4990 only 5000 - 4990 = 10 of the 20 bytes fit.
    seekwinfile(h, 4990);
    const Bytes patch(20, 0x55);
    EXPECT_EQ(writewinfile(h, patch.data(), 20), 10);
    closewinfile(h);
    std::string onDisk = get("m.dat");
    EXPECT_EQ(onDisk.size(), 5000u);
    EXPECT_EQ(onDisk.substr(4990), std::string(10, '\x55'));

    // Write alone maps a private copy: the file keeps its bytes.
    ASSERT_EQ(openwinfile("m.dat", WINFILE_WRITE | WINFILE_MAPPED, 0, &h), 1);
    // Counts as a full write of 20 bytes at offset 0 although it reaches only the private copy, so
    // the return value does not tell whether the file changed.
    EXPECT_EQ(writewinfile(h, patch.data(), 20), 20);
    closewinfile(h);
    EXPECT_EQ(get("m.dat"), onDisk);
}

TEST_F(WinFile, AnEmptyFileOpensButCannotBeMapped) {
    put("empty.dat", {});
    WinFileHandle h = 0;
    EXPECT_EQ(openmappedfile("empty.dat", &h, nullptr, nullptr), nullptr);
    // A null view does not mean a failed open: the handle is set, and the caller still has to
    // close it.
    ASSERT_NE(h, 0);
    uint32_t flags = 0;
    getinfowinfile(h, &flags, nullptr, nullptr, nullptr);
    EXPECT_EQ(flags & WINFILE_MAPPED, 0u);  // it stays open as a plain file
    EXPECT_EQ(closewinfile(h), 1);
}

TEST_F(WinFile, AChunkThatKeepsFailingGivesUpWithTheBytesDone) {
    put("a.dat", ramp(100));
    WinFileHandle writeonly = 0, readonly = 0;
    // Each handle lacks one of the two rights, so the transfer it is not open for fails in its
    // first chunk: 0 bytes are reported and the position stays at 0.
    ASSERT_EQ(openwinfile("a.dat", WINFILE_WRITE, 0, &writeonly), 1);
    ASSERT_EQ(openwinfile("a.dat", WINFILE_READ, 0, &readonly), 1);
    uint8_t buffer[10] = {};
    EXPECT_EQ(readwinfile(writeonly, buffer, 10), 0);
    EXPECT_EQ(writewinfile(readonly, buffer, 10), 0);
    EXPECT_EQ(tellwinfile(writeonly), 0);
    closewinfile(writeonly);
    closewinfile(readonly);
    EXPECT_EQ(get("a.dat").size(), 100u);
}

// Keeps the files of this process below a size for a test: a write past it
// moves what fits, then fails.
class ScopedFileSizeLimit {
public:
    // By default SIGXFSZ ends the process, so it is ignored before the limit drops; a write past
    // the limit then fails with an error instead. Only the soft limit is lowered, because an
    // unprivileged process may raise that again up to the hard one. The limit covers the whole
    // process, so keep the object's scope small.
    explicit ScopedFileSizeLimit(rlim_t limit) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldhandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = old_;
        lowered.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    // Puts the limit back before the signal handler, so the default action is not in force while
    // the low limit still is.
    ~ScopedFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldhandler_);
    }

private:
    rlimit old_{};
    void (*oldhandler_)(int) = SIG_DFL;
};

TEST_F(WinFile, AWriteThatFailsPartWayReportsTheChunksDoneAndGoesOnFromThere) {
    const Bytes data = ramp(3 * 4096);
    WinFileHandle h = 0;
    ASSERT_EQ(createfile("out.dat", &h, nullptr, nullptr), 1);
    {
        // The second chunk gets 1904 of its bytes in, then fails on every try.
        ScopedFileSizeLimit limit(6000);
        // Only whole chunks count. The first takes 4096 bytes and 6000 - 4096 = 1904 of the second
        // reach the disk, yet the result, the position and the reported size all stay at 4096.
        EXPECT_EQ(writewinfile(h, data.data(), int32_t(data.size())), 4096);
    }
    EXPECT_EQ(tellwinfile(h), 4096);
    int32_t size = 0;
    getinfowinfile(h, nullptr, nullptr, &size, nullptr);
    EXPECT_EQ(size, 4096);
    // With the limit gone, the caller resumes at the reported count. The 1904 bytes already on
    // disk are overwritten with the same data, and the file ends up whole.
    EXPECT_EQ(writewinfile(h, data.data() + 4096, 2 * 4096), 2 * 4096);
    closewinfile(h);
    EXPECT_EQ(get("out.dat"), std::string(data.begin(), data.end()));
}

TEST_F(WinFile, ThreadsOpeningAtOnceNeverShareASlot) {
    // Each thread's ramp starts at its own value, t * 31 from 0 to 217, so bytes from another
    // thread's file differ from the first one on. At 6000 bytes a read also takes more than one
    // 4096-byte chunk.
    constexpr int kThreads = 8, kRounds = 40;
    for (int t = 0; t < kThreads; ++t)
        put("t" + std::to_string(t) + ".dat", ramp(6000, uint8_t(t * 31)));
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop goes on changing t; the counter
        // is shared by reference and outlives the threads, which are joined below.
        threads.emplace_back([t, &mismatches] {
            const std::string name = "t" + std::to_string(t) + ".dat";
            const Bytes expected = ramp(6000, uint8_t(t * 31));
            for (int round = 0; round < kRounds; ++round) {
                WinFileHandle h = 0;
                Bytes got(6000);
                if (!openfile(name.c_str(), &h, nullptr, nullptr) || readwinfile(h, got.data(), 6000) != 6000 ||
                    got != expected)
                    ++mismatches;
                closewinfile(h);
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, 0);
}

TEST_F(WinFile, LockHeldByOneThreadKeepsOthersOut) {
    put("a.dat", ramp(10));
    WinFileHandle h = 0;
    ASSERT_EQ(openfile("a.dat", &h, nullptr, nullptr), 1);
    ASSERT_EQ(lockwinfile(h), 1);
    std::atomic<bool> done{false};
    std::thread other([&] {
        tellwinfile(h);
        done = true;
    });
    // Gives the other thread time to reach tellwinfile and block on the lock.
    threadsleep(20);
    EXPECT_FALSE(done);
    EXPECT_EQ(seekwinfile(h, 3), 1);  // re-entrant for the holder
    // One unlock has to be enough: the seek above must have given back the level it took, or the
    // other thread would stay blocked and the join would hang.
    EXPECT_EQ(unlockwinfile(h), 1);
    other.join();
    EXPECT_TRUE(done);
    closewinfile(h);
}

}  // namespace
