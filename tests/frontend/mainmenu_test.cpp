// The main menu's rules: sliders, the idle attract movies, quick settings
// and the animated background's gauges and timing; the option screen's
// summary strip, its slides and the car texts.
#include <string>
#include <vector>

#include "frontend/mainmenu_internal.h"
#include "tests/frontend/menufixture.h"

namespace {

class MainMenuRules : public FrontEnd {
protected:
    void SetUp() override {
        FrontEnd::SetUp();
        Text_Load(kLanguageEnglish);
        Front_DefaultSettings();
        Menu_RefreshItems();
        Mainmenu_StartAnew();
    }
    testsupport::ScopedCwd cwd{frontfixture::dataFolder()};
    FeSettings &s = Front_gSettings;
};

TEST_F(MainMenuRules, SlidersStepWithinTheirRangesAndMapToVolumes) {
    struct Step {
        int32_t (*step)(int32_t, int32_t);
        int32_t from, direction, to;
    };
    const Step steps[] = {
        {Mainmenu_StepAudioSlider, 136, 1, 139}, {Mainmenu_StepAudioSlider, 5, -1, 0},
        {Mainmenu_StepAudioSlider, 100, 1, 108}, {Mainmenu_StepAudioSlider, 139, 1, 139},
        {Mainmenu_StepGainSlider, 14, -1, 0},    {Mainmenu_StepGainSlider, 20, -1, 6},
        {Mainmenu_StepGainSlider, 126, 1, 140},  {Mainmenu_StepGainSlider, 0, 1, 14},
    };
    for (const Step &c : steps)
        EXPECT_EQ(c.step(c.from, c.direction), c.to) << c.from << " " << c.direction;
    EXPECT_EQ(Mainmenu_SliderPosition(127), 140);
    EXPECT_EQ(Mainmenu_SliderPosition(64), 70);
    EXPECT_EQ(Mainmenu_SliderVolume(140), 127);
    EXPECT_EQ(Mainmenu_SliderVolume(139), 126);
    EXPECT_EQ(Mainmenu_GainOf(140), 100);
    EXPECT_EQ(Mainmenu_GainOf(70), 50);
}

// A data set holding track 0 only (as the demo data does): stepping the
// track choice either way comes back to it instead of offering a track the
// race cannot load.
TEST_F(MainMenuRules, TheTrackChoiceStepsOverTracksTheDataSetLacks) {
    testsupport::TempDir tracks;
    testsupport::writeFile(tracks.file("Tr00.trk"), std::vector<uint8_t>{0});
    frontfixture::useDataFolder("", "", tracks.path() + "/");
    EXPECT_EQ(Mainmenu_TrackHasData(0), 1);
    EXPECT_EQ(Mainmenu_TrackHasData(1), 0);
    for (int32_t key : {kKeyRight, kKeyLeft}) {
        s.trackSlot = key == kKeyRight ? 1 : 6;
        Mainmenu_FitTrackToData(key);
        EXPECT_EQ(s.trackSlot, 0) << key;
    }
    s.trackSlot = 0;
    Mainmenu_QuickChange(1, 1);
    EXPECT_EQ(s.trackSlot, 0) << "the quick setting too";
    frontfixture::useDataFolder();
    s.trackSlot = 3;
    Mainmenu_FitTrackToData(kKeyRight);
    EXPECT_EQ(s.trackSlot, 3) << "no track anywhere: the choice stays";
}

TEST_F(MainMenuRules, AnIdleMenuPlaysTheAttractMoviesInTurnButNeverInRemoteMode) {
    Mainmenu_gAttractIndex = 0;
    Mainmenu_gIdleTicks = 0;
    EXPECT_EQ(Mainmenu_IdleTicks(3200), nullptr);
    for (const char *name : {"demoav0.dct", "demoav1.dct", "demoav2.dct", "demoav0.dct"}) {
        const char *played = Mainmenu_IdleTicks(3201);
        ASSERT_NE(played, nullptr);
        EXPECT_STREQ(played, name);
        EXPECT_EQ(Mainmenu_IdleTicks(3000), nullptr);
        Mainmenu_gIdleTicks = 0;
    }
    s.remoteMode = 1;
    EXPECT_EQ(Mainmenu_IdleTicks(100000), nullptr);
}

TEST_F(MainMenuRules, QuickSettingsStepAndTheRaceTypeCarriesIntoTheGameMode) {
    s.raceType = 2;  // the last of three
    s.gameMode = 0;
    Mainmenu_QuickChange(0, 1);
    EXPECT_EQ(s.raceType, 0);
    EXPECT_EQ(s.gameMode, 1);
    Mainmenu_QuickChange(0, -1);
    EXPECT_EQ(s.raceType, 2);
    EXPECT_EQ(s.gameMode, 0);
    Mainmenu_QuickChange(0, 1);
    Mainmenu_QuickChange(0, 1);
    EXPECT_EQ(s.raceType, 1);
    EXPECT_EQ(s.gameMode, 1);
    s.raceType = 0;
    s.p1Car = 2;
    Mainmenu_QuickChange(2, 1);
    EXPECT_EQ(s.p1Car, 3);
    s.trackSlot = 0;
    Mainmenu_QuickChange(1, -1);
    EXPECT_GT(s.trackSlot, 0);
    // A disabled item and the items past the quick ones step nothing.
    FeMenuItem *opponents = Menu_Item(&Menu_gOpponents, kOpponentCar);
    const uint8_t flags = opponents->flags, before = s.opponentCar;
    opponents->flags |= kMenuItemDisabled;
    Mainmenu_QuickChange(4, 1);
    opponents->flags = flags;
    EXPECT_EQ(s.opponentCar, before);
    const FeSettings saved = s;
    Mainmenu_QuickChange(5, 1);
    Mainmenu_QuickChange(7, -1);
    EXPECT_EQ(std::memcmp(&saved, &s, sizeof s), 0);
}

TEST_F(MainMenuRules, GaugesRiseAndFallWithinTheirLimitsAndTheLastTakesItsPairsInTurn) {
    std::vector<int32_t> pairs;
    for (int32_t step = 0; step < 2000; ++step) {
        Mainmenu_UpdateGauges();
        for (int32_t g = 0; g < 3; ++g) {
            ASSERT_GE(Mainmenu_gGauges[g].level, 40);
            ASSERT_LT(Mainmenu_gGauges[g].level, 199);
            ASSERT_GE(Mainmenu_gGauges[g].x, -12);
            ASSERT_LT(Mainmenu_gGauges[g].x, 12);
        }
        const MainmenuGauge &last = Mainmenu_gGauges[3];
        ASSERT_GE(last.level, 40);
        ASSERT_LE(last.level, 112);
        if (pairs.empty() || pairs.back() != last.picture / 2)
            pairs.push_back(last.picture / 2);
    }
    ASSERT_GE(pairs.size(), 6u);
    for (size_t i = 1; i < pairs.size(); ++i)
        EXPECT_EQ(pairs[i], (pairs[i - 1] + 1) % 3) << i;
    EXPECT_STREQ(Mainmenu_GaugeTag(0), Mainmenu_gGauges[0].picture ? "neds" : "nedb");
}

TEST_F(MainMenuRules, TheBackgroundStepsEvery20TicksAndBelowLevelTwoDrawsNothing) {
    s.displayLevel = 0;
    Timer_gTicks.store(1000);
    EXPECT_EQ(Mainmenu_AnimateBackground(&Menu_gMainMenu, 0), 0);  // the pointer was first seen
    Timer_gTicks.store(1019);
    EXPECT_EQ(Mainmenu_AnimateBackground(&Menu_gMainMenu, 0), 0);
    Timer_gTicks.store(1020);
    EXPECT_EQ(Mainmenu_AnimateBackground(&Menu_gMainMenu, 0), 1);
    EXPECT_EQ(Mainmenu_AnimateBackground(&Menu_gMainMenu, 0), 0);
    EXPECT_EQ(Mainmenu_AnimateBackground(&Menu_gMainMenu, 1), 1);  // forced
    EXPECT_EQ(Controls_gBackgroundDrawn, 0);
    EXPECT_EQ(Controls_AnyInput(), 0);
}

TEST_F(MainMenuRules, TheSummaryShowsEveryChoiceAndTheCarBeingEditedHasItsTexts) {
    struct Case {
        uint8_t gameMode, raceType, trackSlot, p1Car, p2Car, field, opponentCar;
        bool tournament;
        std::vector<std::string> tags;
        std::string mark;
    };
    const Case cases[] = {
        {0, 0, 0, 3, 0, 2, 13, false, {"sin", "rac", "cir", "cr03", "B"}, ""},
        // Split screen shows both cars; no field, no opponents' picture.
        {1, 3, 7, 11, 14, 0, 2, false, {"two", "slt", "mon", "cr11", "C"}, ""},
        // "None" as the opponents' car has no picture.
        {4, 2, 2, 12, 0, 1, 15, false, {"net", "nok", "Lrs", "A"}, ""},
        // A running tournament: the mark over the race type and the graph.
        {0, 1, 6, 0, 0, 2, 0, true, {"sin", "trn", "him", "grpg", "cr00", "cr00"}, "trnm"},
    };
    StatTournament *const none = Stattool_gCurTournament;
    for (const Case &c : cases) {
        s.gameMode = c.gameMode, s.raceType = c.raceType, s.trackSlot = c.trackSlot;
        s.p1Car = c.p1Car, s.p2Car = c.p2Car, s.opponentField = c.field, s.opponentCar = c.opponentCar;
        // Only its presence is read.
        Stattool_gCurTournament = c.tournament ? reinterpret_cast<StatTournament *>(&s) : none;
        MainmenuSummaryRow rows[kMainmenuSummaryRows];
        const int32_t count = Mainmenu_SummaryRows(rows);
        std::vector<std::string> tags;
        std::string mark;
        for (int32_t i = 0; i < count; ++i) {
            tags.emplace_back(rows[i].tag);
            if (rows[i].mark)
                mark += rows[i].mark;
        }
        EXPECT_EQ(tags, c.tags) << int(c.gameMode) << " " << int(c.raceType);
        EXPECT_EQ(mark, c.mark);
    }
    Stattool_gCurTournament = none;

    struct Car {
        int32_t slot, name, group;
    };
    for (const Car &c : {Car{0, 96, 124}, Car{2, 99, 126}, Car{8, 98, 126}, Car{11, 106, 125}, Car{12, 0, 0}})
        EXPECT_TRUE(Mainmenu_CarNameText(c.slot) == c.name && Mainmenu_CarClassText(c.slot) == c.group) << c.slot;
    // Every picture the strip names is in the demo art.
    Menu_EnterScreen(&Menu_gTrack);
    ASSERT_NE(Menu_gBackground, nullptr);
    for (const char *tag : {"sin",  "two",  "mod",  "lnk",  "net",  "ova",  "rac",  "trn",  "nok", "slt", "cir",
                            "out",  "Lrs",  "nor",  "pac",  "med",  "him",  "mon",  "A",    "B",   "C",   "trnm",
                            "grph", "grpg", "grpb", "grpr", "grpy", "cr00", "cr11", "bare", "pnl4"}) {
        char padded[4] = {};
        std::memcpy(padded, tag, std::min<size_t>(4, std::strlen(tag)));
        EXPECT_NE(lookupshape(Menu_gBackground, padded), nullptr) << tag;
    }
}

TEST_F(MainMenuRules, TheCarThumbnailSlidesOutAndBackIn) {
    EXPECT_EQ(Mainmenu_ThumbSlideOffset(0), 0);
    EXPECT_EQ(Mainmenu_ThumbSlideOffset(10), 120);
    EXPECT_EQ(Mainmenu_ThumbSlideOffset(20), 0);
    for (int32_t f = 1; f <= 10; ++f) {
        EXPECT_GT(Mainmenu_ThumbSlideOffset(f), Mainmenu_ThumbSlideOffset(f - 1)) << f;
        EXPECT_EQ(Mainmenu_ThumbSlideOffset(20 - f), Mainmenu_ThumbSlideOffset(f)) << f;
    }
}

// The option screen run on the fake clock with a scripted player.
class OptionScreen : public ScriptedFrontEnd {
protected:
    void SetUp() override {
        ScriptedFrontEnd::SetUp();
        Fe_LoadFonts();  // the pointer's item rectangles are the texts'
        Stattool_gCurTournament = nullptr;
        Menu_RefreshItems();
        Mainmenu_StartAnew();
        for (FeMenu *menu : {&Menu_gMainMenu, &Menu_gTrack, &Menu_gRaceSettings, &Menu_gPlayer1Car})
            menu->selection = 0;
    }
    void TearDown() override {
        Fe_FreeFonts();
        ScriptedFrontEnd::TearDown();
    }
    // A screen's result and the frames it presented.
    std::pair<intptr_t, uint64_t> run(FeMenu *menu, FeScreenHandler handler = Mainmenu_OptionScreen) {
        frames();
        const uint64_t before = frames_;
        script.start();
        const intptr_t result = handler(menu);
        EXPECT_TRUE(script.done()) << script.played() << " steps played";
        script.clear();
        return {result, frames() - before};
    }
    // A bitmap holding one shape of the background file at its place.
    static WIND *drawnAlone(const char *tag) {
        WIND *plain = newwindow(640, 480, 16, 0);
        WIND saved[2];
        savescreenstate(saved);
        selectwindow(plain);
        drawopaqueatpos(lookupshape(Menu_gBackground, tag));
        restorescreenstate(saved);
        return plain;
    }
    // The canvas and the bare backdrop agree at (x, y).
    static bool showsBackdrop(int32_t x, int32_t y) {
        WIND *plain = drawnAlone("bare");
        const bool same = pixel(FeScreen_gCanvas, x, y) == pixel(plain, x, y);
        freewindow(plain);
        return same;
    }
    // The pointer on the track menu's OK.
    static void pointAtOk() {
        Menu_gTrack.selection = 5;
        Mouse_PointAtItem(&Menu_gTrack);
    }
    FeSettings &s = Front_gSettings;
};

TEST_F(OptionScreen, APanelOpenedFromTheMainMenuSlidesInAndEveryLeavingSlidesOut) {
    // The track item of the main menu: the panel slides in (21 frames);
    // Cancel slides it out (19 frames) and clears the slide flag.
    Menu_gMainMenu.selection = kMainTrack;
    Mainmenu_SetOpenedFromMain(1);
    script.key(kKeyEscape);
    const auto [result, shown] = run(&Menu_gTrack);
    EXPECT_EQ(result, kMenuBackRestore);
    EXPECT_GE(shown, 21u + 19u);
    EXPECT_EQ(Mainmenu_PanelSlid(), 0);
    // The last frame left the panel at -280: its resting place shows the
    // backdrop, its left part still the panel.
    EXPECT_TRUE(showsBackdrop(300, 250));
    EXPECT_FALSE(showsBackdrop(60, 250));

    // Not from the main menu and the flag clear: the strip slides in (11
    // frames) instead; OK (-1) keeps the flag as it was.
    script.onFrame(pointAtOk).key(kKeyEnter);
    const auto [accepted, acceptShown] = run(&Menu_gTrack);
    EXPECT_EQ(accepted, kMenuBack);
    EXPECT_GE(acceptShown, 11u + 19u);
    EXPECT_LT(acceptShown, 21u + 19u);
    EXPECT_EQ(Mainmenu_PanelSlid(), 0);

    // With the flag set (a panel slid in before) neither slides in.
    Mainmenu_SetPanelSlid(1);
    script.onFrame(pointAtOk).key(kKeyEnter);
    const auto [again, againShown] = run(&Menu_gTrack);
    EXPECT_EQ(again, kMenuBack);
    EXPECT_LT(againShown, 11u + 19u);
    EXPECT_EQ(Mainmenu_PanelSlid(), 1);
}

TEST_F(OptionScreen, ANewCarSlidesItsThumbnailOutAndIn) {
    Mainmenu_SetPanelSlid(1);
    s.p1Car = 0;
    script.key(kKeyEscape);
    const uint64_t still = run(&Menu_gPlayer1Car).second;
    script.key(kKeyRight).key(kKeyEscape);
    const auto [result, changed] = run(&Menu_gPlayer1Car);
    EXPECT_EQ(s.p1Car, 1);
    EXPECT_EQ(result, kMenuBackRestore);
    // Without the slide the key would add a redraw or two; the slide's 21
    // frames (the first of them that redraw) come on top.
    EXPECT_GE(changed, still + 18);
}

// Every option panel has one title: its own heading line in the title
// strip, or the title the main menu's item gives it, drawn there.
TEST_F(OptionScreen, EveryPanelHasOneTitleAndTheTitledOnesShowIt) {
    FeMenu *const panels[] = {&Menu_gRaceSettings,  &Menu_gTrack,          &Menu_gPlayer1Car,    &Menu_gPlayer2Car,
                              &Menu_gOpponents,     &Menu_gOptions,        &Menu_gAudio,         &Menu_gControls,
                              &Menu_gKeysOnePlayer, &Menu_gKeysTwoPlayers, &Menu_gSteeringRange, &Menu_gForceFeedback,
                              &Menu_gDisplay,       &Menu_gFiles,          &Menu_gCalibration,   &Menu_gPlayer1Tuning};
    for (FeMenu *panel : panels) {
        int32_t titles = Mainmenu_PanelTitle(panel) >= 0 ? 1 : 0;
        for (int32_t i = 0; panel->items[i]; ++i)
            if (panel->items[i]->kind == kMenuItemText && Text_GetX(panel->items[i]->label) <= 60 &&
                Text_GetY(panel->items[i]->label) < 100)
                ++titles;
        EXPECT_EQ(titles, 1) << Text_Get(panel->items[0]->label);
    }
    EXPECT_EQ(Mainmenu_PanelTitle(&Menu_gMainMenu), -1);
    // The title is drawn over the panel in its strip.
    Menu_EnterScreen(&Menu_gTrack);
    Menu_BeginScreenFrame(&Menu_gTrack);
    WIND *plain = drawnAlone("blk4");
    int32_t inked = 0;
    for (int32_t y = 70; y < 92; ++y)
        for (int32_t x = 40; x < 140; ++x)
            inked += pixel(FeScreen_gCanvas, x, y) != pixel(plain, x, y);
    freewindow(plain);
    EXPECT_GT(inked, 50);
}

// The main menu's panel slides in over the backdrop on its first entry of
// a run of the menus, and out when the player quits; the work bitmaps live
// until then.
TEST_F(OptionScreen, TheMainMenuPanelSlidesInOnceARunAndOutWhenThePlayerQuits) {
    bool composed = false, slidPart = false, restPart = false;
    const auto sample = [&] {
        WIND *menu = Mainmenu_WorkBitmap(0), *backdrop = Mainmenu_WorkBitmap(1);
        composed = menu && backdrop && Mainmenu_WorkBitmap(2) && Mainmenu_PrepareTitleSlide(&Menu_gMainMenu);
        if (!composed)
            return;
        // Half way in: the panel's right part shows at the left; right of
        // the moving part the backdrop.
        Mainmenu_DrawTitleSlideFrame(-192);
        slidPart = restPart = true;
        for (int32_t y = 100; y < 400; y += 7) {
            for (int32_t x = 0; x < 192; x += 5)
                slidPart = slidPart && pixel(FeScreen_gCanvas, x, y) == pixel(menu, x + 192, y);
            for (int32_t x = 192; x < 640; x += 5)
                restPart = restPart && pixel(FeScreen_gCanvas, x, y) == pixel(backdrop, x, y);
        }
    };
    script.onFrame(sample).keys({kKeyEscape, 'y'});
    const auto [result, shown] = run(&Menu_gMainMenu, Mainmenu_MainMenu);
    EXPECT_EQ(result, kMenuBackRestore);
    EXPECT_TRUE(composed);
    EXPECT_TRUE(slidPart);
    EXPECT_TRUE(restPart);
    EXPECT_TRUE(!Mainmenu_WorkBitmap(0) && !Mainmenu_WorkBitmap(1) && !Mainmenu_WorkBitmap(2));
    // 17 frames in and 17 out; entered again in the same run, only out.
    constexpr uint64_t kSlide = kMainmenuTitlePanelRight / 24 + 1;
    EXPECT_GE(shown, 2 * kSlide);
    script.keys({kKeyEscape, 'y'});
    const uint64_t again = run(&Menu_gMainMenu, Mainmenu_MainMenu).second;
    EXPECT_GE(again, kSlide);
    EXPECT_LE(again + kSlide, shown);
}

class Credits : public OptionScreen {};

TEST_F(Credits, EndWithBackWhetherTheyRunToTheEndOrAreCutShort) {
    int32_t first = 0, picture = 0, closing = 0;
    const int32_t last = Mainmenu_CreditLines(&first, &picture, &closing);
    EXPECT_EQ(first, 862);
    EXPECT_EQ(last, Text_Count() - 1);
    EXPECT_TRUE(picture == last - 12 && closing == last - 2);
    std::vector<int32_t> offsets;
    for (int32_t o = 0; o < 600; o = Mainmenu_NextCreditsOffset(o))
        offsets.push_back(o);
    EXPECT_EQ(offsets, (std::vector<int32_t>{0, 2, 6, 14, 30, 62, 126, 254, 510}));

    // Cut short by Enter: back at once.
    script.key(kKeyEnter);
    const auto [cut, cutFrames] = run(&Menu_gCredits, Mainmenu_Credits);
    EXPECT_EQ(cut, kMenuBack);
    // Held Down scrolls 11 pixels a frame to the end; then the effects, 100
    // ticks apart, and the closing lines' nine frames.
    std::memset(Keys_gDown, 0, sizeof Keys_gDown);
    Keys_gDown[0x50] = 1;
    const uint32_t start = Timer_gTicks.load();
    script.then([] {}, 1);
    const auto [ran, ranFrames] = run(&Menu_gCredits, Mainmenu_Credits);
    Keys_gDown[0x50] = 0;
    EXPECT_EQ(ran, kMenuBack);
    const int32_t scroll = 450 - 110 + (closing - first) * 26;
    EXPECT_GE(ranFrames, uint64_t(scroll / 11 - 30 + 9));
    EXPECT_GE(Timer_gTicks.load() - start, uint32_t(scroll / 11 - 30) * 5 + 100 + 9 * 5);
    // The cut came within the player's gap of 20 ticks, four frames.
    EXPECT_LT(cutFrames, 10u);
}

}  // namespace
