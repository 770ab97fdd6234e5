// What game main, the race and the built front-end modules call of front-end
// modules that are not built yet. Each declaration moves to its module's
// header when the module lands; until then unbuilt.cpp gives it a body that
// does nothing.
#pragma once

#include <cstdint>

// The best-lap time of a track slot's records, 0 when there is none.
int32_t Stattool_BestLapTime(int32_t slot);

// Dialogs: a message box with one text, answered by a key or a time-out.
void Dialog_MessageBox(int32_t text);

// The menu engine: re-applies the item rules to every menu.
void Menu_RefreshItems();

// The main menu: its selected item (whose icon pulses), and the option
// screen's flag that shows the hidden per-player option items.
int32_t Mainmenu_SelectedItem();
extern int32_t Mainmenu_gShowHiddenItem;
