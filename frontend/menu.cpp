// The menu engine: the screen loop with its navigation stack and settings
// backups, the generic screen, item drawing, key handling and the refresh
// of the items' rules.
#include "menu.h"
#include "mainmenu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "audio/audio.h"
#include "controls.h"
#include "core/core.h"
#include "dialog.h"
#include "display/display.h"
#include "fefont.h"
#include "fekeys.h"
#include "fescreen.h"
#include "feshape.h"
#include "installtext.h"
#include "language.h"
#include "mouse.h"
#include "net/net.h"
#include "prhscreen.h"
#include "race/race.h"
#include "replay.h"
#include "showroom.h"
#include "statdisp.h"
#include "stattool.h"
#include "trkstat.h"
#include "texttable.h"
#include "unbuilt.h"

// Runs the front end: Menu_Run calls the current menu's handler from FeScreenHandlers and reads
// what it returns as either a code (stay, back, race, end) or the address of the next FeMenu,
// keeping the menus to go back to on a stack. Menu_GenericScreen is the plain handler: it draws
// through Menu_BeginScreenFrame and passes keys to Menu_HandleKey. Items edit Front_gSettings in
// place, so leaving with Escape works by copying a backup over it. Menu_RefreshItems runs before a
// frame is drawn and bends settings, list lengths and disabled flags back to the rules, partly by
// the key left in Menu_gLastKey.
ShapeFile *Menu_gBackground;
const char *Menu_gBackgroundName;
int16_t Menu_gRememberedSelection;
int32_t Menu_gLastKey;
NetService *Menu_gNetService;
int32_t Menu_gColourSteps;
// Settings as they stood when a screen directly above the bottom menu (depth 0) was opened.
// Menu_gSettingsDeep serves the depths from 1 up together, so it holds the state at the latest
// forward step among them.
FeSettings Menu_gSettingsTop;
FeSettings Menu_gSettingsDeep;

// Indexed by FeMenu::handler, so the order here must match the handler numbers the menus carry.
// Menu_Run falls back on entry 0, the generic screen, for a number outside the table.
const FeScreenHandler FeScreenHandlers[kMenuHandlerCount] = {
    Menu_GenericScreen,         Mainmenu_MainMenu,
    Mainmenu_OptionScreen,      Statdisp_RaceResults,
    Statdisp_LapResults,        Statdisp_TournamentStandings,
    Statdisp_TournamentEnd,     Showroom_CarInfo,
    Showroom_CarHistory,        Replay_FilesScreen,
    Trkstat_TrackRecords,       Trkstat_TrackInfo,
    Showroom_CarPictures,       netmenu_netmenu,
    Mainmenu_AudioOptions,      Statdisp_KnockoutResults,
    Statdisp_KnockoutFinal,     Controls_Calibrate,
    Mainmenu_Credits,           Controls_KeyScreen,
    Mainmenu_DeviceOptions,     Prhstat_Screen,
    Trkstat_ViewRecords,
};

namespace {

constexpr int32_t kStackDepth = 10;
// After a handled key, Menu_GenericScreen ignores keys for this many ticks.
constexpr uint32_t kKeyRepeatTicks = 15;
constexpr size_t kPathSize = 260;

constexpr int32_t kEffectChange = 0;
constexpr int32_t kEffectMove = 1;
constexpr int32_t kEffectOpen = 2;
constexpr int32_t kLoud = 127;

constexpr int32_t kTextRace = 5;
constexpr int32_t kTextLinkUp = 6;
constexpr int32_t kTextFourLaps = 72;
constexpr int32_t kTextTwoLaps = 74;
constexpr int32_t kTextOff = 219;
constexpr int32_t kTextNoGames = 53;
constexpr int32_t kTextAskKeyDefaults = 308;
constexpr int32_t kTextCapturePrompt = 309;
constexpr int32_t kTextChooseControl = 311;
constexpr int32_t kTextForceFeedback = 330;
constexpr int32_t kTextNoForceFeedback = 769;
constexpr int32_t kTextForceFeedbackReady = 770;
constexpr int32_t kTextTournamentAbort = 749;
constexpr int32_t kTextCableClosed = 765;
constexpr int32_t kTextNoService = 766;

constexpr int32_t kForceFeedbackWait = 384;
constexpr int32_t kGameListTicks = 512;
constexpr int32_t kCarsPerList = 12;

FeSettings &settings() { return Front_gSettings; }

bool inTournament() { return settings().raceType == 1; }
bool inKnockout() { return settings().raceType == 2; }
bool inSingleRace() { return settings().raceType == 0 || settings().raceType == 3; }
bool linkedMode() { return settings().gameMode >= 2 && settings().gameMode <= 4; }

FeMenuItem *item(FeMenu &menu, int32_t index) { return Menu_Item(&menu, index); }

void setDisabled(FeMenuItem *it, bool disabled) {
    if (!it)
        return;
    if (disabled)
        it->flags |= kMenuItemDisabled;
    else
        it->flags &= uint8_t(~kMenuItemDisabled);
}

bool isDisabled(const FeMenuItem *it) { return it && (it->flags & kMenuItemDisabled); }

bool selectable(const FeMenuItem *it) { return it && it->kind == kMenuItemSelectable && !isDisabled(it); }

bool hasValues(const FeMenuItem *it) { return it && it->edited && it->values; }

// The value list index the item shows: its byte, or 0 when the byte lies
// outside the list.
int32_t valueIndex(const FeMenuItem &it) {
    // The out-of-range case matters for stepping too: a byte of 5 on a list of three shows entry
    // 0, and one step right from there stores 1.
    const int32_t count = Menu_ValueCount(it.values);
    const int32_t v = *it.edited;
    return v < count ? v : 0;
}

// Steps with wrap-around: on a list of three, left from 0 gives -1 and stores 2. An empty list
// returns early, since the wrap would otherwise store -1 as 255.
void stepValue(const FeMenuItem &it, int32_t direction) {
    const int32_t count = Menu_ValueCount(it.values);
    if (count <= 0)
        return;
    int32_t v = valueIndex(it) + direction;
    if (v < 0)
        v = count - 1;
    else if (v >= count)
        v = 0;
    *it.edited = uint8_t(v);
}

uint8_t *carOf(int32_t player) { return player == 2 ? &settings().p2Car : &settings().p1Car; }
uint8_t *coloursOf(int32_t player) { return player == 2 ? settings().p2CarColour : settings().p1CarColour; }

// For a colour item the edited byte is not a list index but the number of the player whose car is
// coloured; anything but 2 means player 1.
int32_t colourPlayer(const FeMenuItem &it) { return it.edited && *it.edited == 2 ? 2 : 1; }

// Clamped because the result indexes the per-car colour arrays.
int32_t carIndex(int32_t player) { return std::min<int32_t>(*carOf(player), kFrontCarSlots - 1); }

// Each player keeps one colour per car, and a car's colours are the numbers first to first + count
// - 1. With first 4 and count 3, right from 6 gives 4 and left from 4 gives 6. A stored colour
// outside the range enters it at first going right and at last going left.
void stepColour(const FeMenuItem &it, int32_t direction) {
    const int32_t player = colourPlayer(it);
    const int32_t car = carIndex(player);
    int32_t first = 0, count = 0;
    Front_CarColourRange(car, &first, &count);
    if (count <= 0)
        return;
    uint8_t &colour = coloursOf(player)[car];
    const int32_t last = first + count - 1;
    if (direction > 0)
        colour = uint8_t(colour >= last || colour < first ? first : colour + 1);
    else
        colour = uint8_t(colour <= first || colour > last ? last : colour - 1);
    ++Menu_gColourSteps;
}

// The selection moved to the next selectable item in a direction, wrapping.
void moveSelection(FeMenu *menu, int32_t direction) {
    const int32_t count = Menu_ItemCount(menu);
    if (count == 0)
        return;
    // A selection outside the list is brought inside before stepping. Adding count before the
    // modulo keeps the left-hand side from going negative: with five items, up from 0 gives (0 - 1
    // + 5) % 5 = 4.
    int32_t at = std::clamp<int32_t>(menu->selection, 0, count - 1);
    for (int32_t step = 0; step < count; ++step) {
        at = (at + direction + count) % count;
        if (selectable(menu->items[at])) {
            // The last of the count steps lands on the starting item again, so with a single
            // selectable item the selection stays and no sound plays.
            if (at != menu->selection)
                Sfx_PlayMenu(kEffectMove, kLoud);
            menu->selection = int16_t(at);
            break;
        }
    }
    Mouse_PointAtItem(menu);
}

// The accept and cancel pair trade the selection.
bool movePairSelection(FeMenu *menu, const FeMenuItem &it) {
    if (it.flags & kMenuItemAccept) {
        if (menu->items[menu->selection + 1])
            ++menu->selection;
        Mouse_PointAtItem(menu);
        return true;
    }
    if (it.flags & kMenuItemCancel) {
        if (menu->selection > 0 && !isDisabled(menu->items[menu->selection - 1]))
            --menu->selection;
        Mouse_PointAtItem(menu);
        return true;
    }
    return false;
}

// ---- actions ----

intptr_t joinGame(const FeMenuItem &it) {
    // With a network service the address comes from a picked game, without one from what the
    // player types. An empty list, a cancelled pick or a failed join keeps the screen; only a
    // successful join opens the item's target.
    uint8_t address[kNetAddressBytes] = {};
    if (Menu_gNetService) {
        const int32_t games = std::clamp<int32_t>(Net_ListGames(kGameListTicks), 0, kNetGameSlots);
        if (games == 0) {
            Dialog_MessageBox(kTextNoGames);
            return kMenuStay;
        }
        // One slot more than the games it can hold, so a full list still ends in null.
        const char *names[kNetGameSlots + 1] = {};
        for (int32_t g = 0; g < games; ++g) {
            // The name field comes from the game list, so its last byte is forced to zero before
            // the text is used as a string.
            Net_gGames[g].name[sizeof Net_gGames[g].name - 1] = 0;
            names[g] = Net_gGames[g].name;
        }
        const int32_t chosen = Dialog_PickFromList(names, 0);
        if (chosen < 0)
            return kMenuStay;
        std::memcpy(address, Net_gGames[chosen].address, sizeof address);
    } else if (!Net_EnterAddress(address)) {
        return kMenuStay;
    }
    return Net_JoinGame(address) ? it.target : kMenuStay;
}

// The host argument is 1 for the modem item and 0 for the cable item. It goes into Packet_gIsHost
// before Serial_Connect runs, so the role is already set while the link is being made.
intptr_t connectLink(const FeMenuItem &it, int32_t host) {
    const FeSettings &s = settings();
    SerialLinkRequest request{};
    request.port = s.linkPort;
    std::memcpy(request.dialNumber, s.dialNumber, sizeof request.dialNumber);
    request.dialNumber[sizeof request.dialNumber - 1] = 0;
    request.linkOpen = s.linkOpen;
    Packet_gIsHost = int16_t(host);
    return Serial_Connect(&request) ? it.target : kMenuStay;
}

// Waits for a key or the deadline, running the polled tasks.
void waitKeyOrDeadline(int32_t ticks) {
    setdeadline(ticks);
    while (!deadlinepassed()) {
        polltasks(0);
        if (Fe_PollKey() != 0)
            break;
    }
}

void showPanel(int32_t first, int32_t second) {
    const char *lines[2] = {Text_Get(first), Text_Get(second)};
    FeScreen_BeginIfOpen();
    Dialog_DrawPanel(2, lines);
    Fe_EndFrame();
}

// Force feedback started once: while it runs the item keeps its result.
intptr_t startForceFeedback(const FeMenuItem &it, intptr_t result) {
    FeSettings &s = settings();
    if (s.forceFeedback != 0)
        return result;
    s.forceFeedback = uint8_t(Ffb_Init());
    if (s.forceFeedback == 0) {
        // Empties the key queue first; otherwise a key already waiting, such as the Enter that
        // chose the item, would end the wait below at once.
        while (Fe_PollKey() != 0)
            polltasks(0);
        showPanel(kTextForceFeedback, kTextNoForceFeedback);
        waitKeyOrDeadline(kForceFeedbackWait);
        return kMenuStay;
    }
    showPanel(kTextForceFeedback, kTextForceFeedbackReady);
    // Reached by Right as well as Enter, since dispatch does not test the key for this action. The
    // caller's result is used only when force feedback was already on.
    return it.target;
}

// Clears the disabled flag on the accept items of both key menus. It runs on entry to the generic
// screen and after the bindings return to their defaults, so a flag set during an earlier visit
// does not linger.
void enableKeyMenuAccept() {
    for (FeMenu *menu : {&Menu_gKeysOnePlayer, &Menu_gKeysTwoPlayers})
        for (int32_t i = 0; FeMenuItem *it = Menu_Item(menu, i); ++i)
            if (it->flags & kMenuItemAccept)
                setDisabled(it, false);
}

// Actions of Right and Enter.
intptr_t dispatch(FeMenu *menu, const FeMenuItem &it, int32_t key, intptr_t result) {
    const bool enter = key == kKeyEnter;
    switch (it.action) {
    case kActionPhoneSave:
    case kActionPhoneLoad:
        if (enter)
            Phonebook_Choose(it.action);
        break;
    case kActionService:
        Menu_gNetService = Net_NextService(nullptr);
        Sfx_PlayMenu(kEffectChange, kLoud);
        break;
    case kActionJoin:
        if (enter)
            return joinGame(it);
        break;
    case kActionHost:
        if (enter)
            return Net_HostGame(settings().p1Name) ? it.target : kMenuStay;
        break;
    case kActionCableConnect:
    case kActionModemConnect:
        if (enter)
            return connectLink(it, it.action == kActionModemConnect ? 1 : 0);
        break;
    case kActionTuningDefaults:
        // The player is told from which tuning menu is on screen, by comparing addresses.
        if (enter)
            Front_DefaultTuning(menu == &Menu_gPlayer1Tuning ? 1 : 2);
        break;
    case kActionKeyOne:
    case kActionKeyTwo:
        if (enter)
            Controls_CaptureBinding(menu, &it);
        break;
    // Relies on Menu_HandleKey having stepped the language byte already, so the text loaded is
    // that of the new choice.
    case kActionLanguage: Text_Load(settings().language); break;
    case kActionColour: stepColour(it, 1); break;
    case kActionKeyDefaults:
        if (enter && Dialog_AskYesNo(kTextAskKeyDefaults)) {
            Front_DefaultBindings();
            enableKeyMenuAccept();
        }
        break;
    case kActionDisplayDefaults: Front_ResetDisplaySettings(); break;
    case kActionForceFeedback: return startForceFeedback(it, result);
    // The argument carries the direction: 0 here for Right and Enter, 1 in Menu_HandleKey for
    // Left.
    case kActionGamma: FeScreen_StepGamma(0); break;
    case kActionSaveReplay:
        if (enter)
            Replay_SaveDialog();
        break;
    default: break;
    }
    return result;
}

// ---- drawing ----

int32_t valueX(int32_t x, int32_t font) { return x + (font < 18 ? 13 : 19); }

// For values without a text id, which have no layout or colour of their own in the text table.
// They borrow the label's justification, keeping only whether it is a shadowed kind (above 2).
void drawSpecial(const char *text, int32_t x, int32_t y, int32_t font, int32_t labelJustify, bool selected,
                 bool disabled) {
    const int32_t justify = labelJustify > 2 ? kJustifyLeftShadow : kJustifyLeft;
    const int32_t colour = disabled ? Fe_gDisabledColour : selected ? 4 : 3;
    Fe_DrawText(text, x, y, font, justify, colour);
}

// Some actions draw something other than the entry of the value list. The cases that return have
// drawn all there is; those that break fall through to the list at the end.
void drawValue(FeMenuItem &it, int32_t x, int32_t y, int32_t font, bool selected, bool disabled) {
    const int32_t vx = valueX(x, font);
    const int32_t labelJustify = Text_GetJustify(it.label);
    auto drawText = [&](int32_t id) {
        const int32_t colour = disabled ? Fe_gDisabledColour : selected ? Text_GetHighlight(id) : Text_GetColour(id);
        Fe_DrawText(Text_Get(id), vx, y, font, Text_GetJustify(id), colour);
    };
    switch (it.action) {
    case kActionLaps:
        // Tournaments and knockouts show a fixed lap count, whatever the lap choice byte says. The
        // byte itself is left alone, so the choice shows again in a single race.
        if (inTournament() || inKnockout()) {
            drawText(inTournament() ? kTextFourLaps : kTextTwoLaps);
            return;
        }
        break;
    case kActionTraffic:
        // The same condition under which refreshOpponents disables the traffic item and parks its
        // setting.
        if (settings().opponentField == 2 || settings().trackSlot == 0) {
            drawText(kTextOff);
            return;
        }
        break;
    case kActionGamma: {
        char number[16];
        // Shows gamma as a whole number counted from 1, one per tenth: 1.0 reads 1 and 1.5 reads
        // (0.5 * 10) + 1 = 6.
        std::snprintf(number, sizeof number, "%d", int32_t((FeScreen_gGamma - 1.0f) * 10.0f) + 1);
        drawSpecial(number, vx, y, font, labelJustify, selected, disabled);
        return;
    }
    case kActionColour: Menu_DrawColourSwatch(&it, vx, y); return;
    case kActionKeyOne:
    case kActionKeyTwo: Controls_DrawBinding(&it, vx, selected ? 1 : 0); return;
    case kActionService:
        if (Menu_gNetService)
            drawSpecial(Net_ServiceName(Menu_gNetService), vx, y, font, labelJustify, selected, disabled);
        return;
    // Here edited points at a string rather than at a single index byte, so the case must return
    // before the value list code reads it.
    case kActionPhoneSave:
        if (it.edited)
            drawSpecial(reinterpret_cast<const char *>(it.edited), vx, y, font, labelJustify, selected, disabled);
        return;
    default: break;
    }
    if (hasValues(&it) && Menu_ValueCount(it.values) > 0)
        drawText(it.values[valueIndex(it)]);
}

// Font, position, justification and colours come from the text table by the label's id, so the
// loaded text decides the layout. The disabled colour takes precedence over the highlight.
void drawTextItem(FeMenuItem &it, bool selected) {
    const int32_t font = Text_GetFont(it.label);
    const int32_t x = Text_GetX(it.label), y = Text_GetY(it.label);
    const int32_t justify = Text_GetJustify(it.label);
    const bool disabled = isDisabled(&it);
    const int32_t colour = disabled   ? Fe_gDisabledColour
                           : selected ? Text_GetHighlight(it.label)
                                      : Text_GetColour(it.label);
    Fe_DrawText(Text_Get(it.label), x, y, font, justify, colour);
    const char *suffix = (it.flags & kMenuItemColon) ? ":" : (it.flags & kMenuItemDots) ? "..." : nullptr;
    if (suffix)
        Fe_DrawText(suffix, x + (font < 18 ? 8 : 12), y, font, justify, colour);
    if (it.kind == kMenuItemSelectable)
        drawValue(it, x, y, font, selected, disabled);
}

// ---- the refresh ----

void refreshHiddenItems() {
    FeSettings &s = settings();
    Menus_ShowHiddenItems(s.hiddenOptions != 0);
    // Switching the hidden options off also clears both players' choices, so none stays in force
    // without an item to show it.
    if (!s.hiddenOptions)
        s.p1HiddenOption = s.p2HiddenOption = 0;
    const bool enabled = s.hiddenOptions && inSingleRace();
    for (FeMenu *menu : {&Menu_gPlayer1Car, &Menu_gPlayer2Car})
        if (s.hiddenOptions)
            setDisabled(item(*menu, kCarHidden), !enabled);
}

// A tournament does not allow physics mode 1. The latch remembers that mode 1 was taken away, and
// the first refresh outside a tournament gives it back. A Left or Right on the physics item clears
// the latch, because the player has then made a choice of their own.
void refreshPhysics() {
    FeSettings &s = settings();
    const bool onPhysicsItem = Menu_gRaceSettings.selection == kRacePhysics;
    const bool sideKey = Menu_gLastKey == kKeyLeft || Menu_gLastKey == kKeyRight;
    if (inTournament()) {
        Menu_FitCarToClass(Menu_gLastKey);
        if (s.physicsMode == 1) {
            // Skips mode 1 in the direction of travel: Left from 2 steps to 1 and lands on 0,
            // while Right from 0 steps to 1 and lands on 2.
            s.physicsMode = onPhysicsItem && Menu_gLastKey == kKeyLeft ? 0 : 2;
            s.physicsModeLatch = 1;
        }
        if (onPhysicsItem && sideKey)
            s.physicsModeLatch = 0;
    } else if (s.physicsModeLatch) {
        s.physicsMode = 1;
        s.physicsModeLatch = 0;
    }
}

// Keeps opponentField and opponentCar consistent: car 15 goes with field 0, cars 12 to 14 with
// field 2, and cars 0 to 11 with field 1 or 2. While the field item is selected the field leads
// and the car is adjusted first; otherwise the car decides the field.
void refreshOpponents() {
    FeSettings &s = settings();
    if (Menu_gOpponents.selection == kOpponentField) {
        if (s.opponentField == 0)
            s.opponentCar = 15;
        else if (s.opponentField == 1 && s.opponentCar > 11)
            s.opponentCar = 0;
        else if (s.opponentField == 2 && s.opponentCar == 15)
            s.opponentCar = 0;
    }
    bool styleEnabled = true;
    // Field 1 cannot go with cars 12 to 15, so the latch notes that it was replaced. With the car
    // item selected, stepping from car 11 to 12 under field 1 gives field 2, and stepping back to
    // 11 restores field 1.
    if (s.opponentCar == 15) {
        if (s.opponentField == 1)
            s.opponentFieldLatch = 1;
        s.opponentField = 0;
        styleEnabled = false;
    } else if (s.opponentCar >= 12 && s.opponentCar <= 14) {
        if (s.opponentField == 1)
            s.opponentFieldLatch = 1;
        s.opponentField = 2;
    } else {
        if (s.opponentFieldLatch) {
            s.opponentFieldLatch = 0;
            s.opponentField = 1;
        } else if (s.opponentField == 0) {
            s.opponentField = 2;
        }
    }
    setDisabled(item(Menu_gOpponents, kOpponentStyle), !styleEnabled);
    FeMenuItem *traffic = item(Menu_gOpponents, kOpponentTraffic);
    const bool trafficOff = s.trackSlot == 0 || s.opponentField == 2;
    // The item's disabled flag doubles as the record that the setting is parked. Saving and
    // restoring happen only when the flag changes; saving on each refresh would overwrite the
    // latch with the 0 written here.
    if (trafficOff && !isDisabled(traffic)) {
        s.trafficLatch = s.trafficOff;
        s.trafficOff = 0;
        setDisabled(traffic, true);
    } else if (!trafficOff && isDisabled(traffic)) {
        s.trafficOff = s.trafficLatch;
        setDisabled(traffic, false);
    }
}

void refreshLists() {
    FeSettings &s = settings();
    // Single races offer 12 cars plus up to three bonus cars. The other race types go back to 12,
    // and a car above 11 then falls to 0 so that no player keeps one that is off the list.
    if (inSingleRace()) {
        Menus_SetCarCount(kCarsPerList + std::clamp<int32_t>(s.bonusCars, 0, 3));
    } else {
        Menus_SetCarCount(kCarsPerList);
        for (uint8_t *car : {&s.p1Car, &s.p2Car})
            if (*car > 11)
                *car = 0;
    }
    // Bit 0 of bonusTracks adds the eighth track, except in a tournament. When it is not on offer,
    // a selected slot 7 falls back to 0.
    const bool bonusTrack = (s.bonusTracks & 1) && !inTournament();
    Menus_SetTrackCount(bonusTrack ? 8 : 7);
    if (!bonusTrack && s.trackSlot == 7)
        s.trackSlot = 0;
}

}  // namespace

// The item list ends with a null pointer; a null menu or null list counts as empty.
int32_t Menu_ItemCount(const FeMenu *menu) {
    int32_t n = 0;
    while (menu && menu->items && menu->items[n])
        ++n;
    return n;
}

// Gives null for an index outside the list. setDisabled and the other item helpers accept null, so
// the refresh need not check that a menu has a given item.
FeMenuItem *Menu_Item(const FeMenu *menu, int32_t index) {
    if (index < 0 || index >= Menu_ItemCount(menu))
        return nullptr;
    return menu->items[index];
}

// Value lists end with 0, so text id 0 cannot be one of the choices.
int32_t Menu_ValueCount(const int16_t *values) {
    int32_t n = 0;
    while (values && values[n])
        ++n;
    return n;
}

// Returns 1 when the player chose to race and 0 for any other way out. Fonts, text and the
// background last for one run and are released at the end.
int32_t Menu_Run(FeMenu *start) {
    FeSettings &s = settings();
    Menu_gBackgroundName = nullptr;
    Menu_gBackground = nullptr;
    Text_Load(s.language);
    Fe_LoadFonts();
    Mainmenu_StartAnew();
    Menu_gSettingsTop = Menu_gSettingsDeep = s;

    FeMenu *stack[kStackDepth];
    // The current menu is not on the stack; depth is the index of the menu to go back to, and -1
    // means there is none.
    int32_t depth = -1;
    FeMenu *current = start;
    bool running = true, takeBackup = true;
    auto push = [&](FeMenu *next) {
        if (depth + 1 >= kStackDepth)
            return false;  // the screen stays rather than writing past the stack
        stack[++depth] = current;
        current = next;
        return true;
    };
    // A run that starts in a linked mode opens in the lobby, with the main menu beneath it for
    // Back.
    if (start == &Menu_gMainMenu && linkedMode())
        push(&Menu_gNetworkLobby);

    intptr_t result = kMenuStay;
    while (running && current) {
        // Backups are taken on forward steps only. If A opens at depth 0, is changed, opens B and
        // B returns, the top backup still dates from the opening of A, so Escape in A undoes all
        // of it.
        if (takeBackup) {
            if (depth == 0)
                Menu_gSettingsTop = s;
            else if (depth >= 1)
                Menu_gSettingsDeep = s;
        }
        const int16_t slot = current->handler >= 0 && current->handler < kMenuHandlerCount ? current->handler : 0;
        result = FeScreenHandlers[slot](current);
        // Drops the whole stack and runs the main menu at once, so that the rest of this pass
        // handles the main menu's own result.
        if (result == kMenuMain && current != &Menu_gMainMenu) {
            depth = -1;
            Menu_gMainMenu.selection = kMainOpponents;
            current = &Menu_gMainMenu;
            result = FeScreenHandlers[kMenuHandlerMainMenu](current);
        }
        if (result == kMenuRace)
            running = false;
        // Must come before the stack is popped below, as depth still belongs to the screen being
        // left. At the bottom menu there is no backup to restore.
        if (result == kMenuBackRestore) {
            if (depth == 0)
                s = Menu_gSettingsTop;
            else if (depth >= 1)
                s = Menu_gSettingsDeep;
        }
        // In remote mode the race item leads to a network game instead. The test above has already
        // ended the loop for kMenuRace, so running is set again whether or not the player gets
        // through.
        if (s.remoteMode && current == &Menu_gMainMenu && result == kMenuRace) {
            Menu_gNetService = Net_NextService(nullptr);
            if (Menu_gNetService && Dialog_EnterPlayerName()) {
                s.gameMode = 4;
                result = reinterpret_cast<intptr_t>(&Menu_gNetworkGame);
            } else {
                if (!Menu_gNetService) {
                    Dialog_InitTimeout();
                    Dialog_MessageBox(kTextNoService);
                }
                result = kMenuStay;
            }
            running = true;
        }
        if (result == reinterpret_cast<intptr_t>(&Menu_gKeysOnePlayer) && s.gameMode == 1)
            result = reinterpret_cast<intptr_t>(&Menu_gKeysTwoPlayers);

        // The post-race chain.
        const auto opens = [&result](const FeMenu &menu) { return result == reinterpret_cast<intptr_t>(&menu); };
        // Lap results name the standings as their next screen for all race types. The race type
        // picks the real one: the tournament end once more than six tracks are done, the knockout
        // final from track slot 7, and no further screen for a single race.
        if (current == &Menu_gLapResults && opens(Menu_gStandings)) {
            if (inTournament())
                result = reinterpret_cast<intptr_t>(Stattool_TournamentTracksDone() > 6 ? &Menu_gTournamentEnd
                                                                                        : &Menu_gStandings);
            else if (inKnockout())
                result = reinterpret_cast<intptr_t>(s.trackSlot < 7 ? &Menu_gKnockoutResults : &Menu_gKnockoutFinal);
            else
                running = false;
        }
        // The post-race menus link to one another beyond the point where a race type's chain ends.
        // These pairs mark those ends and close the menus, which makes Menu_Run return 0.
        if ((current == &Menu_gStandings && opens(Menu_gTournamentEnd)) ||
            (current == &Menu_gTournamentEnd && opens(Menu_gKnockoutResults)) ||
            (opens(Menu_gStandings) && !inTournament()) ||
            (current == &Menu_gKnockoutResults && opens(Menu_gKnockoutFinal)) ||
            (opens(Menu_gKnockoutFinal) && !inKnockout()) || (opens(Menu_gKnockoutResults) && !inKnockout()))
            running = false;

        // The main menu staying put in a linked mode means that a link was chosen there. Each way
        // of failing or cancelling sets the game mode back to 0; left linked, the next pass would
        // ask again.
        if (current == &Menu_gMainMenu && result == kMenuStay && linkedMode()) {
            if (s.gameMode == 2) {
                s.linkOpen = 0;
                Dialog_InitTimeout();
                Dialog_MessageBox(kTextCableClosed);
                s.gameMode = 0;
            } else if (s.gameMode == 3) {
                if (Dialog_EnterPlayerName())
                    result = reinterpret_cast<intptr_t>(&Menu_gModemLink);
                else
                    s.gameMode = 0;
            } else {
                Menu_gNetService = Net_NextService(nullptr);
                if (!Menu_gNetService) {
                    Dialog_InitTimeout();
                    Dialog_MessageBox(kTextNoService);
                    s.gameMode = 0;
                } else if (Dialog_EnterPlayerName()) {
                    result = reinterpret_cast<intptr_t>(&Menu_gNetworkGame);
                } else {
                    s.gameMode = 0;
                }
            }
        }
        if (result == kMenuEnd) {
            Stattool_EndKnockout();
            s.raceType = 0;
            running = false;
        }

        if (!running)
            break;
        if (result == kMenuBack || result == kMenuBackRestore) {
            if (depth < 0) {
                running = false;
            } else {
                current = stack[depth--];
            }
            takeBackup = false;
            continue;
        }
        takeBackup = true;
        // The codes lie between kMenuMain and 0, so a value outside that span is taken as a menu's
        // address. An address with its top bit set is negative as intptr_t, which is why the lower
        // side is tested too. If the stack is full, the current screen simply runs again.
        if (result > 0 || result < kMenuMain) {
            auto *next = reinterpret_cast<FeMenu *>(result);
            if (push(next))
                next->selection = next == &Menu_gNetworkLobby ? 6 : 0;
        }
    }

    if (Menu_gBackground)
        freemem(Menu_gBackground);
    Menu_gBackground = nullptr;
    Menu_gBackgroundName = nullptr;
    Fe_FreeFonts();
    Text_Free();
    return result == kMenuRace ? 1 : 0;
}

intptr_t Menu_GenericScreen(FeMenu *menu) {
    float gamma = FeScreen_gGamma;
    // Comes before Menu_EnterScreen, which moves the selection off disabled items and would
    // otherwise skip an accept item that is about to be enabled.
    enableKeyMenuAccept();
    Menu_EnterScreen(menu);
    const bool keyMenu = menu == &Menu_gKeysOnePlayer || menu == &Menu_gKeysTwoPlayers;
    uint32_t count = 0, deadline = 0;
    bool redraw = true;
    intptr_t result = kMenuStay;
    while (result == kMenuStay) {
        count += elapsedticks();
        // The animation call stands first so that a pending redraw does not short-circuit it. A
        // drawn background step covers the screen's contents, hence the full redraw.
        if (Mainmenu_AnimateBackground(menu, 0) || redraw) {
            Menu_BeginScreenFrame(menu);
            if (menu == &Menu_gSteeringRange)
                Menu_DrawSteeringPicture();
            if (keyMenu)
                Fe_DrawText(Text_Get(kTextChooseControl), 409, Text_GetY(kTextCapturePrompt), 18, kJustifyCentreShadow,
                            4);
            Fe_EndFrame();
            redraw = false;
        }
        Mouse_Update();
        if (Mouse_HitTest(menu))
            redraw = true;
        if (FeScreen_gGamma != gamma) {
            gamma = FeScreen_gGamma;
            redraw = true;
        }
        const int32_t key = Fe_ReadKey();
        // The key is read before the deadline is tested, so one pressed too early is dropped, not
        // kept. A key handled at tick 100 sets the deadline to 115; the initial 0 lets the first
        // key through at once.
        if (key == 0 || count < deadline)
            continue;
        deadline = count + kKeyRepeatTicks;
        redraw = true;
        result = Menu_HandleKey(menu, key);
    }
    return result;
}

// Applies one key to the selected item and returns what Menu_Run or the screen loop acts on;
// kMenuStay keeps the screen open. The raw key is kept in Menu_gLastKey for the next refresh,
// before any function key is turned into Right.
intptr_t Menu_HandleKey(FeMenu *menu, int32_t key) {
    Menu_gLastKey = key;
    if (key == kKeyEscape)
        return kMenuBackRestore;
    // With nothing selected, Enter does nothing, while another key brings back the remembered
    // selection and is then handled on that item.
    if (menu->selection == kMenuNoSelection) {
        if (key == kKeyEnter)
            return kMenuStay;
        menu->selection = Menu_gRememberedSelection;
        Mouse_PointAtItem(menu);
    }
    FeMenuItem *selected = Menu_Item(menu, menu->selection);
    if (!selected || selected->kind != kMenuItemSelectable)
        return kMenuStay;
    FeMenuItem &it = *selected;
    FeSettings &s = settings();

    // F2, F3 and F4 count as Right only while the selected item edits the setting that belongs to
    // the key.
    const bool fKey = (key == kKeyF2 && it.edited == &s.carDetailOff) ||
                      (key == kKeyF3 && it.edited == &s.detailLevel) || (key == kKeyF4 && it.edited == &s.skyRingOff);
    if (fKey)
        key = kKeyRight;
    if ((key == kKeyLeft || key == kKeyRight) && hasValues(&it))
        Sfx_PlayMenu(kEffectChange, kLoud);
    if (key == kKeyEnter && it.action != kActionSlider)
        Sfx_PlayMenu(it.target ? kEffectOpen : kEffectChange, kLoud);

    switch (key) {
    case kKeyUp: moveSelection(menu, -1); return kMenuStay;
    case kKeyDown: moveSelection(menu, 1); return kMenuStay;
    case kKeyLeft:
        // The order of the tests matters: the abort question comes last, so it is asked only when
        // a value is really about to change, and a No leaves the value as it was.
        if (!movePairSelection(menu, it) && hasValues(&it) && Menu_ConfirmTournamentAbort(&it)) {
            stepValue(it, -1);
            // Field 1 is not available in game mode 1. Left from 2 steps to 1 and is carried on to
            // 0 here; Right from 0 steps to 1 and Menu_RefreshItems carries it on to 2.
            if (s.gameMode == 1 && s.opponentField == 1)
                s.opponentField = 0;
        }
        if (it.action == kActionGamma)
            FeScreen_StepGamma(1);
        else if (it.action == kActionColour)
            stepColour(it, -1);
        else if (it.action == kActionService)
            Menu_gNetService = Net_NextService(nullptr);
        return kMenuStay;
    case kKeyRight:
    case kKeyEnter: {
        // Enter steps a value just as Right does. The pair call may move the selection, but it
        // still refers to the item that was selected when the key arrived, so that item's target
        // and action are the ones used.
        if (!movePairSelection(menu, it) && hasValues(&it) && Menu_ConfirmTournamentAbort(&it))
            stepValue(it, 1);
        intptr_t result = kMenuStay;
        if (key == kKeyEnter && it.target)
            result = (it.flags & kMenuItemCancel) ? kMenuBackRestore : it.target;
        return dispatch(menu, it, key, result);
    }
    default: return kMenuStay;
    }
}

// Leaves the frame open: the caller may draw more on top and must finish with Fe_EndFrame. The
// refresh goes first so that the items are drawn with settings and flags already corrected.
void Menu_BeginScreenFrame(FeMenu *menu) {
    Menu_RefreshItems();
    FeScreen_BeginFrame();
    Fe_DrawShape(menu->panel, kDrawOpaqueAtPos, 0, 0);
    Mainmenu_DrawPanelTitle(menu);
    Fe_DrawShapeMode(Mainmenu_OverlayPicture(), kDrawKeyedAtPos, 0, 0);
    Menu_DrawItems(menu);
}

void Menu_DrawItems(FeMenu *menu) {
    const int32_t count = Menu_ItemCount(menu);
    for (int32_t i = 0; i < count; ++i) {
        FeMenuItem &it = *menu->items[i];
        const bool selected = i == menu->selection;
        if (it.kind == kMenuItemText || it.kind == kMenuItemSelectable) {
            // Disabled text items are still drawn, in the disabled colour, whereas a disabled
            // picture item is left out altogether.
            drawTextItem(it, selected);
        } else if (it.kind == kMenuItemPicture && !(it.flags & kMenuItemDisabled)) {
            const int32_t top = menu->handler == kMenuHandlerLapResults ? Stattool_LapTableTop() : 0;
            Fe_DrawShape(selected ? it.selectedShape : it.shape, kDrawAlphaCentred, 0, top);
        }
    }
}

void Menu_DrawColourSwatch(const FeMenuItem *it, int32_t x, int32_t y) {
    if (!it)
        return;
    const int32_t player = colourPlayer(*it);
    int32_t hue = 0, saturation = 0, value = 0, threshold = 0;
    Color_GetCarColour(coloursOf(player)[carIndex(player)], &hue, &saturation, &value, &threshold);
    int32_t target[3] = {};
    Color_HsvToRgb(hue, saturation, value, &target[0], &target[1], &target[2]);
    uint8_t rgb[3] = {};
    // Runs one sample entry, (0, 210, 0), through the car recolouring with the chosen colour as
    // target, so the swatch shows the recoloured result and not the raw HSV colour. The black
    // rectangle, one pixel right and down, is its shadow.
    Color_RecolourEntry(0, 210, 0, threshold, target, rgb);
    fillrect(x + 2, y + 6, 84, 21, rgbtopixel(0));
    fillrect(x + 1, y + 5, 84, 21, rgbtopixel(uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2]));
}

void Menu_DrawSteeringPicture() {
    static constexpr const char *kPictures[4] = {"sful", "sthr", "shlf", "sqrt"};
    const int32_t range = settings().steerRange;
    if (range >= 0 && range < 4)
        Fe_DrawShape(kPictures[range], kDrawAlphaAt, 280, 280);
}

// Returns 1 when the change may go ahead. The question is put only while a tournament is running
// and only for items that edit the race type or game mode, recognised by the address they edit.
int32_t Menu_ConfirmTournamentAbort(const FeMenuItem *it) {
    FeSettings &s = settings();
    if (!Stattool_gCurTournament || !it || (it->edited != &s.raceType && it->edited != &s.gameMode))
        return 1;
    if (!Dialog_AskYesNo(kTextTournamentAbort))
        return 0;
    Stattool_ClearTournament();
    // The backups are cleared as well; otherwise a later Escape would copy the tournament race
    // type back after the tournament itself is gone.
    Menu_gSettingsTop.raceType = Menu_gSettingsDeep.raceType = 0;
    return 1;
}

// Runs for each frame drawn, so it has to give the same outcome when repeated: settings that are
// parked and restored change only when a disabled flag flips. Order counts too, as the opponent
// and tuning rules read the field and physics mode settled earlier in the function.
void Menu_RefreshItems() {
    FeSettings &s = settings();
    const bool remote = s.remoteMode != 0;
    Controls_RefreshAnalogFlags();
    refreshHiddenItems();
    refreshPhysics();
    // The steering item is open only while p1AnalogSteer is 0 and, in game mode 1, p2AnalogSteer
    // is 0 as well.
    const bool steeringFlags = s.p1AnalogSteer == 0 && (s.gameMode != 1 || s.p2AnalogSteer == 0);
    setDisabled(item(Menu_gControls, kControlsSteering), !steeringFlags);
    if (FeMenuItem *race = item(Menu_gMainMenu, kMainRace))
        race->label = int16_t(linkedMode() ? kTextLinkUp : kTextRace);
    // The later blocks guarded by !remote hold back rules that would enable the opponents item
    // again.
    if (remote) {
        for (FeMenuItem *it : {item(Menu_gOptions, kOptionsFiles), item(Menu_gAudio, kAudioMusic),
                               item(Menu_gAudio, kAudioRaceMusic), item(Menu_gAudio, kAudioMusicOn),
                               item(Menu_gOptions, kOptionsRecords), item(Menu_gMainMenu, kMainOpponents)})
            setDisabled(it, true);
    }
    for (int32_t player = 1; player <= 2; ++player) {
        int32_t first = 0, colours = 0;
        Front_CarColourRange(carIndex(player), &first, &colours);
        setDisabled(item(player == 1 ? Menu_gPlayer1Car : Menu_gPlayer2Car, kCarColour), colours == 0);
    }
    setDisabled(item(Menu_gMainMenu, kMainPlayer2Car), s.gameMode != 1);
    if (s.gameMode == 1 && s.opponentField == 1)
        s.opponentField = 2;
    FeMenuItem *optionB = item(Menu_gRaceSettings, kRaceOptionB);
    // Game mode 0 forces the option to 0 and locks it. Leaving that mode sets it to 1 once, while
    // the item is still disabled; after that the player's own choice stands.
    if (s.gameMode == 0) {
        s.raceOptionB = 0;
        setDisabled(optionB, true);
    } else if (isDisabled(optionB)) {
        s.raceOptionB = 1;
        setDisabled(optionB, false);
    }
    if (!remote) {
        setDisabled(item(Menu_gTrack, kTrackSlotItem), inKnockout());
        setDisabled(item(Menu_gMainMenu, kMainTrack), inKnockout());
        // The knockout locks the track item, so a selection on either of the first two items moves
        // to the third.
        if (inKnockout() && Menu_gTrack.selection < 2)
            Menu_gTrack.selection = 2;
    }
    refreshOpponents();
    refreshLists();
    const bool tuning = s.physicsMode == 0 && inSingleRace();
    setDisabled(item(Menu_gPlayer1Car, kCarTuning), !tuning);
    setDisabled(item(Menu_gPlayer2Car, kCarTuning), !tuning);
    if (!remote) {
        setDisabled(item(Menu_gTrack, kTrackHistory), s.keepRecords != 1);
        setDisabled(item(Menu_gMainMenu, kMainOpponents), !inSingleRace());
        setDisabled(item(Menu_gTrack, kTrackLaps), !inSingleRace());
    }
    setDisabled(item(Menu_gRaceSettings, kRacePhysics), Stattool_gCurTournament != nullptr);
    // Values other than 0 and 1 leave both audio flags as they are.
    if (s.audioOptionA == 1) {
        Audio_gSurround = 0;
        Audio_gStereo = 0;
    } else if (s.audioOptionA == 0) {
        Audio_gSurround = 0;
        Audio_gStereo = 1;
    }
    static constexpr uint8_t kLapCounts[3] = {4, 8, 2};
    // Turns the choice index into laps: 0 gives 4, 1 gives 8, and 2 or more gives 2.
    s.lapCount = kLapCounts[std::min<int32_t>(s.lapChoice, 2)];
}

// Prepares a screen before its loop starts. The pointer stays off while the background loads and
// the mouse is set up for the new menu, and pending keys are flushed so that they do not act on
// this screen.
void Menu_EnterScreen(FeMenu *menu) {
    FeScreen_gPointerOn = 0;
    Menu_SkipDisabled(menu);
    flushkeys();
    // The background is kept from screen to screen and loaded again only when the name differs.
    // The name's pointer is stored, not a copy, so the string must stay valid after the menu is
    // left.
    if (menu->background && (!Menu_gBackgroundName || std::strcmp(menu->background, Menu_gBackgroundName) != 0)) {
        Menu_gBackgroundName = menu->background;
        if (Menu_gBackground)
            freemem(Menu_gBackground);
        Menu_gBackground = nullptr;
        const int32_t language = Language_IsValid(settings().language) ? settings().language : 0;
        const char *screens = InstallText_Line(kInstallScreensFolder);
        char path[kPathSize];
        // Does nothing once a file has loaded, so the order of the attempts is the order of
        // preference: the language's own file, the plain .qfs, the .fsh, then the folders of the
        // two install lines.
        const auto tryLoad = [&path] {
            if (!Menu_gBackground)
                Menu_gBackground = loadshapes(path, 0);
        };
        std::snprintf(path, sizeof path, "%s%c%s.qfs", screens, kLanguageLetters[language], menu->background);
        tryLoad();
        std::snprintf(path, sizeof path, "%s%s.qfs", screens, menu->background);
        tryLoad();
        std::snprintf(path, sizeof path, "%s%s.fsh", screens, menu->background);
        tryLoad();
        for (int32_t line : {27, 28}) {
            if (!InstallText_gLine[line])
                continue;
            std::snprintf(path, sizeof path, "%s%s.qfs", InstallText_gLine[line], menu->background);
            tryLoad();
        }
    }
    Mouse_PrepareMenu(menu);
    FeScreen_gPointerOn = 1;
    // The result is dropped on purpose: it restarts the tick count so that loading time does not
    // count towards the screen's first pass.
    elapsedticks();
}

// Moves a selection that rests on a disabled item forward to the next enabled selectable one,
// wrapping. If the search comes back to where it began, the selection stays there. Without a
// selection nothing changes.
void Menu_SkipDisabled(FeMenu *menu) {
    const int32_t count = Menu_ItemCount(menu);
    if (menu->selection == kMenuNoSelection || count == 0)
        return;
    if (menu->selection < 0 || menu->selection >= count)
        menu->selection = 0;
    const int32_t start = menu->selection;
    int32_t at = start;
    while (isDisabled(menu->items[at])) {
        do
            at = (at + 1) % count;
        while (menu->items[at]->kind != kMenuItemSelectable && at != start);
        if (at == start)
            break;
    }
    menu->selection = int16_t(at);
}

void Menu_FitCarToClass(int32_t key) {
    FeSettings &s = settings();
    // Adding 11 modulo 12 is one step back: from car 0, Left gives 11. The search thus goes on in
    // the direction the player was moving.
    const int32_t step = key == kKeyLeft ? 11 : 1;
    auto fit = [step](uint8_t &car) {
        // A car already in the track's class is left alone. Cars above 11 count as 11, so 13 going
        // right becomes (11 + 1) % 12 = 0. Twelve tries cover the whole list, which ends the loop
        // even if no car fits.
        for (int32_t tries = 0; tries < kCarsPerList && !Front_CarInTrackClass(car); ++tries)
            car = uint8_t((std::min<int32_t>(car, 11) + step) % kCarsPerList);
    };
    fit(s.p1Car);
    if (s.gameMode == 1)
        fit(s.p2Car);
}
