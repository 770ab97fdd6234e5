// Bodies of front-end callees whose modules are not built yet: each does
// nothing (or runs the generic screen) and goes when its module lands.
#include "unbuilt.h"

#include "core/core.h"
#include "dialog.h"
#include "front.h"
#include "menu.h"
#include "stattool.h"

int32_t Mainmenu_gShowHiddenItem;

namespace {

constexpr int32_t kTextQuitGame = 777;
constexpr int32_t kTextTournamentAbort = 749;
constexpr int32_t kScanQ = 0x10;

// Until replays exist, the results screens offer no replay to watch.
intptr_t resultsWithoutReplay(FeMenu *menu, int32_t replayItem) {
    if (FeMenuItem *replay = Menu_Item(menu, replayItem))
        replay->flags |= kMenuItemDisabled;
    return Menu_GenericScreen(menu);
}

}  // namespace

int32_t Stattool_BestLapTime(int32_t) { return 0; }
void Stattool_InitTournament() {}
int32_t Stattool_StartTournament() { return 1; }
void Stattool_ClearTournament() { Stattool_gCurTournament = nullptr; }
void Stattool_EndKnockout() { Stattool_gKnockout = nullptr; }
int32_t Stattool_TournamentTracksDone() { return 0; }

intptr_t Mainmenu_MainMenu(FeMenu *menu) {
    for (;;) {
        const intptr_t result = Menu_GenericScreen(menu);
        // A linked game is set up by the link menus the engine opens.
        if (result == kMenuRace && Front_gSettings.gameMode >= 2)
            return kMenuStay;
        if (result == kMenuBack || result == kMenuBackRestore) {
            const int32_t question = Stattool_gCurTournament ? kTextTournamentAbort : kTextQuitGame;
            if (!keydown(kScanQ) && !Dialog_AskYesNo(question))
                continue;
        }
        return result;
    }
}

intptr_t Mainmenu_OptionScreen(FeMenu *menu) { return Menu_GenericScreen(menu); }
intptr_t Statdisp_RaceResults(FeMenu *menu) { return resultsWithoutReplay(menu, 2); }
intptr_t Statdisp_LapResults(FeMenu *menu) { return resultsWithoutReplay(menu, 2); }
intptr_t Statdisp_TournamentStandings(FeMenu *menu) { return Menu_GenericScreen(menu); }
intptr_t Statdisp_TournamentEnd(FeMenu *menu) { return Menu_GenericScreen(menu); }
intptr_t Statdisp_KnockoutResults(FeMenu *menu) { return Menu_GenericScreen(menu); }
intptr_t Statdisp_SingleRaceResults(FeMenu *menu) { return Menu_GenericScreen(menu); }
intptr_t Showroom_CarInfo(FeMenu *) { return kMenuBack; }
intptr_t Showroom_CarHistory(FeMenu *) { return kMenuBack; }
intptr_t Replay_FilesScreen(FeMenu *) { return kMenuBack; }
intptr_t Trkstat_TrackRecords(FeMenu *) { return kMenuBack; }
intptr_t Trkstat_TrackInfo(FeMenu *) { return kMenuBack; }
intptr_t Showroom_CarPictures(FeMenu *) { return kMenuBack; }
intptr_t netmenu_netmenu(FeMenu *) { return kMenuBack; }
intptr_t Mainmenu_AudioOptions(FeMenu *) { return kMenuBack; }
intptr_t Controls_Calibrate(FeMenu *) { return kMenuBack; }
intptr_t Mainmenu_Credits(FeMenu *) { return kMenuBack; }
intptr_t Controls_KeyScreen(FeMenu *) { return kMenuBack; }
intptr_t Mainmenu_DeviceOptions(FeMenu *) { return kMenuBack; }
intptr_t Prhstat_Screen(FeMenu *) { return kMenuBack; }
intptr_t Trkstat_ViewRecords(FeMenu *) { return kMenuBack; }

int32_t Mainmenu_SelectedItem() { return 0; }
int32_t Mainmenu_AnimateBackground(FeMenu *, int32_t) { return 0; }
const ShapeHeader *Mainmenu_OverlayPicture() { return nullptr; }
void Mainmenu_StartAnew() {}
void Mainmenu_FreeShapes() {}

void Controls_CaptureBinding(FeMenu *, const FeMenuItem *) {}
void Controls_DrawBinding(const FeMenuItem *, int32_t, int32_t) {}

int32_t SHOWDCT(const char *, int32_t) { return 0; }
void Phonebook_Choose(int32_t) {}
int32_t Ffb_Init() { return 0; }
int32_t Trvx_ReadRaceResults(FrontRacerResult *, int32_t) { return 0; }
void Trvx_WriteRacePlaces(const FrontRacerResult *, int32_t) {}
