// The game's own main routine on a real display (Xvfb) with a scripted
// player: from the title to the menus, a change left with Escape, a track,
// a car, the opponents and the laps chosen, a race started from the menus
// and ended on the race's fake clock through the pause menu's quit-race
// path (Escape, four downs, Enter, Left to "yes", Enter; a race whose cars
// finish first ends the same), the post-race menu, "Race again" there for a
// second race in the same process (the game runs race after race) and its
// post-race menu, the main menu again, and the game quit with its own
// question. The child process writes what it
// saw, one fact per line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/core.h"
#include "frontend/frontend.h"
#include "platform/platform.h"
#include "race/race.h"
#include "tests/frontend/menuscript.h"
#include "tools/testsupport/testsupport.h"
#include "tools/writers/conftemplate.h"

namespace {

using testsupport::readFile;

std::string gFacts;

void fact(const std::string &line) {
    if (std::FILE *f = std::fopen(gFacts.c_str(), "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

std::string number(int32_t value) { return std::to_string(value); }

// Frames presented, counted on the way to the real rasteriser.
uint64_t gFrames;
RastEntries gCountingEntries;
void (*gRealSwap)(int32_t);
void countingSwap(int32_t interval) {
    ++gFrames;
    gRealSwap(interval);
}
void countFrames() {
    gCountingEntries = *Platform_gRasteriser;
    gRealSwap = gCountingEntries.bufferSwap;
    gCountingEntries.bufferSwap = countingSwap;
    Platform_gRasteriser = &gCountingEntries;
}

// The race's fake clock: four timer ticks whenever the loop waits, the
// pause menu's quit-race keys held for one input tick each.
int32_t gInputTick;
bool gRaceOver;
int32_t gRacesEnded;
uint64_t gFramesAtRaceEnd;
void raceIdle() {
    for (int i = 0; i < 4; ++i)
        Sim_ClockTick();
}
void raceInput() {
    struct Press {
        int32_t inputTick;
        uint8_t scan;
    };
    static constexpr Press kPresses[] = {{200, 0x01}, {240, 0x50}, {242, 0x50}, {244, 0x50},
                                         {246, 0x50}, {248, 0x1C}, {250, 0x4B}, {252, 0x1C}};
    for (uint8_t &key : Keys_gDown)
        key = 0;
    for (const Press &p : kPresses)
        if (p.inputTick == gInputTick)
            Keys_gDown[p.scan] = 1;
    ++gInputTick;
    Input_Sample();
    Input_PutTick();
}
void raceEnd() {
    const GameSetupData &g = GameSetup_gData;
    fact("race track " + number(g.track) + " laps " + number(g.laps) + " cars " + number(g.carCount) + " players " +
         number(g.playerCount) + " opponents " + number(g.opponentCount) + " car " + number(g.players[0].car) +
         " opponent car " + number(g.players[1].car));
    fact("race ended at tick " + std::string(Sim_gTick > 320 ? "past 320" : number(Sim_gTick)) + " quit " +
         number(Sim_gQuit));
    for (uint8_t &key : Keys_gDown)
        key = 0;
    gRaceOver = true;
    gFramesAtRaceEnd = gFrames;
    gInputTick = 0;  // the next race's keys count from its own start
    ++gRacesEnded;
}
constexpr SimClockSource kRaceClock = {raceIdle, raceInput, nullptr, raceEnd};

void screenFact(const char *what) {
    fact(std::string(what) + " " + (Menu_gBackgroundName ? Menu_gBackgroundName : "none"));
}

void settingsFact() {
    const FeSettings &s = Front_gSettings;
    fact("settings track " + number(s.trackSlot) + " laps " + number(s.lapChoice) + " car " + number(s.p1Car) +
         " field " + number(s.opponentField) + " opponents " + number(s.opponentCar) + " traffic off " +
         number(s.trafficOff));
}

// The post-race menu stands after the race that ended last.
bool postRaceMenuStands() {
    return gRaceOver && gFrames > gFramesAtRaceEnd && Menu_gBackgroundName &&
           std::strcmp(Menu_gBackgroundName, "post") == 0;
}

// What a player does, screen by screen.
void playTheGame() {
    using namespace menuscript;
    static Script script([] { return gFrames; }, false);
    script.onFrame([] { fact("title"); })
        .key(kKeyEnter)
        .onFrame([] { screenFact("main menu"); })
        // Race settings: two players chosen, then Escape puts one back.
        .keys({kKeyEnter, kKeyRight})
        .onFrame([] { fact("players mode " + number(Front_gSettings.gameMode)); })
        .key(kKeyEscape)
        .onFrame([] { fact("after escape mode " + number(Front_gSettings.gameMode)); })
        // Track: round the whole list back to the first track (the demo
        // data holds two; the choice steps over the others), two laps.
        .keys({kKeyDown, kKeyEnter})
        .repeat(kKeyRight, 2)
        .keys({kKeyDown, kKeyRight, kKeyRight})
        .repeat(kKeyDown, 4)
        .key(kKeyEnter)
        // Player 1's car: the second car; past the disabled tuning item to OK.
        .keys({kKeyDown, kKeyEnter, kKeyRight})
        .repeat(kKeyDown, 5)
        .key(kKeyEnter)
        // Opponents: one rival; the first track has no traffic, so its
        // item is passed over.
        .keys({kKeyDown, kKeyEnter, kKeyDown, kKeyLeft, kKeyDown, kKeyDown, kKeyEnter})
        .onFrame(settingsFact)
        // Race!
        .keys({kKeyDown, kKeyEnter})
        // The hand-over picture is presented before the post-race menu
        // stands: wait for the menu itself.
        .until(postRaceMenuStands)
        .then([] { screenFact("after the race"); }, kGap)
        // "Race again": the same race at once, and its post-race menu.
        .keys({kKeyDown, kKeyEnter})
        .then([] { gRaceOver = false; })
        .until(postRaceMenuStands)
        .then([] { screenFact(("after race " + number(gRacesEnded)).c_str()); }, kGap)
        .key(kKeyEscape)
        .onFrame([] { screenFact("lap times"); })
        .key(kKeyEscape)
        .onFrame([] { screenFact("then"); })
        .key(kKeyEscape)
        .onFrame([] { fact("quit asked"); })
        .key('y');
    Sim_gClockSource = &kRaceClock;
    countFrames();
    // The slack only ends a hung script; a sanitized build on a loaded
    // machine draws the menus' frames several times slower.
#if defined(__SANITIZE_ADDRESS__)
    script.start(18000);
#else
    script.start();
#endif
    Trvx_Main();
}

class GameMenus : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testsupport::copyDemoData(TARVEX_DATABUILD, work.path()));
        // The script counts the menus' frames from the first: without the
        // title movie (skipped when missing) the title is the first.
        std::filesystem::remove(work.file("fedata/pc/movies/titleav.dct"));
        std::string conf = writers::configTemplateText();
        for (auto [from, to] : {std::pair{"StartInFullScreen=1", "StartInFullScreen=0"}, {"VSync=1", "VSync=0"}}) {
            const size_t at = conf.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            conf.replace(at, std::strlen(from), to);
        }
        std::filesystem::create_directories(app.path() + "/.tarvex");
        testsupport::writeFile(app.path() + "/.tarvex/tarvex.conf", conf);
        gFacts = work.file("facts.txt");
    }
    testsupport::TempDir work, app;
};

TEST_F(GameMenus, FromTheTitleThroughTheMenusToARaceAgainAndBackToThePostRaceMenu) {
#if defined(__SANITIZE_THREAD__)
    // The scripted player runs on the real clock; under the thread
    // sanitizer the race's software-drawn frames outlast the script's time.
    GTEST_SKIP() << "too slow under the thread sanitizer; runs in the other builds";
#endif
    GTEST_FLAG_SET(death_test_style, "fast");
    testsupport::ScopedEnv appData("AppData", app.path().c_str());
    testsupport::ScopedEnv audio("SDL_AUDIODRIVER", "dummy");
    testsupport::ScopedCwd cwd(work.path());
    EXPECT_EXIT(
        {
            startPlatform();
            playTheGame();
        },
        ::testing::ExitedWithCode(0), "");
    const std::string race = "race track 0 laps 2 cars 2 players 1 opponents 1 car 1 opponent car 0\n"
                             "race ended at tick past 320 quit 1\n";
    EXPECT_EQ(readFile(gFacts), "title\n"
                                "main menu main\n"
                                "players mode 1\n"
                                "after escape mode 0\n"
                                "settings track 0 laps 2 car 1 field 1 opponents 0 traffic off 0\n" +
                                    race + "after the race post\n" + race +
                                    "after race 2 post\n"
                                    "lap times post\n"
                                    "then main\n"
                                    "quit asked\n");
    // The choices were kept in the settings file.
    const std::string saved = readFile(app.path() + "/.tarvex/config/config.dat");
    ASSERT_EQ(saved.size(), sizeof(FeSettings));
    FeSettings s;
    std::memcpy(&s, saved.data(), sizeof s);
    EXPECT_EQ(s.trackSlot, 0);
    EXPECT_EQ(s.lapChoice, 2);
    EXPECT_EQ(s.p1Car, 1);
    EXPECT_EQ(s.opponentField, 1);
}

}  // namespace
