// The in-race pause menu: its navigation tables, the volume items and the
// quit confirmations.
#include "audio/audio.h"
#include "racefixture.h"

namespace {

using racetest::RaceTest;

constexpr uint32_t kUp = 1u << 1, kDown = 1u << 2, kLeft = 1u << 3, kRight = 1u << 4, kSelect = 1u << 5,
                   kBack = 1u << 6;

class PauseMenu : public RaceTest {
protected:
    // One input frame of the menu with these buttons held; its result.
    int32_t frame(uint32_t mask) {
        // The command ring has 32 slots, so tick 33 lands in slot 1. The word is stored before
        // both tick counters move on to it, because MinFront_Input then reads the newest tick.
        uint32_t tick = Input_gTick + 1;
        Input_gCommands[tick & 31] = mask;
        Input_gTick = tick;
        Sim_gInputTick = tick;
        return MinFront_Input();
    }
    // A press and release, so that the next press is new.
    int32_t press(uint32_t mask) {
        int32_t result = frame(mask);
        frame(0);
        return result;
    }
};

// Items missing from the current set-up are stepped over, and the ends wrap. Down from 0 gives 1
// normally, 2 when raceKind is 1, and 3 when the remote mode is set as well. With commMode 4 the
// last item is 4 instead of 5, so Up from 0 gives 4 and Down from 4 gives 0.
TEST_F(PauseMenu, DownAndUpFollowTheTableOfWhatIsAvailable) {
    const struct {
        int32_t raceKind, commMode, localPlayer, remote;
        uint32_t key;
        int32_t from, to;
    } cases[] = {
        {0, 0, 0, 0, kDown, 0, 1}, {1, 0, 0, 0, kDown, 0, 2}, {1, 0, 0, 1, kDown, 0, 3}, {0, 0, 0, 1, kDown, 1, 3},
        {0, 0, 0, 0, kUp, 0, 5},   {0, 4, 0, 0, kUp, 0, 4},   {0, 4, 0, 0, kDown, 4, 0}, {0, 4, 1, 0, kDown, 0, 2},
        {0, 2, 0, 0, kDown, 0, 1}, {0, 0, 0, 0, kDown, 5, 0},
    };
    for (const auto &c : cases) {
        GameSetup_gData.raceKind = c.raceKind;
        GameSetup_gData.commMode = c.commMode;
        GameSetup_gData.localPlayer = c.localPlayer;
        Front_gSettings.remoteMode = static_cast<uint8_t>(c.remote);
        MinFront_Open();
        // Written after MinFront_Open, which puts the menu back on its own first item.
        MinFront_gMenu.item = c.from;
        EXPECT_EQ(press(c.key), kPauseStay);
        EXPECT_EQ(MinFront_gMenu.item, c.to) << c.raceKind << " " << c.commMode << " " << c.from;
    }
}

// The raise is clamped: 120, 123, 126, then 127 instead of 129. The shown value is scaled with
// integer division, so 123 gives 125 and 127 gives exactly 130. Downwards the effects go 5, 2,
// then 0 instead of -1.
TEST_F(PauseMenu, HoldingRightRaisesTheMusicBy3AFrameUpTo127ShownAs130) {
    Sfx_gRaceMusicVolume = 120;
    Sfx_gEffectsVolume = 5;
    MinFront_gMusicStarted = 1;
    MinFront_Open();
    MinFront_gMenu.item = kItemMusic;
    // The calls use frame and not press because a held direction moves the volume on each frame,
    // without a new press.
    frame(kRight);
    EXPECT_EQ(Sfx_gRaceMusicVolume, 123);
    EXPECT_EQ(MinFront_gMenu.musicShown, 123 * 130 / 127);
    frame(kRight);
    frame(kRight);
    EXPECT_EQ(Sfx_gRaceMusicVolume, 127);
    EXPECT_EQ(MinFront_gMenu.musicShown, 130);
    // Effects: down to 0, and the saved volume follows.
    MinFront_gMenu.item = kItemEffects;
    frame(kLeft);
    frame(kLeft);
    EXPECT_EQ(Sfx_gEffectsVolume, 0);
    EXPECT_EQ(Sfx_gSavedEffectsVolume, 0);
    EXPECT_EQ(MinFront_gMenu.effectsShown, 0);
}

TEST_F(PauseMenu, QuittingAsksFirstExceptDuringAReplay) {
    MinFront_Open();
    MinFront_gMenu.item = kItemQuitRace;
    EXPECT_EQ(press(kSelect), kPauseStay);
    EXPECT_EQ(MinFront_gMenu.page, 1);
    EXPECT_EQ(MinFront_gMenu.item, 1);  // "no" first
    EXPECT_EQ(press(kSelect), kPauseStay);
    EXPECT_EQ(MinFront_gMenu.page, 0);  // no: back on the item
    EXPECT_EQ(MinFront_gMenu.item, kItemQuitRace);
    press(kSelect);
    press(kRight);
    EXPECT_EQ(press(kSelect), kPauseQuitRace);

    // The menu is put back on its main page by hand, so this half does not depend on the page that
    // the confirmed quit left behind.
    MinFront_gMenu.page = 0;
    MinFront_gMenu.item = kItemQuitGame;
    press(kSelect);
    EXPECT_EQ(MinFront_gMenu.page, 2);
    press(kLeft);
    EXPECT_EQ(press(kSelect), kPauseQuitGame);

    // In game mode 2 the first press already returns the quit, with no question page between.
    GameSetup_gData.gameMode = 2;
    MinFront_Open();
    MinFront_gMenu.item = kItemQuitRace;
    EXPECT_EQ(press(kSelect), kPauseQuitRace);
}

TEST_F(PauseMenu, BackResumesAndTheFirstItemsResumeOrRestart) {
    MinFront_Open();
    EXPECT_EQ(press(kBack), kPauseResume);
    // Back on a question page resumes the race as well; it does not return to the main page first.
    MinFront_gMenu.page = 2;
    EXPECT_EQ(press(kBack), kPauseResume);
    MinFront_Open();
    EXPECT_EQ(press(kSelect), kPauseResume);
    MinFront_gMenu.item = kItemRestart;
    EXPECT_EQ(press(kSelect), kPauseRestart);
}

// One step of 3 takes the volume from 3 to exactly 0, which clears the started flag. The next step
// up to 3 sets it again.
TEST_F(PauseMenu, TheMusicStopsAtVolumeZeroAndStartsAgainAboveIt) {
    Sfx_gRaceMusicVolume = 3;
    MinFront_gMusicStarted = 1;
    MinFront_Open();
    MinFront_gMenu.item = kItemMusic;
    frame(kLeft);
    EXPECT_EQ(Sfx_gRaceMusicVolume, 0);
    EXPECT_EQ(MinFront_gMusicStarted, 0);
    frame(kRight);
    EXPECT_EQ(MinFront_gMusicStarted, 1);
}

}  // namespace
