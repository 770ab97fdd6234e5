// The menu engine: the screen loop's backups and stack, the generic key
// handling (wrap-around, disabled items, key repeat), the refresh rules for
// car and track lists, opponents and tournaments, and the post-race chain.
#include <string>
#include <vector>

#include "net/net.h"
#include "tests/frontend/menufixture.h"

namespace {

using menuscript::kGap;

class Menus : public ScriptedFrontEnd {
protected:
    void SetUp() override {
        ScriptedFrontEnd::SetUp();
        Stattool_gCurTournament = nullptr;
        Stattool_gKnockout = nullptr;
        for (FeMenu *menu : {&Menu_gMainMenu, &Menu_gRaceSettings, &Menu_gTrack, &Menu_gOpponents, &Menu_gPlayer1Car,
                             &Menu_gRaceResults, &Menu_gLapResults})
            menu->selection = 0;
        Menu_gLastKey = 0;
    }
    void TearDown() override {
        Stattool_gCurTournament = nullptr;
        ScriptedFrontEnd::TearDown();
    }
    // The main menu's own question answered yes.
    void quit() { script.keys({kKeyEscape, 'y'}); }
    static int32_t valuesOf(FeMenu &menu, int32_t item) { return Menu_ValueCount(Menu_Item(&menu, item)->values); }
    static bool disabled(FeMenu &menu, int32_t item) {
        return (Menu_Item(&menu, item)->flags & kMenuItemDisabled) != 0;
    }
    // One key to a menu's generic key handler, after the refresh a redraw runs.
    static intptr_t press(FeMenu &menu, int32_t key) {
        Menu_RefreshItems();
        const intptr_t result = Menu_HandleKey(&menu, key);
        Menu_RefreshItems();
        return result;
    }
};

TEST_F(Menus, EscapeAndCancelRestoreWhatTheScreenFoundAndAcceptKeepsIt) {
    struct Case {
        const char *how;
        std::vector<int32_t> leave;
        int32_t gameMode;
    } const cases[] = {
        {"escape", {kKeyEscape}, 0},
        {"accept", {kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyEnter}, 1},
        {"cancel", {kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyEnter}, 0},
        // Left on OK moves to Cancel: Enter there restores.
        {"left to cancel", {kKeyUp, kKeyUp, kKeyLeft, kKeyEnter}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        Front_DefaultSettings();
        Menu_gMainMenu.selection = 0;
        // Race settings; two players; then leave as the case says.
        script.keys({kKeyEnter, kKeyRight}).keys(c.leave);
        quit();
        EXPECT_EQ(run(&Menu_gMainMenu), 0);
        EXPECT_EQ(Front_gSettings.gameMode, c.gameMode);
    }
}

TEST_F(Menus, ABackupTakenOnEntryHoldsWhileDeeperScreensRun) {
    // The track changed in the track menu, then the screen below it (track
    // information) opened and left: Escape still restores what the track
    // menu found.
    script.keys({kKeyDown, kKeyEnter, kKeyRight, kKeyDown, kKeyDown, kKeyEnter, kKeyEscape, kKeyEscape});
    quit();
    EXPECT_EQ(run(&Menu_gMainMenu), 0);
    EXPECT_EQ(Front_gSettings.trackSlot, 0);
}

TEST_F(Menus, ValueListsWrapAndTheSelectionWrapsPastDisabledItems) {
    FeSettings &s = Front_gSettings;
    Menu_gTrack.selection = kTrackSlotItem;
    press(Menu_gTrack, kKeyLeft);
    EXPECT_EQ(s.trackSlot, 6);  // from the first of 7 tracks to the last
    press(Menu_gTrack, kKeyRight);
    EXPECT_EQ(s.trackSlot, 0);
    press(Menu_gTrack, kKeyUp);
    EXPECT_EQ(Menu_gTrack.selection, 6);  // from the first item to the last
    press(Menu_gTrack, kKeyDown);
    EXPECT_EQ(Menu_gTrack.selection, 0);
    // One player: player 2's car is disabled and never selected.
    Menu_gMainMenu.selection = kMainPlayer1Car;
    press(Menu_gMainMenu, kKeyDown);
    EXPECT_EQ(Menu_gMainMenu.selection, kMainOpponents);
    press(Menu_gMainMenu, kKeyUp);
    EXPECT_EQ(Menu_gMainMenu.selection, kMainPlayer1Car);
    // A value outside its list reads as its first value and steps from there.
    s.lapChoice = 9;
    Menu_gTrack.selection = kTrackLaps;
    press(Menu_gTrack, kKeyRight);
    EXPECT_EQ(s.lapChoice, 1);
    EXPECT_EQ(s.lapCount, 8);
}

TEST_F(Menus, AHeldKeyStepsOnceEvery15Ticks) {
    Menu_gMainMenu.selection = kMainTrack;
    // Into the track menu; Right queued at every tick for 61 ticks steps the
    // track 0, 15, 30, 45 and 60 ticks after the first; OK keeps it.
    script.key(kKeyEnter).onFrame([] {}, kGap);
    for (int32_t t = 0; t < 61; ++t)
        script.rawKey(kKeyRight, 1);
    script.repeat(kKeyDown, 5).key(kKeyEnter);
    quit();
    EXPECT_EQ(run(&Menu_gMainMenu), 0);
    EXPECT_EQ(Front_gSettings.trackSlot, 5);
}

TEST_F(Menus, TheCarListsGrowWithTheBonusCarsInSingleRacesOnly) {
    FeSettings &s = Front_gSettings;
    struct Case {
        int32_t bonusCars, raceType, cars;
    } const cases[] = {{0, 0, 12}, {1, 0, 13}, {2, 0, 14}, {3, 0, 15}, {2, 1, 12}, {3, 2, 12}, {2, 3, 14}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.bonusCars) + " " + std::to_string(c.raceType));
        s.bonusCars = uint8_t(c.bonusCars);
        s.raceType = uint8_t(c.raceType);
        Menu_RefreshItems();
        EXPECT_EQ(valuesOf(Menu_gPlayer1Car, kCarCar), c.cars);
        EXPECT_EQ(valuesOf(Menu_gPlayer2Car, kCarCar), c.cars);
    }
    // In a tournament a bonus car falls back to the first car.
    s.bonusCars = 2;
    s.raceType = 0;
    s.p1Car = 13;
    Menu_RefreshItems();
    EXPECT_EQ(s.p1Car, 13);
    s.raceType = 1;
    Menu_RefreshItems();
    EXPECT_EQ(s.p1Car, 0);
    // The bonus track is listed, except in tournaments.
    s.bonusTracks = 1;
    s.raceType = 0;
    Menu_RefreshItems();
    EXPECT_EQ(valuesOf(Menu_gTrack, kTrackSlotItem), 8);
    s.trackSlot = 7;
    s.raceType = 1;
    Menu_RefreshItems();
    EXPECT_EQ(valuesOf(Menu_gTrack, kTrackSlotItem), 7);
    EXPECT_EQ(s.trackSlot, 0);
}

TEST_F(Menus, TheOpponentItemsFollowEachOther) {
    FeSettings &s = Front_gSettings;
    // A class of opponents needs a full field; "none" empties it.
    s.opponentField = 1;
    s.opponentCar = 3;
    Menu_gOpponents.selection = kOpponentCar;
    Menu_RefreshItems();
    EXPECT_EQ(s.opponentField, 1);
    s.opponentCar = 13;
    Menu_RefreshItems();
    EXPECT_EQ(s.opponentField, 2);
    EXPECT_EQ(s.opponentFieldLatch, 1);
    EXPECT_TRUE(disabled(Menu_gOpponents, kOpponentTraffic));  // no traffic with a full field
    // A single car again: the one rival comes back, and the traffic with it.
    s.opponentCar = 4;
    Menu_RefreshItems();
    EXPECT_EQ(s.opponentField, 1);
    s.trackSlot = 2;
    Menu_RefreshItems();
    EXPECT_FALSE(disabled(Menu_gOpponents, kOpponentTraffic));
    s.opponentCar = 15;
    Menu_RefreshItems();
    EXPECT_EQ(s.opponentField, 0);
    EXPECT_TRUE(disabled(Menu_gOpponents, kOpponentStyle));
    // Stepping the field on its own item picks a car that suits it.
    Menu_gOpponents.selection = kOpponentField;
    press(Menu_gOpponents, kKeyRight);
    EXPECT_EQ(s.opponentField, 1);
    EXPECT_EQ(s.opponentCar, 0);
    // Two players race one rival only as a full field.
    s.gameMode = 1;
    press(Menu_gOpponents, kKeyLeft);
    EXPECT_EQ(s.opponentField, 0);
    EXPECT_FALSE(disabled(Menu_gMainMenu, kMainPlayer2Car));
}

TEST_F(Menus, TheRefreshFollowsTheRaceType) {
    FeSettings &s = Front_gSettings;
    s.raceType = 2;
    Menu_RefreshItems();
    EXPECT_TRUE(disabled(Menu_gTrack, kTrackSlotItem));
    EXPECT_TRUE(disabled(Menu_gMainMenu, kMainTrack));
    EXPECT_TRUE(disabled(Menu_gMainMenu, kMainOpponents));
    EXPECT_TRUE(disabled(Menu_gTrack, kTrackLaps));
    // In a tournament the middle driving model is skipped, and given back after.
    s.raceType = 1;
    s.physicsMode = 1;
    Menu_RefreshItems();
    EXPECT_EQ(s.physicsMode, 2);
    s.raceType = 0;
    Menu_RefreshItems();
    EXPECT_EQ(s.physicsMode, 1);
    EXPECT_FALSE(disabled(Menu_gMainMenu, kMainOpponents));
    // Catch-up is off and fixed for one player.
    s.raceOptionB = 1;
    Menu_RefreshItems();
    EXPECT_EQ(s.raceOptionB, 0);
    EXPECT_TRUE(disabled(Menu_gRaceSettings, kRaceOptionB));
    // The race item is the link item in linked games.
    s.gameMode = 4;
    Menu_RefreshItems();
    EXPECT_EQ(Menu_Item(&Menu_gMainMenu, kMainRace)->label, 6);
    EXPECT_EQ(s.raceOptionB, 1);
}

TEST_F(Menus, ChangingTheRaceTypeOfARunningTournamentAsksFirst) {
    FeSettings &s = Front_gSettings;
    int running = 0;
    s.raceType = 1;
    Menu_gRaceSettings.selection = kRaceType;
    Stattool_gCurTournament = reinterpret_cast<StatTournament *>(&running);
    Fe_LoadFonts();
    script.typed({'n'});
    script.start();
    press(Menu_gRaceSettings, kKeyRight);
    EXPECT_EQ(s.raceType, 1);
    EXPECT_NE(Stattool_gCurTournament, nullptr);
    script.clear();
    Menu_gSettingsTop.raceType = Menu_gSettingsDeep.raceType = 1;
    script.typed({'y'});
    script.start();
    press(Menu_gRaceSettings, kKeyRight);
    EXPECT_EQ(s.raceType, 2);
    EXPECT_EQ(Stattool_gCurTournament, nullptr);
    EXPECT_EQ(Menu_gSettingsTop.raceType, 0);
    EXPECT_EQ(Menu_gSettingsDeep.raceType, 0);
    EXPECT_TRUE(script.done());
    Fe_FreeFonts();
}

TEST_F(Menus, ColoursWrapWithinTheCarsOwnColours) {
    FeSettings &s = Front_gSettings;
    s.p1Car = 5;  // four colours from 56
    s.p1CarColour[5] = 59;
    Menu_gPlayer1Car.selection = kCarColour;
    const int32_t steps = Menu_gColourSteps;
    press(Menu_gPlayer1Car, kKeyRight);
    EXPECT_EQ(s.p1CarColour[5], 56);
    press(Menu_gPlayer1Car, kKeyLeft);
    EXPECT_EQ(s.p1CarColour[5], 59);
    EXPECT_EQ(Menu_gColourSteps, steps + 2);
    // A car without colours has no colour item to choose.
    s.p1Car = 4;
    Menu_RefreshItems();
    EXPECT_TRUE(disabled(Menu_gPlayer1Car, kCarColour));
}

TEST_F(Menus, TheForceFeedbackItemOpensItsScreenOnlyOnceTheDeviceStarted) {
    FeSettings &s = Front_gSettings;
    Menu_gControls.selection = 2;
    Fe_LoadFonts();
    // No device: a panel says so until a key, and the screen stays.
    s.forceFeedback = 0;
    script.typed({'k'});
    script.start();
    EXPECT_EQ(press(Menu_gControls, kKeyEnter), kMenuStay);
    EXPECT_TRUE(script.done());
    script.clear();
    // Started: Enter opens the strength screen, Right does not.
    s.forceFeedback = 2;
    EXPECT_EQ(press(Menu_gControls, kKeyRight), kMenuStay);
    EXPECT_EQ(press(Menu_gControls, kKeyEnter), reinterpret_cast<intptr_t>(&Menu_gForceFeedback));
    Fe_FreeFonts();
}

TEST_F(Menus, TheStackRefusesAScreenBeyondTenAndStays) {
    // A screen that opens itself from its one item.
    FeMenu self{nullptr, nullptr, kMenuHandlerGeneric, 0, nullptr};
    FeMenuItem again{kMenuItemSelectable, 0, 5, reinterpret_cast<intptr_t>(&self), 0, nullptr, nullptr, {}, {}};
    FeMenuItem *items[] = {&again, nullptr};
    self.items = items;
    bool stillRunning = false;
    script.repeat(kKeyEnter, 12).repeat(kKeyEscape, 10).then([&] { stillRunning = true; }, kGap).key(kKeyEscape);
    // Ten screens on the stack: ten Escapes go back to the first, the
    // eleventh leaves it.
    EXPECT_EQ(run(&self), 0);
    EXPECT_TRUE(stillRunning);
}

TEST_F(Menus, ThePostRaceChainEndsASingleRaceAfterTheLapResults) {
    // Lap times, then Continue: a single race goes back to the main menu.
    script.keys({kKeyEnter, kKeyEnter});
    EXPECT_EQ(run(&Menu_gRaceResults), 0);
    // Race again.
    script.keys({kKeyDown, kKeyEnter});
    EXPECT_EQ(run(&Menu_gRaceResults), 1);
    // One machine: the replay can be watched.
    EXPECT_FALSE(disabled(Menu_gRaceResults, 2));
}

TEST_F(Menus, ARemoteRaceWithoutANetworkServiceShowsAMessageAndStays) {
    FeSettings &s = Front_gSettings;
    s.remoteMode = 1;
    Menu_gMainMenu.selection = kMainRace;
    // The message ends at a key; the main menu is still there to quit.
    script.key(kKeyEnter).onFrame([] {}, kGap).rawKey('m', kGap);
    quit();
    EXPECT_EQ(run(&Menu_gMainMenu), 0);
    // The engine dropped the failed link; the main menu's entry makes a
    // remote machine's game a network game again.
    EXPECT_EQ(s.gameMode, 4);
    s.remoteMode = 0;
}

// What the network screens leave for the main menu, with the network state
// set as they would leave it.
TEST_F(Menus, TheMainMenuTellsOfALostLinkOnceAndLeavesAGameStillLinked) {
    // A link lost in a race: the message box takes the first key, so one
    // Escape more than quitting needs; without the box the menu would not
    // end.
    Packet_gCommState = 3;
    Packet_gLinkLost = 1;
    Packet_gLinkLossReported = 1;
    script.key(kKeyEscape);
    quit();
    EXPECT_EQ(run(&Menu_gMainMenu), 0);
    EXPECT_EQ(Packet_gLinkLossReported.load(), 0) << "told once";
    EXPECT_EQ(Packet_gCommState, 0);
    EXPECT_EQ(Packet_gLinkLost.load(), 0);
    // Still linked with no loss: the network menu's exit was not passed.
    // The game is left with a log line and the menu goes on, no box.
    Packet_gCommState = 1;
    testing::internal::CaptureStderr();
    quit();
    EXPECT_EQ(run(&Menu_gMainMenu), 0);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("BUG: User did not go back to netmenu_netmenu() to exit properly"), std::string::npos) << log;
    EXPECT_EQ(Packet_gCommState, 0);
}

// A settings file from a data set with more tracks: the game starts on a
// track this one holds.
TEST_F(Menus, TheMainMenuMovesASavedTrackTheDataSetLacksOntoOneItHolds) {
    testsupport::TempDir tracks;
    testsupport::writeFile(tracks.file("Tr00.trk"), std::vector<uint8_t>{0});
    testsupport::writeFile(tracks.file("Tr04.trk"), std::vector<uint8_t>{0});  // slot 2
    frontfixture::useDataFolder(settings.path() + "/", "", tracks.path() + "/");
    for (auto [saved, fitted] : {std::pair{3, 0}, std::pair{1, 2}, std::pair{2, 2}}) {
        Front_gSettings.trackSlot = uint8_t(saved);
        quit();
        EXPECT_EQ(run(&Menu_gMainMenu), 0);
        EXPECT_EQ(Front_gSettings.trackSlot, fitted) << saved;
    }
}

// Keys that reach an item put the pointer on it; were that spot outside
// the item, the next hit test would drop the selection and Enter would do
// nothing. Checked for every item of the menus that hold accept and cancel
// buttons, in every language.
TEST_F(Menus, ThePointerSpotOfEveryButtonLiesInsideItsOwnRectangle) {
    Fe_LoadFonts();
    FeMenu *const menus[] = {&Menu_gRaceSettings,  &Menu_gTrack,         &Menu_gPlayer1Car,     &Menu_gOpponents,
                             &Menu_gAudio,         &Menu_gKeysOnePlayer, &Menu_gKeysTwoPlayers, &Menu_gSteeringRange,
                             &Menu_gForceFeedback, &Menu_gDisplay,       &Menu_gPlayer1Tuning,  &Menu_gControls};
    for (int32_t language = 0; language < kLanguageCount; ++language) {
        Text_Load(language);
        Front_gSettings.controlsPlayer = 0;
        for (FeMenu *menu : menus) {
            Mouse_BuildRects(menu);
            for (int32_t r = 0; r < Mouse_gRectCount; ++r) {
                const MouseRect &rect = Mouse_gRects[r];
                menu->selection = rect.item;
                Mouse_PointAtItem(menu);
                EXPECT_TRUE(rect.x0 < Mouse_gX && Mouse_gX < rect.x1 && rect.y0 < Mouse_gY && Mouse_gY < rect.y1)
                    << "language " << language << ": " << Text_Get(menu->items[rect.item]->label);
            }
            menu->selection = 0;
        }
    }
    Text_Load(kLanguageEnglish);
    Fe_FreeFonts();
}

}  // namespace
