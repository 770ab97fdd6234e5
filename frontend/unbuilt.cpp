// Bodies of front-end callees whose modules are not built yet: each does
// nothing (or runs the generic screen) and goes when its module lands.
#include "unbuilt.h"

#include "core/core.h"
#include "dialog.h"
#include "front.h"
#include "menu.h"
#include "stattool.h"

namespace {

// Until replays exist, the results screens offer no replay to watch.
intptr_t resultsWithoutReplay(FeMenu *menu, int32_t replayItem) {
    // The lookup may give null, so a menu without this item passes through unchanged. The flag is
    // OR-ed in, which keeps the item's other flags and makes repeated visits harmless.
    if (FeMenuItem *replay = Menu_Item(menu, replayItem))
        replay->flags |= kMenuItemDisabled;
    // Runs after the flag is set, so the generic screen already sees the item as disabled.
    return Menu_GenericScreen(menu);
}

}  // namespace

// 0 is the "no record" answer, given here for every slot.
int32_t Stattool_BestLapTime(int32_t) { return 0; }
void Stattool_InitTournament() {}
int32_t Stattool_StartTournament() { return 1; }
// Unlike its empty neighbours, this resets shared state: code testing the pointer afterwards finds
// no tournament.
void Stattool_ClearTournament() { Stattool_gCurTournament = nullptr; }
void Stattool_EndKnockout() { Stattool_gKnockout = nullptr; }
int32_t Stattool_TournamentTracksDone() { return 0; }

// Item 2 is the replay entry in both this menu and the lap results menu; the handlers that call
// Menu_GenericScreen directly disable nothing.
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
intptr_t Prhstat_Screen(FeMenu *) { return kMenuBack; }
intptr_t Trkstat_ViewRecords(FeMenu *) { return kMenuBack; }

void Phonebook_Choose(int32_t) {}
// Reports force feedback as unavailable; 2 would mean available.
int32_t Ffb_Init() { return 0; }
void Ffb_SetActuators(int32_t) {}
void Ffb_SetGain(int32_t) {}
void Ffb_StartPreview() {}
void Ffb_StopPreview() {}
// Leaves the output array unwritten, so callers must go by the returned count of 0 before reading
// any entry.
int32_t Trvx_ReadRaceResults(FrontRacerResult *, int32_t) { return 0; }
void Trvx_WriteRacePlaces(const FrontRacerResult *, int32_t) {}
