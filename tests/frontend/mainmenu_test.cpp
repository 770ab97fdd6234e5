// The main menu's rules: sliders, the idle attract movies, quick settings
// and the animated background's gauges and timing.
#include "frontend/mainmenu_internal.h"
#include "tests/frontend/frontfixture.h"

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

}  // namespace
