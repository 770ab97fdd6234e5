/*
 * Checks the platform layer's exit callbacks by what they leave behind: numbers pushed into a
 * shared vector, or lines on stderr when a process really ends. The tests that read the vector
 * clear it first, and they count on each shutdownPlatform having emptied the callback list for the
 * next test. The two death tests call platformExitProcess in a child process and judge its exit
 * code and output.
 */
#include "platform/platform.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::vector<int> calls;

// The test tables need a separate plain function for each number, so the template makes one per N
// and the number needs no argument.
template <int N>
void record() {
    calls.push_back(N);
}

void registersAnother() {
    calls.push_back(100);
    registerExitCallback(record<101>);
}

TEST(ExitCallbacks, RunInOrderOnceAndAnEleventhIsDropped) {
    calls.clear();
    const ExitCallback twelve[] = {record<0>, record<1>, record<2>, record<3>, record<4>,  record<5>,
                                   record<6>, record<7>, record<8>, record<9>, record<10>, record<11>};
    std::vector<int32_t> counts;
    for (ExitCallback callback : twelve)
        counts.push_back(registerExitCallback(callback));
    // The result is the slot taken, 0 to 9. With ten stored, the eleventh and twelfth both get 10
    // and do not run below.
    EXPECT_EQ(counts, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10}));
    shutdownPlatform();
    EXPECT_EQ(calls, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    shutdownPlatform();
    EXPECT_EQ(calls.size(), 10u);
}

TEST(ExitCallbacks, OneRegisteredDuringShutdownAlsoRuns) {
    calls.clear();
    registerExitCallback(registersAnother);
    registerExitCallback(record<1>);
    shutdownPlatform();
    EXPECT_EQ(calls, (std::vector<int>{100, 1, 101}));
}

// The inner shutdown goes on with callback 3, and the outer one then finds nothing left, so 3 is
// recorded once and 2 is not entered again.
TEST(ExitCallbacks, ShutdownStartedInsideACallbackGoesOnWithTheNextOne) {
    calls.clear();
    registerExitCallback(record<1>);
    registerExitCallback([] {
        calls.push_back(2);
        shutdownPlatform();
    });
    registerExitCallback(record<3>);
    shutdownPlatform();
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3}));
}

TEST(ExitCallbacks, ShutdownWaitsForTheWindowToGoAway) {
    static int fakeWindow;
    Platform_gWindow = reinterpret_cast<SDL_Window *>(&fakeWindow);
    std::thread windowThread([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Platform_gWindow.store(nullptr);
    });
    auto start = std::chrono::steady_clock::now();
    shutdownPlatform();
    auto waited = std::chrono::steady_clock::now() - start;
    windowThread.join();
    // The thread may begin its 100 ms before the clock is read, so the lower bound is a little
    // shorter.
    EXPECT_GE(waited, std::chrono::milliseconds(90));
    EXPECT_LT(waited, std::chrono::milliseconds(2000));
}

TEST(ExitCallbacksDeathTest, ExitProcessRunsTheCallbacksThenEndsWithTheCode) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto leave = [] {
        registerExitCallback([] { std::fputs("first\n", stderr); });
        registerExitCallback([] { std::fputs("second\n", stderr); });
        platformExitProcess(3);
    };
    EXPECT_EXIT(leave(), ::testing::ExitedWithCode(3), "^first\nsecond\n$");
}

TEST(ExitCallbacksDeathTest, AHangingCallbackEndsTheProcessWithCode0After2500Ms) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto hang = [] {
        registerExitCallback([] { std::fputs("runs\n", stderr); });
        registerExitCallback([] {
            for (;;)
                std::this_thread::sleep_for(std::chrono::seconds(1));
        });
        registerExitCallback([] { std::fputs("never\n", stderr); });
        platformExitProcess(5);
    };
    auto start = std::chrono::steady_clock::now();
    // Code 0 instead of the requested 5 shows that the time limit ended the process, not the
    // normal exit; the third callback must not print.
    EXPECT_EXIT(hang(), ::testing::ExitedWithCode(0), "^runs\n$");
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(2400));
    EXPECT_LT(elapsed, std::chrono::milliseconds(8000));
}

}  // namespace
