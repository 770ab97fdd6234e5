// The HUD state: lap times, "hudcon.dat", the in-race texts, the display
// cycle and mirror switch, and the values taken from the watched car.
#include "hudfixture.h"

namespace {

using hudfixture::car;
using hudfixture::HudTest;
using hudfixture::race;

// Checks the HUD state from its inputs to the values the drawing reads. Tests set the game setup,
// the race stub and Sim_gTick, call a loader, a switch or DashHud_Update, and then look at
// DashHud_gState. The DashHud fixture writes the configuration and text files into a test
// directory and can set up a race of three cars with car 0 watched. Because an update works from
// the current tick and car fields, these are set before each call. State carries over between
// updates, which the best lap and flash tests depend on.
TEST(DashHudTimes, EveryLanguageFormatsKnownTickCounts) {
    // There are 64 ticks to a second: 383 is 5 x 64 + 63, and 63 x 100 / 64 truncates to 98
    // hundredths. A negative count reads as its magnitude.
    struct Case {
        int32_t ticks;
        const char *text[6];
    } cases[] = {
        {383, {" 0:05.98", " 0:05:98", " 0'05''98", " 0'05''98", " 0'05''98", " 0.05,98"}},
        {-383, {" 0:05.98", " 0:05:98", " 0'05''98", " 0'05''98", " 0'05''98", " 0.05,98"}},
        {0, {" 0:00.00", " 0:00:00", " 0'00''00", " 0'00''00", " 0'00''00", " 0.00,00"}},
        // 1:23.45 is 5343.x ticks; the hundredths are truncated.
        {83 * 64 + 29, {" 1:23.45", " 1:23:45", " 1'23''45", " 1'23''45", " 1'23''45", " 1.23,45"}},
        // Minutes count modulo an hour.
        {(61 * 60 + 2) * 64 + 63, {" 1:02.98", " 1:02:98", " 1'02''98", " 1'02''98", " 1'02''98", " 1.02,98"}},
        {INT32_MIN, {"40:32.00", "40:32:00", "40'32''00", "40'32''00", "40'32''00", "40.32,00"}},
    };
    // INT32_MIN has a magnitude of 2^31 ticks, or 33554432 seconds; modulo 3600 that leaves 2432,
    // which is 40:32. The magnitude does not fit in an int32_t, so a plain negation would
    // overflow.
    for (const Case &c : cases)
        for (int language = 0; language < 6; ++language) {
            char text[kHudTimeBytes];
            DashHud_FormatTimeIn(text, c.ticks, language);
            EXPECT_STREQ(text, c.text[language]) << c.ticks << " in language " << language;
        }
    char text[kHudTimeBytes];
    // A language outside the six falls back on the format of language 0.
    DashHud_FormatTimeIn(text, 383, 9);
    EXPECT_STREQ(text, " 0:05.98");
}

class DashHud : public HudTest {
protected:
    // "hudcon.dat" with words 3, 7, 15, 16 and 32 set as given.
    void writeConfig(int32_t map, int32_t camera, int32_t panel0, int32_t panel1, int32_t mirror, size_t size = 152) {
        // Words that are not set stay zero; the default 152 bytes make 38 words of four bytes.
        std::vector<uint8_t> bytes(size, 0);
        auto put = [&](int word, int32_t v) {
            // Words that would run past a shortened file are skipped, so even a size of 0 writes
            // nothing out of bounds.
            if (size_t(4 * word + 4) <= size)
                storele32(&bytes[size_t(4 * word)], uint32_t(v));
        };
        put(3, map), put(7, camera), put(15, panel0), put(16, panel1), put(32, mirror);
        testsupport::writeFile(dir.file("hudcon.dat"), bytes);
    }
    void writeTexts(int language, const std::vector<std::string> &texts) {
        testsupport::writeFile(dir.file(writers::kTextsimNames[language]), writers::textsimFile(texts));
    }
    // One running race watching car 0.
    void racing(int32_t laps = 3) {
        GameSetup_gData.laps = laps;
        race.cars = {car("FIRST", 1, 0, kHudKindPlayer), car("AHEAD", 2), car("LAST", 3)};
        // Swapping the first two places puts the watched car second, with one car ahead of it and
        // one behind.
        race.cars[1].position = 1;
        race.cars[0].position = 2;
        race.watched[0] = 0;
    }
    HudCarFields &watched() { return race.cars[0]; }
    static const DashHudState &state() { return DashHud_gState; }
};

TEST_F(DashHud, AConfigFileOfAnyOtherSizeGivesTheDefaults) {
    for (size_t size : {size_t(0), size_t(151), size_t(153), size_t(304)}) {
        SCOPED_TRACE(size);
        // The values written are the opposite of the defaults, or camera 3 instead of 1, so a file
        // accepted by mistake would be noticed.
        writeConfig(0, 3, 0, 0, 0, size);
        DashHud_gState = DashHudState{};
        DashHud_LoadConfig();
        EXPECT_EQ(state().savedCamera, 1);
        EXPECT_EQ(state().mirrorOn, 1);
        EXPECT_EQ(state().panelOn[0], 1);
        EXPECT_EQ(state().panelOn[1], 1);
        EXPECT_EQ(state().mapOn[0], 1);
    }
    std::remove(dir.file("hudcon.dat").c_str());
    DashHud_LoadConfig();
    EXPECT_EQ(state().savedCamera, 1);
    EXPECT_EQ(state().mirrorOn, 1);
}

TEST_F(DashHud, TheSavedSwitchesComeBackAndACameraOutsideOneToThreeIsOne) {
    struct Case {
        int32_t saved, camera;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 1}, {-1, 1}};
    for (const Case &c : cases) {
        // The two panel switches differ, which would reveal them being read in the wrong order.
        writeConfig(0, c.saved, 0, 1, 0);
        DashHud_LoadConfig();
        EXPECT_EQ(state().savedCamera, c.camera) << c.saved;
        EXPECT_EQ(state().mapOn[0], 0);
        EXPECT_EQ(state().panelOn[0], 0);
        EXPECT_EQ(state().panelOn[1], 1);
        EXPECT_EQ(state().mirrorOn, 0);
    }
}

TEST_F(DashHud, TheSavedFileHoldsTheWholeStateWithoutTheCarReference) {
    GameSetup_gData.units = 1;
    DashHud_LoadConfig();
    // Set to a nonzero car so that a reference cleared on saving can be told from one written as
    // it stood.
    DashHud_gState.neighbourCar = 5;
    DashHud_gState.mapOn[0] = 0;
    DashHud_SaveCamera(2);
    // Changed after DashHud_SaveCamera, so the 4321 in the file has to come from the explicit save
    // that follows.
    DashHud_gState.bestLap = 4321;
    DashHud_SaveConfig();
    const std::string bytes = testsupport::readFile(dir.file("hudcon.dat"));
    ASSERT_EQ(bytes.size(), 152u);
    auto word = [&](int i) { return loadles32(bytes.data() + 4 * i); };
    EXPECT_EQ(word(6), 0);
    EXPECT_EQ(word(7), 2);
    EXPECT_EQ(word(8), -1);
    EXPECT_EQ(word(12), kHudKilometresPerHour);
    EXPECT_EQ(word(30), 4321);
    EXPECT_EQ(word(3), 0);
    // Wiping the state first means the values seen after loading can only have come from the file.
    DashHud_gState = DashHudState{};
    DashHud_LoadConfig();
    EXPECT_EQ(DashHud_SavedCamera(), 2);
    EXPECT_EQ(state().mapOn[0], 0);
}

TEST_F(DashHud, SplitScreenNeverSavesAndStartsWithoutMirrorAndMaps) {
    writeConfig(1, 2, 1, 1, 1);
    GameSetup_gData.commMode = kCommSplitScreen;
    // On a single screen car 3 would give dashboard 3, so the -1 below comes from the split
    // screen.
    GameSetup_gData.players[0].car = 3;
    DashHud_LoadConfig();
    EXPECT_EQ(state().split, 1);
    EXPECT_EQ(state().mirrorOn, 0);
    EXPECT_EQ(state().mapOn[0], 0);
    EXPECT_EQ(state().mapOn[1], 0);
    EXPECT_EQ(state().dashIndex, -1);
    EXPECT_EQ(state().savedCamera, 1);  // the file is not read either
    // The file is removed first, so finding none afterwards shows that the save wrote nothing.
    std::remove(dir.file("hudcon.dat").c_str());
    DashHud_SaveConfig();
    EXPECT_FALSE(testsupport::fileExists(dir.file("hudcon.dat")));
    DashHud_ToggleMirror();
    EXPECT_EQ(state().mirrorOn, 0);
}

TEST_F(DashHud, AReplayNeitherReadsNorSavesAndShowsNoMirror) {
    writeConfig(1, 2, 1, 1, 1);
    GameSetup_gData.gameMode = 2;
    race.replayState = 2;
    // Outside a replay DashHud_LoadConfig takes this best lap over from the setup; here it has to
    // stay 0.
    GameSetup_gData.bestLap = 900;
    DashHud_LoadConfig();
    EXPECT_EQ(state().mirrorOn, 0);
    EXPECT_EQ(state().savedCamera, 1);
    EXPECT_EQ(state().bestLap, 0);
    std::remove(dir.file("hudcon.dat").c_str());
    DashHud_SaveConfig();
    EXPECT_FALSE(testsupport::fileExists(dir.file("hudcon.dat")));
}

TEST_F(DashHud, TheMirrorRequestShowsTheMirrorOnceUnlessAReplayPlays) {
    writeConfig(1, 2, 1, 1, 0);
    DashHud_gMirrorRequest = 1;
    GameSetup_gData.gameMode = 2;
    DashHud_LoadConfig();
    EXPECT_EQ(state().mirrorOn, 0);
    // A load during a replay leaves the request pending, so the next live race still gets its
    // mirror.
    EXPECT_EQ(DashHud_gMirrorRequest, 1);
    GameSetup_gData.gameMode = 0;
    DashHud_LoadConfig();
    EXPECT_EQ(state().mirrorOn, 1);
    // The request overrides the switch in the file for one load and is then used up.
    EXPECT_EQ(DashHud_gMirrorRequest, 0);
    DashHud_LoadConfig();
    EXPECT_EQ(state().mirrorOn, 0);  // from the file
}

TEST_F(DashHud, TheDashboardIndexIsTheLocalPlayersModelBelowTwelve) {
    struct Case {
        // Player 0 still has model 12 when the case for player 1 runs, so reading the wrong player
        // would give -1 instead of 5.
        int32_t local, model, index;
    } cases[] = {{0, 0, 0}, {0, 11, 11}, {0, 12, -1}, {1, 5, 5}, {0, -3, -1}};
    for (const Case &c : cases) {
        GameSetup_gData.localPlayer = c.local;
        GameSetup_gData.players[c.local].car = c.model;
        DashHud_LoadConfig();
        EXPECT_EQ(DashHud_DashIndex(), c.index) << c.local << " " << c.model;
    }
}

TEST_F(DashHud, TheDisplayCycleFromPanelAndMapTakesThreePresses) {
    DashHud_gState.panelOn[1] = DashHud_gState.mapOn[1] = 1;
    Render_gViewsChanged = 0;
    // Each pair is panel then map. The cycle goes from both to panel only, to neither and back to
    // both; the map alone is not one of its steps.
    const int32_t expected[][2] = {{1, 0}, {0, 0}, {1, 1}};
    for (const auto &e : expected) {
        DashHud_CycleDisplay(1);
        EXPECT_EQ(state().panelOn[1], e[0]);
        EXPECT_EQ(state().mapOn[1], e[1]);
    }
    // The argument picks one view, so the switches of view 0 stay as they were.
    EXPECT_EQ(state().panelOn[0], 0);
    EXPECT_EQ(Render_gViewsChanged, 1);
}

TEST_F(DashHud, TheMirrorKeyTogglesInALiveRace) {
    DashHud_gState.mirrorOn = 1;
    DashHud_ToggleMirror();
    EXPECT_EQ(DashHud_MirrorOn(), 0);
    DashHud_ToggleMirror();
    EXPECT_EQ(DashHud_MirrorOn(), 1);
}

TEST_F(DashHud, TextsComeFromTheLanguagesFileAndAreEmptyWithoutOne) {
    EXPECT_STREQ(DashHud_GetText(kTextLapLabel), "");
    writeTexts(0, writers::demoInRaceTexts(0));
    writeTexts(5, writers::demoInRaceTexts(5));
    DashHud_LoadTexts(5);
    EXPECT_STREQ(DashHud_GetText(kTextLapLabel), "VARV");
    // The texts are single-byte characters, with C4 for the A with two dots; the escape ends there
    // because S is not a hex digit.
    EXPECT_STREQ(DashHud_GetText(kTextBestLabel), "B\xC4STA");
    EXPECT_STREQ(DashHud_GetText(14), "");
    EXPECT_STREQ(DashHud_GetText(-1), "");
    DashHud_LoadTexts(9);  // outside 0..5: English
    EXPECT_STREQ(DashHud_GetText(kTextTimeLabel), "TIME");
    DashHud_LoadTexts(2);  // no French file
    // A failed load also drops the English texts loaded just before, so no text of another
    // language remains.
    EXPECT_STREQ(DashHud_GetText(kTextTimeLabel), "");
}

TEST(DashHudTexts, OffsetsOutsideTheFileOrTextsRunningPastItGiveEmptyTexts) {
    // Entry 0 "ok", entry 1 past the end, entry 2 negative, entry 3 an
    // unterminated text at the end.
    std::vector<uint8_t> file = {16, 0, 0, 0, 200, 0, 0, 0, 0xF0, 0xFF, 0, 0, 19, 0, 0, 0, 'o', 'k', 0, 'x'};
    // The file opens with little-endian 32-bit offsets counted from its start: 16 is the first
    // byte after the four entries, where "ok" lies.
    EXPECT_STREQ(DashHud_TextIn(file.data(), file.size(), 0), "ok");
    // Index 3 points at byte 19, the last of the 20, where no terminator follows; the offset for
    // index 5 would itself start past the end.
    for (int32_t index : {1, 2, 3, 5, -1})
        EXPECT_STREQ(DashHud_TextIn(file.data(), file.size(), index), "") << index;
    // A single byte is too short to hold even the first offset.
    EXPECT_STREQ(DashHud_TextIn(file.data(), 1, 0), "");
    EXPECT_STREQ(DashHud_TextIn(nullptr, 0, 0), "");
}

TEST_F(DashHud, TheLapTimeRunsThenShowsTheLapJustDoneForItsFirstTicks) {
    racing();
    // The third case is 100 ticks into its lap and still shows the last lap, while the fourth, at
    // 320 ticks, is back to the running time. In the last case five laps done would make lap 6,
    // which is held to 3.
    struct Case {
        int32_t tick, lapsDone, lapStart, lastLap;
        int32_t shown, lap;
    } cases[] = {
        {300, 0, kStartTick, 0, 0, 1},  // before the start
        {kStartTick + 100, 0, kStartTick, 0, 100, 1},  // the first lap runs
        {3000, 1, 2900, 2388, 2388, 2},  // the lap just completed
        {2900 + 320, 1, 2900, 2388, 320, 2},  // then the running time again
        {9000, 5, 8800, 2300, 2300, 3},  // the lap number stays within the laps
    };
    for (const Case &c : cases) {
        Sim_gTick = c.tick;
        watched().lapsDone = c.lapsDone;
        watched().lapStartTick = c.lapStart;
        watched().lastLapTime = c.lastLap;
        // Cleared so that a best lap set by one case does not carry into the next.
        DashHud_gState.bestLap = 0;
        DashHud_Update(0);
        EXPECT_EQ(state().shownTime, c.shown) << c.tick;
        EXPECT_EQ(state().shownLap, c.lap) << c.tick;
        EXPECT_EQ(state().laps, 3);
    }
}

TEST_F(DashHud, AFasterLapBecomesTheBestAndFlashesForOneUpdate) {
    racing();
    GameSetup_gData.bestLap = 2500;
    // The best lap of the setup enters the HUD state here, which gives the first update 2500 to
    // compare with.
    DashHud_LoadConfig();
    EXPECT_EQ(state().bestLap, 2500);
    Sim_gTick = 3000;
    watched().lapsDone = 1;
    watched().lapStartTick = 2950;
    watched().lastLapTime = 2400;
    DashHud_Update(0);
    EXPECT_EQ(state().bestLap, 2400);
    EXPECT_EQ(state().bestFlash, 1);
    ++Sim_gTick;
    // The last lap now equals the best instead of beating it, so the flash goes out.
    DashHud_Update(0);
    EXPECT_EQ(state().bestFlash, 0);
    // A slower lap leaves it.
    watched().lastLapTime = 2450;
    DashHud_Update(0);
    EXPECT_EQ(state().bestLap, 2400);
}

TEST_F(DashHud, DuringReplayPlaybackTheBestLapIsNeverReplaced) {
    racing();
    race.replayState = 2;
    DashHud_gState.bestLap = 2500;
    Sim_gTick = 3000;
    watched().lapsDone = 1;
    watched().lapStartTick = 2950;
    watched().lastLapTime = 2400;
    // The 2400 would beat 2500 in a live race; in playback only the shown time takes it.
    DashHud_Update(0);
    EXPECT_EQ(state().bestLap, 2500);
    EXPECT_EQ(state().shownTime, 2400);
}

TEST_F(DashHud, AFinishOnTheBestLapBlinksForOneHundredAndNinetyTwoTicks) {
    racing();
    DashHud_gState.bestLap = 2400;
    watched().lapsDone = 3;
    watched().lapStartTick = 10000;
    watched().lastLapTime = 2400;
    watched().finished = 1;
    watched().finishTick = 10000;
    std::vector<int32_t> flashes;
    // Steps of 8 from 0 to 200 give 26 samples: the first 25 reach tick 10192 and the last falls
    // on 10200.
    for (int32_t t = 10000; t <= 10000 + 200; t += 8) {
        Sim_gTick = t;
        DashHud_Update(0);
        flashes.push_back(state().bestFlash);
    }
    // Set through tick 10192, cleared after.
    const std::vector<int32_t> expected(25, 1);
    EXPECT_EQ(std::vector<int32_t>(flashes.begin(), flashes.begin() + 25), expected);
    EXPECT_EQ(flashes.back(), 0);
}

TEST_F(DashHud, OnTheFinalLapTheCounterBlinksForItsFirstTicks) {
    loadDemoArt();
    racing(3);
    DashHud_gState.panelOn[0] = 1;
    // Two of three laps done makes this the final lap.
    watched().lapsDone = 2;
    watched().lapStartTick = 5000;
    watched().lastLapTime = 2300;
    // Lower than the last lap of 2300, so no new best lap is set while the counter is being
    // watched.
    DashHud_gState.bestLap = 2000;
    // The counter's digit sprites: its row of the layout, in the digits' height.
    const HudPoint at = Hud_gLayouts[kHudLayoutSingle][kHudLapCounter];
    // Moves the clock, updates the state and draws the panel text in that order, then counts the
    // boxes of digit height on the counter's row, up to 40 units left of its anchor.
    auto counterDigits = [&](int32_t t) {
        Sim_gTick = t;
        DashHud_Update(0);
        Hud_BeginRings();
        const auto b = drawn(DashHud_BuildPanelText());
        return std::count_if(b.begin(), b.end(), [&](const hudfixture::Box &box) {
            return box.y == float(at.y) && box.height == 26.0f && box.x > float(at.x) - 40 && box.x <= float(at.x);
        });
    };
    EXPECT_EQ(counterDigits(5000), 2);
    EXPECT_EQ(state().finalLapNotice, 1);
    // The digits change between shown and hidden every 16 ticks.
    EXPECT_EQ(counterDigits(5016), 0);
    EXPECT_EQ(counterDigits(5032), 2);
    EXPECT_EQ(counterDigits(5304), 0);
    // 336 ticks into the lap is 21 spans of 16, an odd number that would hide the digits if they
    // were still blinking; they show because the notice ended by 320.
    EXPECT_EQ(counterDigits(5320 + 16), 2);
    EXPECT_EQ(state().finalLapNotice, 0);
}

TEST_F(DashHud, TheNeighbourNameIsTheCarAheadOrWithLookBackTheCarBehind) {
    racing();
    DashHud_Update(0);
    // The value is the car's index plus one, which leaves 0 free to mean no neighbour.
    EXPECT_EQ(state().neighbourCar, 2);  // car 1 is first
    EXPECT_EQ(state().ranked, 3);
    EXPECT_EQ(state().position, 2);
    race.lookBack[0] = 1;
    DashHud_Update(0);
    EXPECT_EQ(state().neighbourCar, 3);  // car 2 is third
    // The last car shows none while looking back.
    race.watched[0] = 2;
    DashHud_Update(0);
    EXPECT_EQ(state().neighbourCar, 0);
    // The leader has no car ahead.
    race.lookBack[0] = 0;
    race.watched[0] = 1;
    DashHud_Update(0);
    EXPECT_EQ(state().neighbourCar, 0);
}

TEST_F(DashHud, TheDashValuesComeFromTheWatchedCar) {
    racing();
    watched().rpm = 5000;
    watched().rpmScale = 7500;
    // The limit is 16.16 fixed point, here 250.5, and the state keeps only the whole part.
    watched().rpmLimit = 250 << 16 | 0x8000;
    watched().gear = 4;
    // Reversing gives a negative speed, which the state holds as a magnitude still in fixed point.
    watched().speed = -30 * kFixOne;
    watched().dashExtra[2] = 7;
    DashHud_Update(0);
    EXPECT_EQ(state().rpm, 5000);
    EXPECT_EQ(state().rpmScale, 7500);
    EXPECT_EQ(state().rpmLimit, 250);
    EXPECT_EQ(state().gear, 4);
    EXPECT_EQ(state().speed, 30 * kFixOne);
    EXPECT_EQ(state().dashExtra[2], 7);
}

TEST_F(DashHud, TheWrongWayStateFollowsTheCounterAndResetsTheElements) {
    racing();
    // The states change at 64 and 148, each tested on both sides; the final 10 shows a drop from
    // state 2 straight to 0 without passing through 1.
    const int32_t counters[] = {0, 63, 64, 147, 148, 400, 10};
    const int32_t states[] = {0, 0, 1, 1, 2, 2, 0};
    for (size_t i = 0; i < std::size(counters); ++i) {
        watched().wrongWay = counters[i];
        DashHud_UpdateWrongWay(0);
        EXPECT_EQ(state().wrongWay[0], states[i]) << counters[i];
    }
}

}  // namespace
