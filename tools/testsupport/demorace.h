// The demo race as game main plays it, on a copy of the data builder's data
// set with a full field on the grid: the set-up the display's race tests and
// the race frame benchmark share. The clock source given drives the race
// loop; its afterTick decides when the race ends (Sim_gQuit).
#pragma once

#include <cstdint>
#include <string>

#include "race/race.h"
#include "tools/testsupport/testsupport.h"

namespace testsupport {

class DemoRace {
public:
    // Copies the demo data set that `builder` writes and makes the user folders.
    explicit DemoRace(const std::string &builder);
    ~DemoRace();
    DemoRace(const DemoRace &) = delete;
    DemoRace &operator=(const DemoRace &) = delete;

    bool ready() const { return ready_; }
    // Game main's race path in one player's game (mode 0) or split screen
    // (1). mirrorOn replaces the HUD state's mirror switch when given. False
    // when the race set-up was refused (refusal() says why).
    // Starts on a fresh memory manager and default settings.
    bool play(const SimClockSource &clock, uint8_t gameMode, int32_t (*mirrorOn)() = nullptr);
    // The next race in the same memory, settings and per-user folder, as
    // game main runs race after race.
    bool playNext(const SimClockSource &clock, uint8_t gameMode, int32_t (*mirrorOn)() = nullptr);
    // The last race's replay, chosen as the replay menu chooses it.
    bool replayLast(const SimClockSource &clock);
    std::string refusal() const;

private:
    TempDir data_, user_;
    std::string userFolder_;
    bool ready_ = false;
};

// The clock source's parts the race tests share. Four input frames a pass:
// a frame is drawn every eight ticks, so the race passes quickly.
void advanceRaceClock();
void sampleRaceInput();
// No view is in its opening flight any more.
bool openingFlightOver();
// Ends the race loop without a restart.
void quitRace();

}  // namespace testsupport
