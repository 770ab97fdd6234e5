// Bodies of front-end callees whose modules are not built yet: each does
// nothing (or runs the generic screen) and goes when its module lands.
#include "unbuilt.h"

#include "core/core.h"
#include "dialog.h"
#include "front.h"
#include "menu.h"
#include "stattool.h"

intptr_t Showroom_CarInfo(FeMenu *) { return kMenuBack; }
intptr_t Showroom_CarHistory(FeMenu *) { return kMenuBack; }
intptr_t Replay_FilesScreen(FeMenu *) { return kMenuBack; }
intptr_t Showroom_CarPictures(FeMenu *) { return kMenuBack; }
intptr_t netmenu_netmenu(FeMenu *) { return kMenuBack; }
void Replay_SaveDialog() {}
void Phonebook_Choose(int32_t) {}
int32_t Ffb_Init() { return 0; }
void Ffb_SetActuators(int32_t) {}
void Ffb_SetGain(int32_t) {}
void Ffb_StartPreview() {}
void Ffb_StopPreview() {}
