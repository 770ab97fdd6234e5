// Results copies, record and history folders for the records and
// bookkeeping tests: "install.win" lines naming a records folder and a
// history folder in a temporary folder, a race set-up, and cars built field
// by field the way the race leaves them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/core.h"
#include "frontend/frontend.h"
#include "race/race.h"
#include "tools/testsupport/testsupport.h"

namespace statfixture {

// One racer as a test gives it.
struct Racer {
    int32_t carId;
    bool human;
    int32_t status;  // 0 racing, 1 out, 2 finished
    int32_t time;  // race time, ticks
    int32_t position;  // 1-based
    std::vector<int32_t> laps = {};  // lap times
    std::vector<int32_t> speeds = {};  // lap top speeds
};

// The racers as results copies: driver record i of the race set-up holds
// car id i.
inline std::vector<carObj> makeCars(const std::vector<Racer> &racers) {
    std::vector<carObj> cars(racers.size());
    for (size_t i = 0; i < racers.size(); ++i) {
        const Racer &r = racers[i];
        carObj &car = cars[i];
        GameSetup_gData.players[i].car = r.carId;
        GameSetup_gData.players[i].driverNumber = int32_t(i);
        car.driverRecord = &GameSetup_gData.players[i];
        car.kindFlags = kCarRacer | (r.human ? kCarPlayer : kCarOpponent);
        car.finishState = r.status;
        car.lapStart = r.time;
        car.racePosition = r.position;
        car.objectNumber = int32_t(i);
        for (size_t lap = 0; lap < r.laps.size() && lap < size_t(kCarLapRecords); ++lap)
            car.lapTimes[lap] = r.laps[lap];
        for (size_t lap = 0; lap < r.speeds.size() && lap < size_t(kCarLapRecords); ++lap)
            car.lapTopSpeeds[lap] = r.speeds[lap];
    }
    return cars;
}

// "install.win" lines for records (24), settings (25) and history (30 =
// folder/prh) in folder, with the screens (20) and fonts (21) folders when
// given.
inline void useStatFolders(const std::string &folder, const std::string &screens = "", const std::string &fonts = "") {
    std::filesystem::create_directories(folder + "/prh");
    std::string text;
    for (int32_t line = 0; line < 31; ++line) {
        std::string value = line == 0 ? "english" : line == 1 ? "local" : "";
        if (line == kInstallRecordsFolder || line == kInstallSettingsFolder)
            value = folder + "/";
        else if (line == kInstallHistoryFolder)
            value = folder + "/prh/";
        else if (line == kInstallScreensFolder)
            value = screens;
        else if (line == kInstallFontFolder)
            value = fonts;
        text += "00=" + value + "\n";
    }
    InstallText_Parse(text.data(), int32_t(text.size()));
}

// The settings and set-up the record tests start from: records kept, a
// one-player 2-lap race on track number 0.
inline void resetRace() {
    std::memset(&Front_gSettings, 0, sizeof Front_gSettings);
    Front_gSettings.keepRecords = 1;
    Front_gSettings.units = 1;
    std::memset(&GameSetup_gData, 0, sizeof GameSetup_gData);
    GameSetup_gData.laps = 2;
    GameSetup_gData.playerCount = 1;
    Fe_gCodeAccepted = 0;
}

// The race set-up's racer counts.
inline void racers(int32_t humans, int32_t opponents) {
    GameSetup_gData.playerCount = humans;
    GameSetup_gData.opponentCount = opponents;
    GameSetup_gData.carCount = humans + opponents;
}

inline std::string recordsFile(int32_t slot) {
    char name[kStattoolNameSize];
    Stattool_RecordFileName(slot, name);
    return name;
}

}  // namespace statfixture

// Memory, "install.win" with the records folder (line 24) and the history
// folder (line 30), one player's race set-up and the settings' defaults for
// records.
class StatFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initmemory(1000, 10485760); }
    void SetUp() override {
        statfixture::useStatFolders(dir.path());
        statfixture::resetRace();
        Text_Free();
    }
    void TearDown() override {
        InstallText_Free();
        Stattool_gKnockout = nullptr;
        Stattool_gCurTournament = nullptr;
        Trvx_gPassStats = nullptr;
    }
    static void racers(int32_t humans, int32_t opponents) { statfixture::racers(humans, opponents); }
    std::string historyFolder() const { return dir.path() + "/prh"; }
    static std::string recordsFile(int32_t slot) { return statfixture::recordsFile(slot); }
    testsupport::TempDir dir;
};
