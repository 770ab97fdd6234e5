// The track screens: records view and records page, track information.
#include "trkstat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "audio/audio.h"
#include "core/core.h"
#include "dialog.h"
#include "display/display.h"
#include "fefont.h"
#include "fekeys.h"
#include "fescreen.h"
#include "feshape.h"
#include "front.h"
#include "installtext.h"
#include "language.h"
#include "menu.h"
#include "mouse.h"
#include "platform/platform.h"
#include "race/race.h"
#include "stattool.h"
#include "texttable.h"

namespace {

constexpr int32_t kLoud = 127;
constexpr int32_t kEffectClick = 0;
constexpr size_t kPathSize = 260;
constexpr size_t kLine = 160;

constexpr int32_t kTextTrackNames = 64;
constexpr int32_t kTextBestLap = 167;
constexpr int32_t kTextName = 168, kTextCar = 169, kTextTime = 170, kTextMode = 171;
constexpr int32_t kTextTopTen = 174;
constexpr int32_t kTextAskClear = 845;
constexpr int32_t kTextKilometres = 160, kTextMiles = 161;
constexpr int32_t kRowPitch = 24;

// Positions of the items in the screens' menus, compared with menu->selection; the menus' item
// order must match them.
constexpr int32_t kItemTrack = 0, kItemLaps = 1, kItemClear = 2, kItemHistory = 3;
// Frames a track must stay chosen before its narration starts, so stepping quickly through the
// tracks starts no clip for those passed over.
constexpr int32_t kNarrationFrame = 35;
constexpr int32_t kSlideFrames = 16;

// Both tables are indexed by track slot and kept as texts with a decimal point; Trkstat_LengthText
// turns the point into a comma for Swedish.
constexpr const char *kLengthKm[8] = {"5.1", "7.5", "7.5", "7.5", "8.1", "6.5", "7.6", "7.3"};
constexpr const char *kLengthMiles[8] = {"3.2", "4.7", "4.7", "4.7", "5.0", "4.0", "4.7", "4.5"};
constexpr int32_t kDescription[8] = {162, 162, 163, 163, 163, 164, 164, 163};
// Rows are track slots, columns are languages 0..5. Languages may share a shape: in row 1,
// languages 0, 3 and 4 all take "engl".
constexpr const char *kLanguageShapes[8][6] = {
    {"engl", "germ", "fren", "span", "itly", "swed"}, {"engl", "germ", "fren", "engl", "engl", "germ"},
    {"engl", "germ", "fren", "span", "ital", "engl"}, {"engl", "germ", "fren", "span", "itly", "swed"},
    {"engl", "germ", "engl", "span", "engl", "germ"}, {"engl", "germ", "fren", "itly", "itly", "swed"},
    {"engl", "engl", "fren", "engl", "engl", "engl"}, {"engl", "germ", "fren", "span", "itly", "swed"},
};

FeSettings &settings() { return Front_gSettings; }

// The record picture of a track, into the picture texture.
void loadTrackPicture(int32_t slot) {
    char name[kStattoolNameSize], path[kPathSize + kStattoolNameSize];
    Stattool_RecPictureName(slot, name);
    std::snprintf(path, sizeof path, "%s%s.qfs", InstallText_Line(kInstallScreensFolder), name);
    // A file that does not load leaves the picture texture as it was.
    if (ShapeFile *file = loadshapes(path, 0)) {
        FeScreen_LoadPictureTag(file, "rec6", Stattool_TrackPictureOffset(slot), 0);
        freemem(file);
    }
}

// One step of a screen's value items; true when the key was one.
bool stepKey(int32_t key, int32_t &value, int32_t (*step)(int32_t, int32_t)) {
    // Enter steps forward like Right. On false, value is untouched and no click sounds, so the
    // caller can still offer the key to the menu.
    if (key != kKeyLeft && key != kKeyRight && key != kKeyEnter)
        return false;
    value = step(value, key == kKeyLeft ? -1 : 1);
    Sfx_PlayMenu(kEffectClick, kLoud);
    Feaudio_Service();
    return true;
}

const char *modeText(int32_t flag) { return Text_Get(Stattool_ModeText(flag)); }

void drawEntry(const RecordEntry &e, int32_t y, int32_t colour) {
    // One byte longer than the field and zeroed, so the name is terminated even when it fills the
    // whole field.
    char name[sizeof e.name + 1] = {};
    std::memcpy(name, e.name, sizeof e.name);
    char time[32] = {};
    if (e.time != 0)
        Stattool_FormatTime(e.time, time);
    Fe_DrawText(name, Text_GetX(kTextName), y, 18, kJustifyLeftShadow, colour);
    // Time 0 marks an empty entry: its name is still drawn, but car, time and mode are left out.
    if (e.time == 0)
        return;
    Fe_DrawText(Stattool_RecordCarName(e.car), Text_GetX(kTextCar), y, 18, kJustifyLeftShadow, colour);
    Fe_DrawText(time, Text_GetX(kTextTime), y, 18, kJustifyLeftShadow, colour);
    Fe_DrawText(modeText(e.flag), Text_GetX(kTextMode), y, 18, kJustifyLeftShadow, colour);
}

// Swedish puts the lap count after the words, the other languages before them.
void drawTitle(int32_t laps) {
    char title[kLine];
    if (settings().language == kLanguageSwedish)
        std::snprintf(title, sizeof title, "%s %d", Text_Get(kTextTopTen), int(laps));
    else
        std::snprintf(title, sizeof title, "%d %s", int(laps), Text_Get(kTextTopTen));
    Fe_DrawText(title, Text_GetX(kTextTopTen), Text_GetY(kTextTopTen), Text_GetFont(kTextTopTen),
                Text_GetJustify(kTextTopTen), Text_GetColour(kTextTopTen));
}

// A records screen: the view (from the post-race screens) or the page.
struct Records {
    bool view;
    int32_t slot, laps;
    // Borrowed from the caller, which must keep it alive until runRecords returns.
    StatTrackRecords *table;
};

void reload(Records &r) { Stattool_LoadRecords(r.slot, r.table); }

// Shared loop of both records screens: draws a frame, takes one key, and repeats until
// Menu_HandleKey gives something other than kMenuStay. Slot and laps are changed in r itself, so
// the caller finds the last choice there afterwards.
intptr_t runRecords(FeMenu *menu, Records &r) {
    Menu_EnterScreen(menu);
    if (!r.view)
        if (FeMenuItem *history = Menu_Item(menu, kItemHistory)) {
            // The history item follows the keepRecords setting as it stands on entry; it is not
            // looked at again while the page is open.
            if (settings().keepRecords == 1)
                history->flags &= uint8_t(~kMenuItemDisabled);
            else
                history->flags |= kMenuItemDisabled;
        }
    loadTrackPicture(r.slot);
    reload(r);
    FeKeyGate keys;
    intptr_t result = kMenuStay;
    while (result == kMenuStay) {
        FeScreen_BeginIfOpen();
        Fe_DrawShape(menu->panel, kDrawOpaqueAtPos, 0, 0);
        drawTitle(r.laps);
        Fe_DrawText(Text_Get(kTextTrackNames + r.slot), 320, 20, 18, kJustifyCentreShadow, 4);
        Trkstat_DrawRecords(*r.table, r.laps);
        Menu_DrawItems(menu);
        if (FeScreen_gCanvas)
            FeScreen_DrawShape(windowshape(FeScreen_gCanvas));
        FeScreen_DrawPulse(18, keys.count, 360, 170);
        if (FeScreen_gPointerOn)
            FeScreen_DrawPointer(Mouse_gX - 2, Mouse_gY);
        hw3dswap();
        Feaudio_Service();
        const int32_t key = keys.afterPointer(menu);
        if (key == 0)
            continue;
        // The order of these tests matters. stepKey acts as well as tests, and takes Left, Right
        // and Enter on the track and laps items before the menu sees them. A key it refuses falls
        // through to Menu_HandleKey.
        if (menu->selection == kItemTrack && stepKey(key, r.slot, Trkstat_StepTrack)) {
            loadTrackPicture(r.slot);
            reload(r);
        } else if (menu->selection == kItemLaps && stepKey(key, r.laps, Trkstat_StepLaps)) {
            reload(r);
        } else if (!r.view && menu->selection == kItemClear && key == kKeyEnter) {
            if (Dialog_AskYesNo(kTextAskClear)) {
                buildRecordsFile(r.slot, 1);
                // The table in memory still holds the old entries after the file is rebuilt, so it
                // must be read again. Answering no changes nothing and the page stays open.
                reload(r);
            }
        } else {
            result = Menu_HandleKey(menu, key);
        }
    }
    return result;
}

// The page's choices kept as the menus' track and laps.
void storeChoice(int32_t slot, int32_t laps) {
    // lapChoice is derived from the lap count, so the two are written together to stay in step.
    FeSettings &s = settings();
    s.trackSlot = uint8_t(slot);
    s.lapCount = uint8_t(laps);
    s.lapChoice = Trkstat_LapChoice(laps);
}

// Any count but 2, 4 or 8 becomes 4. Without this a stored 5 would be titled as 5 laps but show
// the 8-lap group, since Stattool_LapKind gives kind 2 for unknown counts.
int32_t validLaps(int32_t laps) { return laps == 2 || laps == 8 ? laps : 4; }

}  // namespace

// Bit 0 of bonusTracks opens the eighth track, slot 7.
int32_t Trkstat_TrackCount() { return (settings().bonusTracks & 1) ? 8 : 7; }

int32_t Trkstat_StepTrack(int32_t slot, int32_t direction) {
    const int32_t n = Trkstat_TrackCount();
    // The clamp brings a slot beyond the open tracks back into range first. Adding n is needed
    // because % keeps the sign: from slot 0 back with 7 tracks, -1 % 7 is -1, plus 7 gives 6.
    return ((std::clamp(slot, 0, n - 1) + direction) % n + n) % n;
}

// Cycles 2, 4, 8 and round again; an unknown count goes to 2 forwards and to 8 backwards.
int32_t Trkstat_StepLaps(int32_t laps, int32_t direction) {
    if (direction < 0)
        return laps == 8 ? 4 : laps == 4 ? 2 : 8;
    return laps == 2 ? 4 : laps == 4 ? 8 : 2;
}

// This numbering differs from Stattool_LapKind: 4 laps is choice 0 but kind 1. The two must not be
// exchanged.
uint8_t Trkstat_LapChoice(int32_t laps) { return laps == 8 ? 1 : laps == 2 ? 2 : 0; }

void Trkstat_LengthText(int32_t slot, char *out, int32_t size) {
    slot = std::clamp(slot, 0, 7);
    const bool metric = settings().units == 1;
    std::snprintf(out, size_t(size), "%s %s", metric ? kLengthKm[slot] : kLengthMiles[slot],
                  Text_Get(metric ? kTextKilometres : kTextMiles));
    // The length comes first in the text, so the first point found is the decimal one: "5.1"
    // becomes "5,1".
    if (settings().language == kLanguageSwedish)
        if (char *point = std::strchr(out, '.'))
            *point = ',';
}

const char *Trkstat_LanguageShape(int32_t slot, int32_t language) {
    return kLanguageShapes[std::clamp(slot, 0, 7)][Language_IsValid(language) ? language : 0];
}

void Trkstat_DrawRecords(const StatTrackRecords &table, int32_t laps) {
    const RecordEntry *records = table.entries;
    const int32_t y = Text_GetY(kTextName);
    Fe_DrawItemText(kTextBestLap, Text_GetX(kTextBestLap), Text_GetY(kTextBestLap), 0);
    drawEntry(records[0], y, 2);
    // For 4 laps the kind is 1 and the base 11, so entries 11 to 20 are drawn. The first sits two
    // row pitches (48) below the best lap, which is entry 0 whatever the lap count.
    const int32_t base = Stattool_GroupBase(Stattool_LapKind(laps));
    for (int32_t i = 0; i < 10; ++i)
        drawEntry(records[base + i], y + 2 * kRowPitch + kRowPitch * i, 4);
}

intptr_t Trkstat_ViewRecords(FeMenu *menu) {
    // Music already playing is left to run on rather than started again.
    if (!Front_gMusicPlaying) {
        Audio_StartFrontEndMusic(GameSetup_gData.track, Sfx_gMusicVolume);
        Front_gMusicPlaying = 1;
    }
    // The 640 bytes must hold a whole StatTrackRecords; if that type grows, this size and the one
    // in the memset must grow too.
    auto *table = static_cast<StatTrackRecords *>(allocmem("vtrkrcrd", 640, 0));
    if (!table)
        return kMenuBack;
    std::memset(static_cast<void *>(table), 0, 640);
    // Starts from the track and laps of the race set-up. Unlike the records page, the view does
    // not store what the player steps to.
    Records r{true, Stattool_TrackSlot(GameSetup_gData.track), validLaps(GameSetup_gData.laps), table};
    const intptr_t result = runRecords(menu, r);
    freemem(table);
    FeScreen_StopPulse();
    // Cleared along with stopping the music, so the next visit starts it again.
    Front_gMusicPlaying = 0;
    Front_ClearScreens();
    Audio_StopMusic();
    Loading_ShowLoadScreen();
    return result;
}

intptr_t Trkstat_TrackRecords(FeMenu *menu) {
    StatTrackRecords table{};
    // A stored slot 7 becomes 6 when just seven tracks are open.
    Records r{false, std::clamp<int32_t>(settings().trackSlot, 0, Trkstat_TrackCount() - 1),
              validLaps(settings().lapCount), &table};
    const intptr_t result = runRecords(menu, r);
    FeScreen_StopPulse();
    storeChoice(r.slot, r.laps);
    return result;
}

intptr_t Trkstat_TrackInfo(FeMenu *menu) {
    Menu_EnterScreen(menu);
    int32_t slot = std::clamp<int32_t>(settings().trackSlot, 0, Trkstat_TrackCount() - 1);
    ShapeFile *info = nullptr;
    // Frees the previous track's file before loading the next, so one at most is held. If the load
    // fails, info is null and the shape lookups give null.
    const auto loadInfo = [&info](int32_t s) {
        if (info)
            freemem(info);
        char name[kStattoolNameSize], path[kPathSize + kStattoolNameSize];
        Stattool_InfoPictureName(s, name);
        std::snprintf(path, sizeof path, "%s%s.qfs", InstallText_Line(kInstallScreensFolder), name);
        info = loadshapes(path, 0);
    };
    loadInfo(slot);
    FeKeyGate keys;
    int32_t frame = 0, sinceChange = 0;
    bool narrated = false;
    intptr_t result = kMenuStay;
    while (result == kMenuStay) {
        ++frame;
        ++sinceChange;
        FeScreen_BeginIfOpen();
        const auto shape = [&info](const char *tag) { return info ? lookupshape(info, tag) : nullptr; };
        Fe_DrawShapeMode(shape("back"), kDrawOpaqueAtPos, 0, 0);
        Fe_DrawShapeMode(shape(Trkstat_LanguageShape(slot, settings().language)), kDrawKeyedAtPos, 0, 0);
        // The panel slides in from the right when the page opens.
        const int32_t slide = std::max(0, kSlideFrames - frame) * (640 / kSlideFrames);
        // frame is already 1 at the first draw, so the panel starts at 15 * 40 = 600 and reaches 0
        // at frame 16. Changing track does not reset frame, so it slides in once per visit.
        Fe_DrawShapeMode(shape("sldr"), kDrawKeyedAtPos, slide, 0);
        const int32_t text = kDescription[slot];
        Fe_DrawItemText(text, Text_GetX(text), Text_GetY(text), 0);
        char length[64];
        Trkstat_LengthText(slot, length, sizeof length);
        // The kilometres text gives the position for both units.
        Fe_DrawText(length, Text_GetX(kTextKilometres), Text_GetY(kTextKilometres), 18, kJustifyLeftShadow, 4);
        Fe_DrawText(Text_Get(kTextTrackNames + slot), 320, 20, 18, kJustifyCentreShadow, 4);
        Menu_DrawItems(menu);
        Fe_EndFrame();
        Feaudio_Service();
        // narrated keeps the clip from starting again on later frames; a change of track clears it
        // together with the count.
        if (sinceChange >= kNarrationFrame && !narrated) {
            narrated = true;
            char clip[16];
            // Track number 3 gives the clip name "t30".
            std::snprintf(clip, sizeof clip, "t%d0", int(Front_TrackNumber(slot)));
            Feaudio_PlayStream(clip);
            flushkeys();
        }
        const int32_t key = keys.afterPointer(menu);
        if (key == 0)
            continue;
        if (menu->selection == kItemTrack && stepKey(key, slot, Trkstat_StepTrack)) {
            loadInfo(slot);
            sinceChange = 0;
            narrated = false;
        } else {
            result = Menu_HandleKey(menu, key);
        }
    }
    if (info)
        freemem(info);
    // Set before the service call, so that call can already act on the request.
    Feaudio_gStopRequest = 1;
    Feaudio_Service();
    // This page has no laps item; the stored count is written back, made valid if it was not.
    storeChoice(slot, validLaps(settings().lapCount));
    return result;
}
