// What game main, the race and the built front-end modules call of front-end
// modules that are not built yet. Each declaration moves to its module's
// header when the module lands; until then unbuilt.cpp gives it a body that
// does nothing, or the least a player needs to get through the menus.
#pragma once

#include <cstdint>

struct FeMenu;
struct FeMenuItem;
struct ShapeHeader;

// Screen handlers of FeScreenHandlers built by later screens. Until then
// they return at once, so their items lead nowhere.
intptr_t Showroom_CarInfo(FeMenu *menu);
intptr_t Showroom_CarHistory(FeMenu *menu);
intptr_t Replay_FilesScreen(FeMenu *menu);
intptr_t Showroom_CarPictures(FeMenu *menu);
intptr_t netmenu_netmenu(FeMenu *menu);

// The save-replay dialog of the saved-files screens: asks a name and saves
// a copy of the last race's replay.
void Replay_SaveDialog();

// The phone book of the modem link menus, by menu action.
void Phonebook_Choose(int32_t action);

// The race's force feedback start-up: 2 when available, else 0.
int32_t Ffb_Init();
// The force-feedback screen's device: actuators on or off, the gain
// 0..100, and the preview effect.
void Ffb_SetActuators(int32_t on);
void Ffb_SetGain(int32_t gain);
void Ffb_StartPreview();
void Ffb_StopPreview();
