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
intptr_t netmenu_netmenu(FeMenu *menu);

// The phone book of the modem link menus, by menu action.
void Phonebook_Choose(int32_t action);

