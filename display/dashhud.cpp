// The HUD's state, its settings file, the in-race texts, lap times and the
// two HUD views of the race frame.
#include "dashhud.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "builders.h"
#include "cario.h"
#include "frontend/frontend.h"
#include "hud.h"
#include "hudmap.h"
#include "hudrace.h"
#include "race/race.h"
#include "raceview.h"

// Keeps the one HUD state of the race and builds the text and map render lists from it. Loading
// fills the state from the game setup and, outside split screen and replays, from the settings
// file; after that DashHud_Update copies the watched car's values in, and the list builders read
// them. Lap, speed and position fields exist once for both views, so in split screen the first
// player's text must be built before the update for the second view. Changes in blinking,
// wrong-way state or best lap call Hud_ResetElements.
DashHudState DashHud_gState;
int32_t DashHud_gMirrorRequest = 0;

namespace {

constexpr int32_t kHudConfigLine = 329;
constexpr int32_t kLanguages = 6;
constexpr int32_t kDashboards = 12;
constexpr int32_t kCameraDefault = 1;
constexpr int32_t kCameraLast = 3;
constexpr int32_t kWrongWaySoon = 64;
constexpr int32_t kWrongWayLong = 148;
// A lap's first ticks show the time of the lap just completed.
constexpr int32_t kLapTimeHold = 320;
// A finish on the best lap blinks this long.
constexpr int32_t kFinishBlink = 192;
// This bit of the tick flips every 16 ticks, a quarter of a second at the 64 ticks per second that
// the time format assumes.
constexpr int32_t kBlinkBit = 16;
constexpr int32_t kReplayPlayback = 2;
constexpr size_t kTextsimEntryBytes = 4;

const char *const kTextFiles[kLanguages] = {"textsim.eng", "textsim.ger", "textsim.fre",
                                            "textsim.spa", "textsim.ita", "textsim.swe"};

// The loaded "textsim" file, null while none.
struct Texts {
    // Owned here: the pointer is released with freemem when another language is loaded or the art
    // is freed.
    uint8_t *data = nullptr;
    size_t size = 0;
};
Texts texts;

// The finish blink: off at program start and not reset between races.
bool blinkOn = false;

bool splitScreen() { return GameSetup_gData.commMode == kCommSplitScreen; }
bool replayMode() { return GameSetup_gData.gameMode != 0; }
// Asks the running race for its replay state, whereas replayMode looks at the game mode chosen in
// the setup; the two are used for different decisions.
bool replayPlayback() { return Hud_gRace.replayState() >= kReplayPlayback; }
int32_t tick() { return Sim_gTick; }
bool blinkPhase() { return (tick() & kBlinkBit) != 0; }

void settingsPath(char (&path)[260]) {
    std::snprintf(path, sizeof path, "%shudcon.dat", InstallText_Line(kInstallSettingsFolder));
}

// Reads "hudcon.dat" when it is there and exactly 152 bytes long.
bool loadSavedConfig(DashHudState *loaded) {
    char path[260];
    settingsPath(path);
    WinFileHandle file = 0;
    int32_t size = 0;
    if (!openfile(path, &file, nullptr, &size))
        return false;
    bool ok = false;
    // Any other size is refused before memory is taken. From here on, every path runs through
    // closefile.
    if (size == kHudConfigBytes) {
        DEBUG_SOURCE();
        auto *block = static_cast<uint8_t *>(allocmem("hudcon", kHudConfigBytes, 0));
        if (block) {
            ok = readfile(file, block, kHudConfigBytes) == kHudConfigBytes &&
                 DashHud_ReadConfig(block, kHudConfigBytes, loaded);
            freemem(block);
        }
    }
    closefile(file);
    return ok;
}

void setBlink(bool on) {
    // Called on every lap-time update, so elements are reset only when the blink really flips.
    if (on == blinkOn)
        return;
    blinkOn = on;
    Hud_ResetElements();
}

int32_t localModel() {
    const int32_t player = GameSetup_gData.localPlayer;
    if (player < 0 || player >= kSetupPlayers)
        return -1;
    const int32_t model = GameSetup_gData.players[player].car;
    // A model without one of the 12 dashboards yields -1, the same value as an invalid player.
    return model >= 0 && model < kDashboards ? model : -1;
}

// The shown time and the best lap from the car's laps (steps 2 to 4).
void updateLapTime(const HudCarFields &car) {
    DashHudState &s = DashHud_gState;
    const int32_t t = tick();
    if (t < kStartTick) {
        s.shownTime = 0;
        s.bestFlash = 0;
        return;
    }
    // The running time shows throughout the first lap and again once 320 ticks of a later lap have
    // passed. A finished car stays on its last lap time.
    if (car.lapsDone == 0 || (t - car.lapStartTick >= kLapTimeHold && !car.finished)) {
        s.shownTime = t - car.lapStartTick;
        s.bestFlash = 0;
        setBlink(false);
        return;
    }
    s.shownTime = car.lastLapTime;
    // A best lap of 0 means none yet, so the first completed lap is taken. During playback the
    // stored best is left alone.
    if (!replayPlayback() && (s.bestLap == 0 || s.shownTime < s.bestLap)) {
        s.bestLap = s.shownTime;
        s.bestFlash = 1;
        Hud_ResetElements();
        return;
    }
    // On the call after a new best, both times are equal, so the flash comes from this comparison;
    // it lasts only for a car that finished no more than 192 ticks ago.
    s.bestFlash = s.shownTime == s.bestLap;
    if (car.finished && t - car.finishTick <= kFinishBlink) {
        setBlink(s.bestFlash && blinkPhase());
    } else {
        s.bestFlash = 0;
        setBlink(false);
    }
}

// The car whose driver's name the HUD shows, as car number + 1.
int32_t neighbourOf(int32_t view, int32_t position, int32_t ranked) {
    int32_t car = kHudNoCar;
    if (Hud_gRace.lookBackHeld(view)) {
        // Looking back, the car ahead of place position + 2 is the one just behind: from 3rd, the
        // car ahead of 5th is 4th. The last ranked car has nobody there and gets 0.
        if (position < ranked)
            car = Hud_gRace.carAheadOf(position + 2);
    } else {
        car = Hud_gRace.carAheadOf(position);
    }
    return car == kHudNoCar ? 0 : car + 1;
}

// Counters up to 63 give 0, 64 to 147 give 1, and 148 or more give 2.
int32_t wrongWayState(int32_t counter) {
    if (counter < kWrongWaySoon)
        return 0;
    return counter < kWrongWayLong ? 1 : 2;
}

RenderList labelText(int32_t index, int32_t player, int32_t element) {
    return Hud_BuildLabel(DashHud_GetText(index), player, element);
}

RenderList timeValue(int32_t ticks, int32_t player, int32_t element) {
    char text[kHudTimeBytes];
    DashHud_FormatTime(text, ticks);
    return Hud_BuildValue(text, player, element);
}

// Speed in the shown units: the integer part of the 16.16 product.
int32_t shownSpeed(const DashHudState &s) {
    // Two 16.16 numbers multiply to 32.32, which needs 64 bits; the shift drops the fraction. A
    // speed of 50.0 with the miles factor 146597 is 111.8 and shows as 111.
    return static_cast<int32_t>((int64_t{s.speedFactor} * int64_t{s.speed}) >> 32);
}

// Reads the shared state, so the values must come from the update for this player's view at the
// time of the call.
RenderList playerText(int32_t player) {
    const DashHudState &s = DashHud_gState;
    RenderList list = CarIO_EmptyList();
    char text[32];
    list = RaceView_JoinLists(list, timeValue(s.shownTime, player, kHudLapTime));
    list = RaceView_JoinLists(list, labelText(kTextTimeLabel, player, kHudTimeLabel));
    // In the off phase the digits vanish and the slash stays.
    if (s.finalLapNotice && blinkPhase())
        std::snprintf(text, sizeof text, " / ");
    else
        std::snprintf(text, sizeof text, "%d/%d", s.shownLap, s.laps);
    list = RaceView_JoinLists(list, Hud_BuildValue(text, player, kHudLapCounter));
    list = RaceView_JoinLists(list, labelText(kTextLapLabel, player, kHudLapLabel));
    // Right-aligned before the slash and left-aligned after it, so the slash keeps its column with
    // one or two digits.
    std::snprintf(text, sizeof text, "%2d/%-2d", s.position, s.ranked);
    list = RaceView_JoinLists(list, Hud_BuildValue(text, player, kHudPosition));
    std::snprintf(text, sizeof text, "%d", s.gear);
    list = RaceView_JoinLists(list, Hud_BuildValue(text, player, kHudGear));
    std::snprintf(text, sizeof text, "%3d", shownSpeed(s));
    list = RaceView_JoinLists(list, Hud_BuildValue(text, player, kHudSpeed));
    list = RaceView_JoinLists(list, Hud_BuildRevBar(player, s.rpm, s.rpmScale));
    list = RaceView_JoinLists(list, labelText(kTextBestLabel, player, kHudBestLabel));
    // Only the time blinks; its label above is added in both phases.
    if (s.bestLap && !(s.bestFlash && blinkPhase()))
        list = RaceView_JoinLists(list, timeValue(s.bestLap, player, kHudBestLap));
    HudCarFields neighbour{};
    // The state holds just car number + 1, so the name is fetched anew for each list. If that
    // fails, the name is left out.
    if (s.neighbourCar && Hud_gRace.carFields(s.neighbourCar - 1, &neighbour)) {
        // Ends the name inside its buffer even if the copied field fills it completely.
        neighbour.name[kHudNameBytes - 1] = 0;
        list = RaceView_JoinLists(list, Hud_BuildLabel(neighbour.name, player, kHudNeighbourName));
    }
    return list;
}

}  // namespace

bool DashHud_ReadConfig(const uint8_t *bytes, size_t size, DashHudState *loaded) {
    if (!bytes || size != kHudConfigBytes)
        return false;
    auto word = [&](int32_t i) { return loadles32(bytes + 4 * i); };
    loaded->mapOn[0] = word(3);
    loaded->savedCamera = word(7);
    loaded->panelOn[0] = word(15);
    loaded->panelOn[1] = word(16);
    loaded->mirrorOn = word(32);
    return true;
}

void DashHud_WriteConfig(const DashHudState &state, uint8_t (&bytes)[kHudConfigBytes]) {
    int32_t words[kHudConfigWords];
    // The structure is exactly 38 words, as its static assertion checks, so it can be copied whole
    // and stored word by word in little-endian order.
    std::memcpy(words, &state, sizeof words);
    words[offsetof(DashHudState, neighbourCar) / 4] = 0;
    for (int32_t i = 0; i < kHudConfigWords; ++i)
        storele32(bytes + 4 * i, static_cast<uint32_t>(words[i]));
}

void DashHud_LoadConfig() {
    DashHudState &s = DashHud_gState;
    const bool split = splitScreen();
    const bool replay = replayMode();
    DashHudState saved{};
    // The file goes into a separate state, from which the lines below take single switches; the
    // remaining words of the file do not reach the live state.
    const bool loaded = !split && !replay && loadSavedConfig(&saved);
    s.dashIndex = localModel();
    s.split = split ? 1 : 0;
    s.minusOne = -1;
    s.speedFactor = GameSetup_gData.units == 0 ? kHudMilesPerHour : kHudKilometresPerHour;
    // A saved mode of 0 or above 3 becomes 1.
    s.savedCamera =
        loaded && saved.savedCamera >= 1 && saved.savedCamera <= kCameraLast ? saved.savedCamera : kCameraDefault;
    if (DashHud_gMirrorRequest) {
        // A replay leaves the request pending for the next race that is not one. Otherwise it is
        // counted down, and it overrides the saved switch.
        if (replay) {
            s.mirrorOn = 0;
        } else {
            s.mirrorOn = DashHud_gMirrorRequest;
            --DashHud_gMirrorRequest;
        }
    } else {
        s.mirrorOn = loaded ? saved.mirrorOn : replay ? 0 : 1;
    }
    // Comes after the mirror choice so that split screen wins over a request, which is used up all
    // the same.
    if (split) {
        s.mirrorOn = 0;
        s.dashIndex = -1;
    }
    s.panelOn[0] = loaded ? saved.panelOn[0] : 1;
    s.panelOn[1] = loaded ? saved.panelOn[1] : 1;
    // Outside split screen only the first player's map switch is set; the second keeps its value.
    if (split)
        s.mapOn[0] = s.mapOn[1] = 0;
    else
        s.mapOn[0] = loaded ? saved.mapOn[0] : 1;
    s.wrongWay[0] = s.wrongWay[1] = 0;
    s.word17 = 0;
    s.bestLap = replayPlayback() ? 0 : GameSetup_gData.bestLap;
    s.neighbourCar = 0;
    DashHud_LoadTexts(GameSetup_gData.language);
    Hud_LoadArt();
    Hud_InitLayout();
}

void DashHud_SaveConfig() {
    // In these modes loading has set switches without the file, and saving them would overwrite
    // the player's own choices.
    if (splitScreen() || replayMode())
        return;
    // Names the source position by hand for this allocation, where the other allocations in this
    // file use DEBUG_SOURCE.
    Debug_gSourceFile = "dashHUD";
    Debug_gSourceLine = kHudConfigLine;
    auto *block = static_cast<uint8_t *>(allocmem("hudcon", kHudConfigBytes, 0));
    if (!block)
        return;
    uint8_t bytes[kHudConfigBytes];
    DashHud_WriteConfig(DashHud_gState, bytes);
    std::memcpy(block, bytes, sizeof bytes);
    char path[260];
    settingsPath(path);
    // A file that cannot be written keeps the previous switches.
    savefile(path, block, kHudConfigBytes);
    freemem(block);
}

void DashHud_FreeArt() {
    Hud_FreeArt();
    if (texts.data)
        freemem(texts.data);
    // With pointer and size cleared, a second call frees nothing and text lookups return "".
    texts = {};
}

void DashHud_LoadTexts(int32_t language) {
    if (language < 0 || language >= kLanguages)
        language = 0;
    if (texts.data)
        freemem(texts.data);
    // Cleared before loading, so a missing file leaves no texts and no pointer to the freed ones.
    texts = {};
    char path[260];
    std::snprintf(path, sizeof path, "%s%s", InstallText_Line(kInstallHudFolder), kTextFiles[language]);
    DEBUG_SOURCE();
    MemBlock *block = loadfileblock(path, 0);
    if (!block)
        return;
    // Only the block's data pointer and requested size are kept; the size bounds each later
    // lookup.
    texts.data = static_cast<uint8_t *>(block->data);
    texts.size = static_cast<size_t>(block->requested);
}

const char *DashHud_TextIn(const uint8_t *file, size_t size, int32_t index) {
    // The whole four-byte entry must lie inside the file: index 12 occupies bytes 48 to 51 and
    // needs at least 52 bytes.
    if (!file || index < 0 || (static_cast<size_t>(index) + 1) * kTextsimEntryBytes > size)
        return "";
    // The first two bytes of an entry are a signed offset from the start of the file, not from the
    // end of the table.
    const int32_t offset = loadles16(file + static_cast<size_t>(index) * kTextsimEntryBytes);
    if (offset < 0 || static_cast<size_t>(offset) >= size)
        return "";
    const auto *text = reinterpret_cast<const char *>(file + offset);
    if (!std::memchr(text, 0, size - static_cast<size_t>(offset)))
        return "";
    return text;
}

const char *DashHud_GetText(int32_t index) { return DashHud_TextIn(texts.data, texts.size, index); }

void DashHud_FormatTimeIn(char *buffer, int32_t ticks, int32_t language) {
    if (language < 0 || language >= kLanguages)
        language = 0;
    // Widened before the absolute value, since the lowest 32-bit number has no positive
    // counterpart. 5000 ticks are 78 seconds and 8 ticks, which the default format shows as "
    // 1:18.12".
    const int64_t t = std::llabs(int64_t{ticks});
    const int64_t seconds = t / 64;
    // Minutes wrap at 60, so a full hour shows as 0 minutes and the text stays within its
    // two-digit field.
    const auto minutes = static_cast<int32_t>(seconds / 60 % 60);
    const auto secs = static_cast<int32_t>(seconds % 60);
    const auto hundredths = static_cast<int32_t>(t % 64 * 100 / 64);
    switch (language) {
    case 1: std::snprintf(buffer, kHudTimeBytes, "%2d:%02d:%02d", minutes, secs, hundredths); break;
    case 2:
    case 3:
    case 4: std::snprintf(buffer, kHudTimeBytes, "%2d'%02d''%02d", minutes, secs, hundredths); break;
    case 5: std::snprintf(buffer, kHudTimeBytes, "%2d.%02d,%02d", minutes, secs, hundredths); break;
    default: std::snprintf(buffer, kHudTimeBytes, "%2d:%02d.%02d", minutes, secs, hundredths); break;
    }
}

void DashHud_FormatTime(char *buffer, int32_t ticks) { DashHud_FormatTimeIn(buffer, ticks, GameSetup_gData.language); }

void DashHud_ToggleMirror() {
    if (splitScreen() || replayMode())
        return;
    DashHud_gState.mirrorOn = !DashHud_gState.mirrorOn;
    Hud_RequestRefresh();
}

void DashHud_CycleDisplay(int32_t player) {
    player &= 1;
    DashHudState &s = DashHud_gState;
    // The key steps from panel and map to panel alone, then to nothing, then back to both.
    if (s.panelOn[player]) {
        if (s.mapOn[player])
            s.mapOn[player] = 0;
        else
            s.panelOn[player] = 0;
    } else {
        s.panelOn[player] = 1;
        s.mapOn[player] = 1;
    }
    Hud_RequestRefresh();
}

void DashHud_ResetElements() { Hud_ResetElements(); }

void DashHud_Update(int32_t view) {
    DashHudState &s = DashHud_gState;
    view &= 1;
    s.split = splitScreen() ? 1 : 0;
    s.laps = GameSetup_gData.laps;
    HudCarFields car{};
    // Without a car, the lap, speed and position values of the previous update remain.
    if (!Hud_gRace.carFields(Hud_gRace.watchedCar(view), &car))
        return;
    // After the last of 3 laps, lapsDone + 1 would be 4 and is held at 3. The inner maximum keeps
    // the upper bound from falling below 1 when the lap count is 0, which std::clamp does not
    // allow.
    s.shownLap = std::clamp(car.lapsDone + 1, 1, std::max(s.laps, 1));
    updateLapTime(car);
    // Uses the shownLap set above, so it must follow it.
    s.finalLapNotice = tick() - car.lapStartTick < kLapTimeHold && s.shownLap == s.laps;
    s.ranked = Hud_gRace.rankedCount();
    s.position = car.position;
    // In split screen the field keeps the 0 set at load, so no neighbour's name is drawn.
    if (!s.split)
        s.neighbourCar = neighbourOf(view, s.position, s.ranked);
    s.rpmScale = car.rpmScale;
    s.rpmLimit = car.rpmLimit >> 16;
    s.rpm = car.rpm;
    s.gear = car.gear;
    s.speed = car.speed < 0 ? -car.speed : car.speed;
    std::memcpy(s.dashExtra, car.dashExtra, sizeof s.dashExtra);
}

void DashHud_UpdateWrongWay(int32_t view) {
    view &= 1;
    HudCarFields car{};
    if (!Hud_gRace.carFields(Hud_gRace.watchedCar(view), &car))
        return;
    const int32_t state = wrongWayState(car.wrongWay);
    // Acts on a change of state only, not on every step of the counter.
    if (state == DashHud_gState.wrongWay[view])
        return;
    DashHud_gState.wrongWay[view] = state;
    Hud_ResetElements();
}

RenderList DashHud_BuildOverlay() {
    Hud_BeginRings();
    RenderList list = CarIO_EmptyList();
    if (replayPlayback())
        list = RaceView_JoinLists(list, Hud_BuildReplayPanel());
    // Runs before the panels are built, so they see this frame's wrong-way state.
    DashHud_UpdateWrongWay(0);
    if (splitScreen())
        DashHud_UpdateWrongWay(1);
    list = RaceView_JoinLists(list, Hud_BuildPanels());
    return Hud_Terminated(list);
}

RenderList DashHud_BuildPanelText() {
    const DashHudState &s = DashHud_gState;
    RenderList list = CarIO_EmptyList();
    // Uses what the last update left in the state; the update for view 0 is the caller's job and
    // must come first.
    if (s.panelOn[0])
        list = RaceView_JoinLists(list, playerText(0));
    if (splitScreen()) {
        // Overwrites the shared values with the second car's, which is possible because the first
        // list is already finished. It runs even if the second panel is off.
        DashHud_Update(1);
        if (s.panelOn[1])
            list = RaceView_JoinLists(list, playerText(1));
    }
    return list;
}

RenderList DashHud_BuildMap(int32_t player) {
    player &= 1;
    // A hidden map returns before Hud_BeginMapRing, so it starts no ring and gives an empty list.
    if (!DashHud_gState.mapOn[player])
        return CarIO_EmptyList();
    Hud_BeginMapRing();
    RenderList list = Hud_BuildMapClip();
    list = RaceView_JoinLists(list, Hud_BuildMapLines(player));
    list = RaceView_JoinLists(list, Hud_BuildMapMarkers(player));
    return Hud_Terminated(list);
}

int32_t DashHud_MirrorOn() { return DashHud_gState.mirrorOn; }
int32_t DashHud_MapOn(int32_t player) { return DashHud_gState.mapOn[player & 1]; }
int32_t DashHud_DashIndex() { return DashHud_gState.dashIndex; }
int32_t DashHud_SavedCamera() { return DashHud_gState.savedCamera; }
// Stored without a range check; the next load applies one, so a mode of 0 lasts for this session
// but comes back from the file as 1.
void DashHud_SaveCamera(int32_t mode) { DashHud_gState.savedCamera = mode; }
