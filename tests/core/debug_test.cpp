/*
 * Checks how a fatal error is worded and carried out, and how the debug console lays out text. The
 * message tests format into a buffer directly, while the death tests run the full exit in a child
 * process and match what it prints to stderr. The console tests write through debugwrite or
 * debugprintf and inspect the cell array and the write offset. All of it works on global state,
 * which the fixtures reset around each test.
 */
#include "core/core.h"
#include "platform/platform.h"
#include "tools/testsupport/testsupport.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>
#include <thread>

namespace {

std::string fatalText(const char *format, ...) {
    char message[kFatalMessageSize];
    va_list args;
    va_start(args, format);
    formatfatalmessage(message, format, args);
    va_end(args);
    return message;
}

class FatalMessage : public ::testing::Test {
protected:
    // The source place is global, and a leftover file name would add a location line to a later
    // test's message.
    void TearDown() override {
        Debug_gShowSource = 1;
        Debug_gSourceFile = nullptr;
        Debug_gSourceLine = 0;
    }
};

TEST_F(FatalMessage, LocationLineFollowsTheMessageOnlyWhileFlagAndFileAreSet) {
    struct Case {
        int32_t showSource;
        const char *file;
        std::string expected;
    } cases[] = {
        {1, "race/trvx.cpp", "Udff_Opena - bad usage 7\nFILE race/trvx.cpp LINE 42\n"},
        {0, "race/trvx.cpp", "Udff_Opena - bad usage 7\n"},
        {1, nullptr, "Udff_Opena - bad usage 7\n"},
    };
    for (const Case &c : cases) {
        Debug_gShowSource = c.showSource;
        Debug_gSourceFile = c.file;
        Debug_gSourceLine = 42;
        EXPECT_EQ(fatalText("Udff_Opena - bad usage %d\n", 7), c.expected);
    }
}

TEST_F(FatalMessage, NullFormatGivesAnEmptyMessage) {
    const char *none = nullptr;
    Debug_gSourceFile = "a.cpp";
    Debug_gSourceLine = 3;
    // The location is added even when there is no message before it.
    EXPECT_EQ(fatalText(none), "FILE a.cpp LINE 3\n");
    Debug_gShowSource = 0;
    EXPECT_EQ(fatalText(none), "");
}

TEST_F(FatalMessage, LongMessagesAreCutToTheBuffer) {
    std::string longText(600, 'x');
    Debug_gSourceFile = "a.cpp";
    // 511 characters and the terminator fill the buffer; the location line no longer fits at all.
    EXPECT_EQ(fatalText("%s", longText.c_str()), std::string(511, 'x'));
    std::string nearlyFull(500, 'y');
    // The location line is cut like the rest: 500 characters leave room for its first 11.
    EXPECT_EQ(fatalText("%s", nearlyFull.c_str()), nearlyFull + std::string("FILE a.cpp LINE 0\n").substr(0, 11));
}

// Each allocation site records its own place before it allocates, so a
// fatal error after it names the last allocation made.
std::string gLoadedFile;

TEST_F(FatalMessage, AllocationSitesRecordTheirSourceFile) {
    ASSERT_NE(initmemory(1000, 10485760), 0);
    setscreensize(640, 480, 16);
    testsupport::TempDir dir;
    // Held in a global because the table's plain function pointers allow no captures.
    gLoadedFile = dir.file("loaded.dat");
    testsupport::writeFile(gLoadedFile, "bytes");
    struct Case {
        const char *file;
        void (*allocate)();
    } cases[] = {
        {"raster.cpp", [] { freewindow(newwindow(8, 8, 16, 0)); }},
        {"loadfile.cpp", [] { freemem(loadfile(gLoadedFile.c_str(), 0)); }},
    };
    for (const Case &c : cases) {
        // Cleared for each case, so a place recorded by the previous allocation cannot pass for
        // this one.
        Debug_gSourceFile = nullptr;
        Debug_gSourceLine = 0;
        c.allocate();
        const char *file = Debug_gSourceFile;
        ASSERT_NE(file, nullptr) << c.file;
        // The recorded name may carry a directory, so only a part of it is compared.
        EXPECT_NE(std::strstr(file, c.file), nullptr) << file;
        EXPECT_GT(Debug_gSourceLine.load(), 0) << c.file;
    }
}

// The whole path: lock hook, then abort hook (a fatal error raised inside a
// hook returns at once), the message on stderr, the exit callbacks, code 1.
TEST(FatalErrorDeathTest, RunsHooksInOrderIgnoresReentryAndExitsWithCode1) {
    // This style runs the child as a fresh process that repeats the test from its start, which
    // suits code that starts threads. The hooks are set only in the child, so the parent's globals
    // stay as they were.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto raise = [] {
        Debug_gAbortLockHook = []() -> CriticalRecord * {
            std::fputs("lock hook\n", stderr);
            // The nested call must come back without printing: its text is absent from the
            // expected output, and the abort hook still runs after it.
            fatalerror("second error\n");
            return nullptr;
        };
        Debug_gAbortHook = [] { std::fputs("abort hook\n", stderr); };
        registerExitCallback([] { std::fputs("exit callback\n", stderr); });
        FATALERROR("initgraphics - INITMEMMAN REQUIRED BEFORE INITGRAPHICS\n");
    };
    EXPECT_EXIT(raise(), ::testing::ExitedWithCode(1),
                "lock hook\nabort hook\ninitgraphics - INITMEMMAN REQUIRED BEFORE INITGRAPHICS\n"
                "FILE [^\n]*debug_test.cpp LINE [0-9]+\nexit callback\n");
}

// The lock the lock hook hands back (the display's, while it draws) is left
// after the box, so the exit callbacks' threads can take it.
CriticalRecord *gHookLock = nullptr;

TEST(FatalErrorDeathTest, TheLockTheHookReturnedIsLeftBeforeTheExit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto raise = [] {
        gHookLock = createcritical();
        Debug_gAbortLockHook = []() -> CriticalRecord * {
            entercritical(gHookLock);
            return gHookLock;
        };
        registerExitCallback([] {
            // The attempt is made from a second thread, because a recursive lock would let its
            // owner in again and prove nothing.
            std::thread other([] {
                bool free = osTryEnterCriticalSection(&gHookLock->section);
                std::fputs(free ? "lock free\n" : "lock held\n", stderr);
                if (free)
                    osLeaveCriticalSection(&gHookLock->section);
            });
            // Waits for the thread, so its line is written before the process ends.
            other.join();
        });
        fatalerror("with a lock\n");
    };
    // The location line is optional, since fatalerror is called directly here and not through the
    // macro that records this place.
    EXPECT_EXIT(raise(), ::testing::ExitedWithCode(1), "with a lock\n(FILE [^\n]*\n)?lock free\n$");
}

TEST(FatalErrorDeathTest, AfterStartUpTheMessageStandsAlone) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto raise = [] {
        // With the flag off, even the macro's recorded place is not printed; the anchors in the
        // pattern allow nothing around the message.
        Debug_gShowSource = 0;
        FATALERROR("BUG: unknown pkt index <%d>\n", 9);
    };
    EXPECT_EXIT(raise(), ::testing::ExitedWithCode(1), "^BUG: unknown pkt index <9>\n$");
}

// ---- debug console ----

class DebugConsole : public ::testing::Test {
protected:
    void SetUp() override {
        // Level 2 is needed for output: at level 1 the console stays untouched.
        Debug_gLevel = 2;
        std::memset(Debug_gConsole, 0, sizeof Debug_gConsole);
        Debug_gConsoleOffset = kRow12;
        Debug_gConsoleAttribute = 7;
    }
    // A cell is two bytes, character then attribute, so a row takes 160 bytes and 25 rows take
    // 4000. Row 12 therefore starts at 1920.
    static uint8_t character(int row, int column) { return Debug_gConsole[(row * 80 + column) * 2]; }
    static uint8_t attribute(int row, int column) { return Debug_gConsole[(row * 80 + column) * 2 + 1]; }
    static constexpr int32_t kRow12 = 1920;
};

TEST_F(DebugConsole, WritingPastTheLastCellScrollsRowsUp) {
    std::string text;
    // Ninety printable characters from '!' to 'z' keep control codes out of the text.
    for (int i = 0; i < 2000; ++i)
        text += static_cast<char>('!' + i % 90);
    debugwrite(text.c_str());
    // 2,000 cells from row 12 scroll twelve times: the console holds the
    // whole text from row 0, and the last character sits in row 24.
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(character(i / 80, i % 80), text[i]) << "cell " << i;
        ASSERT_EQ(attribute(i / 80, i % 80), 7) << "cell " << i;
    }
    // The offset rests just past the last cell: a full console scrolls only when the next
    // character arrives.
    EXPECT_EQ(Debug_gConsoleOffset, 4000);
    debugwrite("z");
    EXPECT_EQ(character(24, 0), 'z');
    // Row 24's old text, which began at index 24 * 80 = 1920, has moved up one row.
    EXPECT_EQ(character(23, 0), text[1920]);
    EXPECT_EQ(character(24, 1), 0);
    EXPECT_EQ(Debug_gConsoleOffset, 3842);
}

TEST_F(DebugConsole, ControlCharactersMoveTheWriteOffset) {
    // Offsets count bytes, two a column. After "ab" the tab goes from column 2 to column 8, which
    // is 16 bytes; from column 75 it reaches 80, the start of the next row. Backspace steps back
    // one cell but not below 0.
    struct Case {
        int32_t start;
        const char *text;
        int32_t offset;
    } cases[] = {
        {kRow12, "ab\t", kRow12 + 16},
        {kRow12 + 2 * 75, "\t", kRow12 + 160},  // past column 72: next row
        {kRow12, "abc\b", kRow12 + 4},
        {0, "\b", 0},
        {kRow12 + 10, "\n", kRow12 + 160},
        {3840 + 20, "\n", 3840},  // the last row scrolls
        {kRow12 + 10, "\v", 0},
        {kRow12, "a\a\x01\x1b", kRow12 + 2},  // ignored
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.start);
        Debug_gConsoleOffset = c.start;
        debugwrite(c.text);
        EXPECT_EQ(Debug_gConsoleOffset, c.offset);
    }
}

TEST_F(DebugConsole, FormFeedClearsEverythingAndStartsAtTheTop) {
    debugwrite("abc\f");
    EXPECT_EQ(Debug_gConsoleOffset, 0);
    for (uint8_t byte : Debug_gConsole)
        ASSERT_EQ(byte, 0);
    // The form feed wipes the x already written, so the 5 lands in the first cell.
    debugprintf("%s\f%d", "x", 5);
    EXPECT_EQ(character(0, 0), '5');
    EXPECT_EQ(Debug_gConsoleOffset, 2);
}

TEST_F(DebugConsole, ByteAfterShiftOutBecomesTheAttribute) {
    // The literal is split because b and c are hex digits and would otherwise be read as part of
    // the \x1f escape.
    debugwrite("a\x0e\x1f"
               "bc");
    EXPECT_EQ(character(12, 0), 'a');
    EXPECT_EQ(attribute(12, 0), 7);
    EXPECT_EQ(character(12, 1), 'b');
    EXPECT_EQ(attribute(12, 1), 0x1f);
    EXPECT_EQ(character(12, 2), 'c');
    EXPECT_EQ(attribute(12, 2), 0x1f);
    // Three characters advance six bytes; the shift-out and its attribute byte take no cell.
    EXPECT_EQ(Debug_gConsoleOffset, kRow12 + 6);
}

TEST_F(DebugConsole, PrintfFormatsAtMost255Characters) {
    std::string text(300, 'q');
    debugprintf("%s", text.c_str());
    EXPECT_EQ(Debug_gConsoleOffset, kRow12 + 2 * 255);
    debugprintf("%d-%s", 12, "ok");
    // 255 characters are three rows and 15 columns, so the next output starts at row 15, column
    // 15.
    EXPECT_EQ(character(15, 15), '1');
    EXPECT_EQ(character(15, 19), 'k');
}

TEST_F(DebugConsole, NothingIsWrittenBelowLevel2) {
    Debug_gLevel = 1;
    debugprintf("abc");
    // The offset would return to 0 if the form feed were obeyed, so control characters are ignored
    // too.
    debugwrite("\fdef");
    EXPECT_EQ(Debug_gConsoleOffset, kRow12);
    for (uint8_t byte : Debug_gConsole)
        ASSERT_EQ(byte, 0);
}

}  // namespace
