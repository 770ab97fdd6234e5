// Entering the front end: the title on the first entry, the main menu, the
// knockout's continuation from stage to stage, and the places of a linked
// knockout.
#include <string>
#include <vector>

#include "race/race.h"
#include "tests/frontend/menufixture.h"

namespace {

using menuscript::kGap;

class Entry : public ScriptedFrontEnd {
protected:
    void SetUp() override {
        ScriptedFrontEnd::SetUp();
        Front_gFirstEntry = 1;
        Front_gResetDisplay = 0;
        Stattool_gKnockout = nullptr;
        Stattool_gCurTournament = nullptr;
        GameSetup_gData = {};
        Menu_gMainMenu.selection = 0;
        // The key hook the game's start-up installs: the title reads keys
        // through it.
        setkeyhook(hotkeygetkey);
    }
    void TearDown() override {
        setkeyhook(nullptr);
        Stattool_gKnockout = nullptr;
        ScriptedFrontEnd::TearDown();
    }
    template <typename Run>
    int32_t play(Run run) {
        script.start();
        const int32_t result = run();
        EXPECT_TRUE(script.done()) << script.played() << " steps played";
        script.clear();
        return result;
    }
    uint32_t titleTicks() {
        const uint32_t start = Timer_gTicks.load();
        play([] {
            Front_TitleScreen();
            return 0;
        });
        return Timer_gTicks.load() - start;
    }
    int16_t flags[kKnockoutRacers] = {};
};

TEST_F(Entry, TheTitleWaits500TicksOrAKeyOrAClick) {
    const uint32_t waited = titleTicks();
    EXPECT_GE(waited, 500u);
    EXPECT_LE(waited, 503u);
    script.key(kKeyEnter, 40);
    const uint32_t keyed = titleTicks();
    EXPECT_GE(keyed, 40u);
    EXPECT_LE(keyed, 44u);
    script.onFrame([] { Mouse_CountClick(1); }, 60);
    const uint32_t clicked = titleTicks();
    EXPECT_GE(clicked, 60u);
    EXPECT_LE(clicked, 64u);
}

TEST_F(Entry, TheTitleResetsTheDisplaySettingsAfterRefusedSettings) {
    FeSettings &s = Front_gSettings;
    s.detailLevel = 2;
    s.displayLevel = 0;
    FeScreen_gGamma = 2.0f;
    script.key(kKeyEnter);
    titleTicks();
    EXPECT_EQ(s.detailLevel, 2);  // the settings were taken: nothing is reset
    Front_gResetDisplay = 1;
    script.key(kKeyEnter);
    titleTicks();
    EXPECT_EQ(Front_gResetDisplay, 0);
    EXPECT_EQ(s.detailLevel, 0);
    EXPECT_EQ(s.displayLevel, 2);
    EXPECT_FLOAT_EQ(FeScreen_gGamma, 1.5f);
}

TEST_F(Entry, TheFirstEntryShowsTheTitleThenTheMenusRaceFromTheMainMenu) {
    // Title; then down past the disabled second player's car to the race.
    script.keys({kKeyEnter, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyEnter});
    EXPECT_EQ(play([] { return Front_Enter(); }), 1);
    EXPECT_EQ(Front_gFirstEntry, 0);
    EXPECT_EQ(testsupport::readFile(settings.file("config.dat")).size(), sizeof(FeSettings));
    EXPECT_EQ(FeScreen_gPointerOn, 0);
    // Later entries go straight to the menus; leaving them quits the game.
    Menu_gMainMenu.selection = 0;
    script.keys({kKeyEscape, 'y'});
    EXPECT_EQ(play([] { return Front_Enter(); }), 0);
}

TEST_F(Entry, AKnockoutGoesOnWhileALocalPlayerIsInAndEndsWhenNoneIs) {
    FeSettings &s = Front_gSettings;
    struct Case {
        int32_t gameMode;
        std::vector<int16_t> in;
        bool goesOn;
    } const cases[] = {
        {0, {1, 0}, true}, {0, {0, 1}, false}, {1, {1, 0}, true}, {1, {0, 1}, true}, {1, {0, 0, 1}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.gameMode) + " " + std::to_string(c.in[0]) + std::to_string(c.in[1]));
        std::fill(std::begin(flags), std::end(flags), int16_t(0));
        std::copy(c.in.begin(), c.in.end(), flags);
        Stattool_gKnockout = flags;
        s.gameMode = uint8_t(c.gameMode);
        s.raceType = 2;
        s.trackSlot = 3;
        Front_NextKnockoutStage();
        EXPECT_EQ(s.raceType, c.goesOn ? 2 : 0);
        EXPECT_EQ(s.trackSlot, c.goesOn ? 4 : 3);
        EXPECT_EQ(Stattool_gKnockout != nullptr, c.goesOn);
    }
}

TEST_F(Entry, TheNextKnockoutStageIsRacedWithoutTheMenus) {
    FeSettings &s = Front_gSettings;
    Front_gFirstEntry = 0;
    flags[0] = 1;
    Stattool_gKnockout = flags;
    s.raceType = 2;
    s.trackSlot = 1;
    // No step: the menus would wait for a key that never comes.
    EXPECT_EQ(play([] { return Front_Enter(); }), 1);
    EXPECT_EQ(s.trackSlot, 2);
    // A knockout without its flags is no knockout: the menus run.
    Stattool_gKnockout = nullptr;
    script.keys({kKeyEscape, 'y'});
    EXPECT_EQ(play([] { return Front_Enter(); }), 0);
    EXPECT_EQ(s.raceType, 0);
}

TEST(NetKnockout, TheRacerAtTheCutAndThePlayersWhoLeftGoToTheBack) {
    struct Case {
        const char *what;
        int32_t commMode, players, stillIn;
        std::vector<FrontRacerResult> racers;
        std::vector<int32_t> places;
    } const cases[] = {
        // Two of four still in: the racer who came third is put last.
        {"cut", 4, 2, 2, {{1, 100, 1}, {2, 300, 3}, {3, 200, 2}, {4, 400, 4}}, {1, 4, 2, 3}},
        // A player who left (car 36, no time) goes behind every finisher.
        {"left", 4, 3, 2, {{36, 0, 1}, {2, 300, 3}, {3, 200, 2}, {4, 400, 4}}, {3, 4, 1, 2}},
        // Split screen with two players: the places stay.
        {"split", 1, 2, 1, {{1, 100, 1}, {2, 300, 3}, {3, 200, 2}}, {1, 3, 2}},
        // Nobody to knock out beyond the cut: the places stay.
        {"few", 4, 2, 3, {{1, 100, 1}, {2, 300, 3}, {3, 200, 2}, {4, 400, 4}}, {1, 3, 2, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<FrontRacerResult> racers = c.racers;
        Front_ReorderNetKnockout(racers.data(), int32_t(racers.size()), c.commMode, c.players, c.stillIn);
        std::vector<int32_t> places;
        for (const FrontRacerResult &r : racers)
            places.push_back(r.place);
        EXPECT_EQ(places, c.places);
    }
}

}  // namespace
