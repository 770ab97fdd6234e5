// What the race tests share: the memory manager, a clean race state and a
// fake clock whose steps the test decides.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/core.h"
#include "frontend/frontend.h"
#include "race/race.h"

namespace racetest {

// A stream of words ending with tag 0, in a block as the front end leaves it.
inline FeDataStream *streamOf(const std::vector<int32_t> &words) {
    auto *stream = static_cast<FeDataStream *>(allocmem("FE Data Stream", static_cast<int32_t>(4 * words.size()), 0));
    for (size_t i = 0; i < words.size(); ++i)
        stream[i] = words[i];
    return stream;
}

// The hooks a test gives the fake clock; by default a step is four timer
// ticks and an input tick samples and queues as the input thread would.
struct FakeClock {
    static inline std::function<void()> idle;
    static inline std::function<void()> inputStep;
    static inline std::function<void()> afterTick;
    static inline std::function<void()> loopEnd;

    static void fourTimerTicks() {
        for (int i = 0; i < 4; ++i)
            Sim_ClockTick();
    }
    static void sampleAndQueue() {
        Input_Sample();
        Input_PutTick();
    }
    static void reset() {
        idle = fourTimerTicks;
        inputStep = sampleAndQueue;
        afterTick = nullptr;
        loopEnd = nullptr;
    }
    static constexpr SimClockSource kSource = {
        [] { idle(); },
        [] { inputStep(); },
        [] {
            if (afterTick)
                afterTick();
        },
        [] {
            if (loopEnd)
                loopEnd();
        },
    };
};

// Memory, a zeroed set-up and race state, the fake clock installed.
class RaceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initmemory(1000, 10485760); }
    void SetUp() override {
        GameSetup_gData = {};
        Front_gSettings = {};
        Sim_gPaused = 0;
        Sim_gHold = 0;
        Sim_gRestart = Sim_gQuit = Sim_gTick = Sim_gTicksRun = Sim_gStarted = Sim_gHelpShown = 0;
        Sim_gInputTick = 0;
        Input_gTick = 0;
        Input_Reset();
        FakeClock::reset();
        Sim_gClockSource = &FakeClock::kSource;
    }
    void TearDown() override {
        Sim_StopClock();
        Sim_gClockSource = nullptr;
        std::fill(std::begin(Keys_gDown), std::end(Keys_gDown), uint8_t{0});
    }
};

}  // namespace racetest
