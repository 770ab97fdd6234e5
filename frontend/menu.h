// The menu engine: every front-end screen is a static menu record run by one
// screen loop, which keeps a navigation stack and two backups of the
// settings so that a screen can be left with or without its changes. Each
// record names its handler in the table FeScreenHandlers; the generic
// handler draws a menu's items and turns keys into value changes,
// navigation and actions. Menus are data: their items point straight at
// the settings bytes they edit.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "front.h"

struct ShapeFile;
struct FeMenu;
struct NetService;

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

// Handler slots of FeScreenHandlers.
inline constexpr int16_t kMenuHandlerGeneric = 0;
inline constexpr int16_t kMenuHandlerMainMenu = 1;
inline constexpr int16_t kMenuHandlerOptions = 2;
inline constexpr int16_t kMenuHandlerRaceResults = 3;
inline constexpr int16_t kMenuHandlerLapResults = 4;
inline constexpr int16_t kMenuHandlerStandings = 5;
inline constexpr int16_t kMenuHandlerTournamentEnd = 6;
inline constexpr int16_t kMenuHandlerCarInfo = 7;
inline constexpr int16_t kMenuHandlerCarHistory = 8;
inline constexpr int16_t kMenuHandlerFiles = 9;
inline constexpr int16_t kMenuHandlerTrackRecords = 10;
inline constexpr int16_t kMenuHandlerTrackInfo = 11;
inline constexpr int16_t kMenuHandlerCarPictures = 12;
inline constexpr int16_t kMenuHandlerNetworkLobby = 13;
inline constexpr int16_t kMenuHandlerAudio = 14;
inline constexpr int16_t kMenuHandlerKnockoutResults = 15;
inline constexpr int16_t kMenuHandlerKnockoutFinal = 16;
inline constexpr int16_t kMenuHandlerCalibrate = 17;
inline constexpr int16_t kMenuHandlerCredits = 18;
inline constexpr int16_t kMenuHandlerKeyScreen = 19;
inline constexpr int16_t kMenuHandlerDeviceOptions = 20;
inline constexpr int16_t kMenuHandlerRaceHistory = 21;
inline constexpr int16_t kMenuHandlerRecordView = 22;
inline constexpr int32_t kMenuHandlerCount = 23;

// Action codes of items the engine itself acts on.
inline constexpr uint8_t kActionNone = 0;
inline constexpr uint8_t kActionPhoneSave = 3;
inline constexpr uint8_t kActionPhoneLoad = 4;
inline constexpr uint8_t kActionService = 5;
inline constexpr uint8_t kActionLinkKind = 6;
inline constexpr uint8_t kActionJoin = 7;
inline constexpr uint8_t kActionHost = 8;
inline constexpr uint8_t kActionCableConnect = 9;
inline constexpr uint8_t kActionModemConnect = 10;
inline constexpr uint8_t kActionTuningDefaults = 11;
inline constexpr uint8_t kActionKeyOne = 12;
inline constexpr uint8_t kActionKeyTwo = 13;
inline constexpr uint8_t kActionLanguage = 14;
inline constexpr uint8_t kActionColour = 16;
inline constexpr uint8_t kActionScreen = 17;
inline constexpr uint8_t kActionSlider = 18;
inline constexpr uint8_t kActionKeyDefaults = 19;
inline constexpr uint8_t kActionDisplayDefaults = 20;
inline constexpr uint8_t kActionForceFeedback = 21;
inline constexpr uint8_t kActionLaps = 22;
inline constexpr uint8_t kActionTraffic = 23;
inline constexpr uint8_t kActionGamma = 24;
// The post-race screens' save-replay item.
inline constexpr uint8_t kActionSaveReplay = 25;

// One item. Text items (kinds 0 and 2) use label..values; picture items
// (kind 1) use flags and the two shape tags.
struct FeMenuItem {
    uint8_t kind;
    uint8_t flags;
    int16_t label;  // text id
    intptr_t target;  // FeMenu to open on Enter (as a pointer), 0 none, or a handler result
    uint8_t action;  // 0..25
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

// A screen handler: 0 stay, a kMenu* result, or the FeMenu to open.
using FeScreenHandler = intptr_t (*)(FeMenu *menu);
extern const FeScreenHandler FeScreenHandlers[kMenuHandlerCount];

// The current screen's background shape file (null while none is loaded)
// and its stem.
extern ShapeFile *Menu_gBackground;
extern const char *Menu_gBackgroundName;
// The selection a key brings back while `selection` is kMenuNoSelection.
extern int16_t Menu_gRememberedSelection;
// The last key given to the key handler; the refresh reads it.
extern int32_t Menu_gLastKey;
// The network service the service item chose (null: none).
extern NetService *Menu_gNetService;
// Colour changes so far, read by the car screens.
extern int32_t Menu_gColourSteps;
// The settings as the screen at depth 0, and the deepest screen below it,
// found them on entry.
extern FeSettings Menu_gSettingsTop;
extern FeSettings Menu_gSettingsDeep;

// The screen loop from a start menu; 1 when it ended with the race result.
int32_t Menu_Run(FeMenu *start);
// Handler slot 0.
intptr_t Menu_GenericScreen(FeMenu *menu);
// The generic key handler; screens with handlers of their own pass it the
// keys they do not handle.
intptr_t Menu_HandleKey(FeMenu *menu, int32_t key);
void Menu_DrawItems(FeMenu *menu);
// A new frame with the screen's items refreshed: its panel, the overlay
// picture and the items.
void Menu_BeginScreenFrame(FeMenu *menu);
// Re-applies the item enabling rules and value-list choices to every menu.
void Menu_RefreshItems();
// Per-screen start: pointer, selection, keys, background.
void Menu_EnterScreen(FeMenu *menu);
void Menu_SkipDisabled(FeMenu *menu);
// In a tournament: moves the players' cars into the current track's class,
// down after a Left, else up.
void Menu_FitCarToClass(int32_t key);
void Menu_DrawColourSwatch(const FeMenuItem *item, int32_t x, int32_t y);
void Menu_DrawSteeringPicture();
// 1 when the item's edit may go on (a running tournament asks first).
int32_t Menu_ConfirmTournamentAbort(const FeMenuItem *item);
// The items of a menu (up to the null pointer), and the item at an index
// (null past the end).
int32_t Menu_ItemCount(const FeMenu *menu);
FeMenuItem *Menu_Item(const FeMenu *menu, int32_t index);
// Entries of a value list.
int32_t Menu_ValueCount(const int16_t *values);

// The catalogue of static menus.
extern FeMenu Menu_gMainMenu;
extern FeMenu Menu_gRaceSettings;
extern FeMenu Menu_gTrack;
extern FeMenu Menu_gPlayer1Car;
extern FeMenu Menu_gPlayer2Car;
extern FeMenu Menu_gPlayer1Tuning;
extern FeMenu Menu_gPlayer2Tuning;
extern FeMenu Menu_gOpponents;
extern FeMenu Menu_gOptions;
extern FeMenu Menu_gAudio;
extern FeMenu Menu_gControls;
extern FeMenu Menu_gKeysOnePlayer;
extern FeMenu Menu_gKeysTwoPlayers;
extern FeMenu Menu_gSteeringRange;
extern FeMenu Menu_gForceFeedback;
extern FeMenu Menu_gCalibration;
extern FeMenu Menu_gDisplay;
extern FeMenu Menu_gFiles;
extern FeMenu Menu_gCredits;
extern FeMenu Menu_gCarInfo;
extern FeMenu Menu_gCarHistory;
extern FeMenu Menu_gCarPictures;
extern FeMenu Menu_gTrackInfo;
extern FeMenu Menu_gTrackRecords;
extern FeMenu Menu_gRecordView;
extern FeMenu Menu_gRaceHistory;
extern FeMenu Menu_gModemLink;
extern FeMenu Menu_gNetworkGame;
extern FeMenu Menu_gNetworkLobby;
extern FeMenu Menu_gRaceResults;
extern FeMenu Menu_gLapResults;
extern FeMenu Menu_gStandings;
extern FeMenu Menu_gTournamentEnd;
extern FeMenu Menu_gKnockoutResults;
extern FeMenu Menu_gKnockoutFinal;
extern FeMenu Menu_gVictory;

// Item indexes the rules name.
inline constexpr int32_t kMainRaceSettings = 0;
inline constexpr int32_t kMainTrack = 1;
inline constexpr int32_t kMainPlayer1Car = 2;
inline constexpr int32_t kMainPlayer2Car = 3;
inline constexpr int32_t kMainOpponents = 4;
inline constexpr int32_t kMainRace = 5;
inline constexpr int32_t kRaceGameMode = 0;
inline constexpr int32_t kRaceType = 1;
inline constexpr int32_t kRacePhysics = 2;
inline constexpr int32_t kRaceOptionB = 3;
inline constexpr int32_t kTrackSlotItem = 0;
inline constexpr int32_t kTrackLaps = 1;
inline constexpr int32_t kTrackHistory = 4;
inline constexpr int32_t kCarCar = 0;
inline constexpr int32_t kCarColour = 2;
inline constexpr int32_t kCarTuning = 4;
inline constexpr int32_t kCarInformation = 5;
inline constexpr int32_t kCarHidden = 6;
inline constexpr int32_t kOpponentCar = 0;
inline constexpr int32_t kOpponentField = 1;
inline constexpr int32_t kOpponentStyle = 2;
inline constexpr int32_t kOpponentTraffic = 3;
inline constexpr int32_t kOptionsFiles = 3;
inline constexpr int32_t kOptionsRecords = 5;
inline constexpr int32_t kAudioMusic = 0;
inline constexpr int32_t kAudioRaceMusic = 1;
inline constexpr int32_t kAudioMusicOn = 3;
inline constexpr int32_t kAudioQuality = 7;
inline constexpr int32_t kControlsSteering = 1;
inline constexpr int32_t kControlsCalibrate = 3;
// Our texts of the joystick calibration: its item in the controls menu,
// the screen's title and the line that tells the player what to do.
inline constexpr int16_t kTextCalibrateItem = 332;
inline constexpr int16_t kTextCalibrateTitle = 333;
inline constexpr int16_t kTextCalibrateHint = 334;
inline constexpr int32_t kNetworkGameBack = 4;
inline constexpr int32_t kLobbyTrack = 2;

// The car menus' item lists with and without the hidden-option item.
void Menus_ShowHiddenItems(bool shown);
// Value lists the refresh shortens: the car items' (12..15 cars) and the
// track item's (7 or 8 tracks).
void Menus_SetCarCount(int32_t count);
void Menus_SetTrackCount(int32_t count);
