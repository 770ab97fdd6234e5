// The menu records every front-end screen is run from, and the engine state
// the front-end services read: the loaded background shape file and the
// selection remembered while the mouse pointer is over no item. Menus are
// data: items point straight at the settings bytes they edit.
#pragma once

#include <cstdint>

struct ShapeFile;
struct FeMenu;

// Item kinds.
inline constexpr uint8_t kMenuItemText = 0;  // drawn, never selected
inline constexpr uint8_t kMenuItemPicture = 1;  // picture button
inline constexpr uint8_t kMenuItemSelectable = 2;

// Flag bits of a text item; bit 0 also hides a picture item.
inline constexpr uint8_t kMenuItemDisabled = 0x01;
inline constexpr uint8_t kMenuItemDots = 0x02;
inline constexpr uint8_t kMenuItemColon = 0x04;
inline constexpr uint8_t kMenuItemAccept = 0x08;
inline constexpr uint8_t kMenuItemCancel = 0x10;

// `selection` while the pointer is over no item.
inline constexpr int16_t kMenuNoSelection = 100;

// Handler results besides a menu to open.
inline constexpr intptr_t kMenuStay = 0;
inline constexpr intptr_t kMenuBack = -1;
inline constexpr intptr_t kMenuBackRestore = -2;
inline constexpr intptr_t kMenuRace = -3;
inline constexpr intptr_t kMenuEnd = -4;
inline constexpr intptr_t kMenuMain = -5;

// The handler slot of the lap-results screen, whose picture buttons sit
// below its lap table.
inline constexpr int16_t kMenuHandlerLapResults = 4;

// One item. Text items (kinds 0 and 2) use label..values; picture items
// (kind 1) use flags and the two shape tags.
struct FeMenuItem {
    uint8_t kind;
    uint8_t flags;
    int16_t label;  // text id
    intptr_t target;  // FeMenu to open on Enter (as a pointer), 0 none, or a handler result
    uint8_t action;  // 0..24
    uint8_t *edited;  // the settings byte the value list edits (the player number for colours)
    const int16_t *values;  // text ids of the values, ended by 0
    char shape[4];  // picture: tag drawn normally
    char selectedShape[4];  // picture: tag drawn while selected
};

struct FeMenu {
    const char *background;  // stem of the background shape file, or null
    const char *panel;  // four-character tag drawn over the background, or null
    int16_t handler;  // slot of the screen handler table
    int16_t selection;  // selected item, kMenuNoSelection when the pointer is over none
    FeMenuItem **items;  // ended by a null pointer
};

// The current screen's background shape file (null while none is loaded);
// main thread.
extern ShapeFile *Menu_gBackground;
// The selection a key brings back while `selection` is kMenuNoSelection.
extern int16_t Menu_gRememberedSelection;
