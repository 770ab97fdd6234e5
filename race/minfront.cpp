// The race parameter stream's block and the in-race pause menu.
#include "minfront.h"

#include <algorithm>

#include "audio/audio.h"
#include "core/core.h"
#include "display/display.h"
#include "frontend/frontend.h"
#include "input.h"

// Runs the pause menu as a small state machine over one shared menu record and creates the empty
// race parameter stream. Opening the menu sets the page, the cursor and the unavailable items;
// each input pass then goes to the main or the confirm page, which reads the command mask and
// returns a kPause* result. While the result is to stay, the race music is started or stopped to
// match the volume just set.
MinFrontMenu MinFront_gMenu;
int32_t MinFront_gMusicStarted;

namespace {

// Bits of the race command mask the pause menu reads.
constexpr int32_t kBitUp = 1;
constexpr int32_t kBitDown = 2;
constexpr int32_t kBitLeft = 3;
constexpr int32_t kBitRight = 4;
constexpr int32_t kBitSelect = 5;
constexpr int32_t kBitBack = 6;
constexpr int32_t kRepeatDelay = 12;
constexpr int32_t kVolumeStep = 3;
constexpr int32_t kVolumeMax = 127;
constexpr int32_t kShownMax = 130;

// Indexed by the current item, each entry giving the item to move to. With only the music off,
// down[1] is 3, so the cursor goes from restart straight to effects.
struct Navigation {
    int8_t up[6];
    int8_t down[6];
};

// Next item by [network][music off][restart off]; unavailable items are
// skipped, and in a linked game the quit-game item is not reachable.
constexpr Navigation kNavigation[2][2][2] = {
    {{{{5, 0, 1, 2, 3, 4}, {1, 2, 3, 4, 5, 0}}, {{5, 0, 0, 2, 3, 4}, {2, 0, 3, 4, 5, 0}}},
     {{{5, 0, 0, 1, 3, 4}, {1, 3, 0, 4, 5, 0}}, {{5, 0, 0, 0, 3, 4}, {3, 0, 0, 4, 5, 0}}}},
    {{{{4, 0, 1, 2, 3, 4}, {1, 2, 3, 4, 0, 0}}, {{4, 0, 0, 2, 3, 4}, {2, 0, 3, 4, 0, 0}}},
     {{{4, 0, 0, 1, 3, 4}, {1, 3, 0, 4, 0, 0}}, {{4, 0, 0, 0, 3, 4}, {3, 0, 0, 4, 0, 0}}}},
};

bool replayShown() { return GameSetup_gData.gameMode >= 2; }

// Scales 0..127 to 0..130 in whole numbers: 64 gives 8320 / 127 = 65, and 127 gives 130.
int32_t shown(int32_t volume) { return volume * kShownMax / kVolumeMax; }

const Navigation &navigation() {
    const MinFrontMenu &m = MinFront_gMenu;
    return kNavigation[m.network ? 1 : 0][m.musicOff ? 1 : 0][m.restartOff ? 1 : 0];
}

void stepVolume(int32_t item, int32_t step) {
    if (item == kItemMusic) {
        Sfx_gRaceMusicVolume = std::clamp(Sfx_gRaceMusicVolume + step, 0, kVolumeMax);
        return;
    }
    Sfx_gEffectsVolume = std::clamp(Sfx_gEffectsVolume + step, 0, kVolumeMax);
    // The saved copy follows each change, so the two effects volumes agree after a step.
    Sfx_gSavedEffectsVolume = Sfx_gEffectsVolume;
}

void showVolumes() {
    MinFrontMenu &m = MinFront_gMenu;
    m.musicShown = m.musicOff ? 0 : shown(Sfx_gRaceMusicVolume);
    m.effectsShown = shown(Sfx_gEffectsVolume);
}

int32_t mainPage() {
    MinFrontMenu &m = MinFront_gMenu;
    if (Input_Button(kBitBack, 1))
        return kPauseResume;
    // The navigation rows have six entries; the clamp keeps the index inside them.
    int32_t item = std::clamp(m.item, 0, 5);
    if (Input_Repeat(kBitUp, kRepeatDelay))
        m.item = navigation().up[item];
    else if (Input_Repeat(kBitDown, kRepeatDelay))
        m.item = navigation().down[item];
    if (m.item == kItemMusic || m.item == kItemEffects) {
        // Tests for held, not newly pressed, so the volume moves by 3 on each pass: from 127 to 0
        // takes 43 passes.
        if (Input_Button(kBitLeft, 0))
            stepVolume(m.item, -kVolumeStep);
        else if (Input_Button(kBitRight, 0))
            stepVolume(m.item, kVolumeStep);
        showVolumes();
    }
    if (!Input_Button(kBitSelect, 1))
        return kPauseStay;
    switch (m.item) {
    case kItemResume: return kPauseResume;
    case kItemRestart: return kPauseRestart;
    case kItemQuitRace:
        // A replay is left without a confirm page. Otherwise the cursor starts on item 1, no, so a
        // second press of select does not quit.
        if (replayShown())
            return kPauseQuitRace;
        m.page = 1;
        m.item = 1;
        break;
    case kItemQuitGame:
        m.page = 2;
        m.item = 1;
        break;
    default: break;
    }
    return kPauseStay;
}

// Yes (item 0) or no (item 1) to quitting the race (page 1) or the game (page 2).
int32_t confirmPage() {
    MinFrontMenu &m = MinFront_gMenu;
    if (Input_Button(kBitBack, 1))
        return kPauseResume;
    // With two answers, left and right do the same thing: either one swaps the item.
    if (Input_Repeat(kBitLeft, kRepeatDelay) || Input_Repeat(kBitRight, kRepeatDelay))
        m.item = m.item == 0 ? 1 : 0;
    if (!Input_Button(kBitSelect, 1))
        return kPauseStay;
    if (m.item == 0)
        return m.page == 1 ? kPauseQuitRace : kPauseQuitGame;
    // Answering no puts the cursor back on the item that opened this page. The item is chosen
    // before the page is cleared, because it depends on the page.
    m.item = m.page == 1 ? kItemQuitRace : kItemQuitGame;
    m.page = 0;
    m.redraw = 1;
    return kPauseStay;
}

void keepMusic() {
    if (!MinFront_gMusicStarted && Sfx_gRaceMusicVolume != 0) {
        Audio_StartRaceMusic(GameSetup_gData.track, Sfx_gRaceMusicVolume);
        // Track 0 starts its music without restoring the saved level and section.
        if (GameSetup_gData.track != 0 && Audio_gInteractiveMusic) {
            setarrangementlevel(Audio_gSavedMusicLevel);
            setarrangementsection(Audio_gSavedMusicSection, 0);
        }
        MinFront_gMusicStarted = 1;
    } else if (MinFront_gMusicStarted && Sfx_gRaceMusicVolume == 0) {
        Audio_StopMusic();
        MinFront_gMusicStarted = 0;
    }
}

}  // namespace

FeDataStream *MinFront_NewDataStream() {
    DEBUG_SOURCE();
    auto *stream = static_cast<FeDataStream *>(allocmem("FE Data Stream", kFeDataStreamBytes, MEM_FROMTOP));
    if (!stream)
        FATALERROR("MinFront_NewDataStream: NO MEMORY FOR THE RACE PARAMETERS");
    stream[0] = kTagEnd;
    // The 4 bytes left hold just the end tag, which makes a valid empty stream.
    resizemem(stream, 4);
    return stream;
}

void MinFront_Open() {
    MinFrontMenu &m = MinFront_gMenu;
    const GameSetupData &setup = GameSetup_gData;
    m.page = 0;
    m.item = 0;
    m.redraw = 1;
    m.network = setup.commMode > kCommSplitScreen ? 1 : 0;
    // Restart is withheld in a series race and, in a linked game, from machines other than player
    // 0. Replay playback lifts both limits just below.
    m.restartOff = setup.raceKind != 0 || (m.network && setup.localPlayer != 0) ? 1 : 0;
    if (setup.gameMode == 2)
        m.restartOff = 0;
    m.musicOff = Front_gSettings.remoteMode ? 1 : 0;
    // Comes after musicOff is set, because the shown music volume is 0 when the music is off.
    showVolumes();
}

int32_t MinFront_Input() {
    int32_t result = MinFront_gMenu.page == 0 ? mainPage() : confirmPage();
    if (result == kPauseStay)
        keepMusic();
    return result;
}

void MinFront_Draw() { Pause_DrawOverlay(); }
