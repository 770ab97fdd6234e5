// The head-up display's state and race data: the switches the players set
// (text panels, track maps, the rear-view mirror) and keep between races in
// "hudcon.dat", the values gathered every frame from the car each view
// watches, the in-race texts "textsim" of the chosen language, the lap-time
// formats of the six languages, and the two HUD views of the race frame:
// the dashboard overlay and the track map window.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/core.h"

struct RenderList;

// The HUD state; also the content of "hudcon.dat" (38 little-endian words).
struct DashHudState {
    int32_t split;  // 0: 1 in split screen
    int32_t reserved1[2];
    int32_t mapOn[2];  // 3, 4: per player, the track map window shown
    int32_t reserved5;
    // 6: the car whose driver's name is shown, as car number + 1 (0 none);
    // never written to the file.
    int32_t neighbourCar;
    int32_t savedCamera;  // 7: the player's camera mode 0..3
    int32_t minusOne;  // 8: always -1
    int32_t reserved9[3];
    Fix16 speedFactor;  // 12: world units per second to the shown units
    int32_t bestFlash;  // 13: the shown lap time is the best lap and blinks
    int32_t finalLapNotice;  // 14: the final lap has just begun
    int32_t panelOn[2];  // 15, 16: per player, the text panel shown
    int32_t word17;
    int32_t wrongWay[2];  // 18, 19: per view, 0, 1 or 2
    int32_t shownTime;  // 20: ticks
    int32_t shownLap;  // 21: 1..laps
    int32_t laps;  // 22
    int32_t rpm;  // 23
    int32_t rpmScale;  // 24: engine speed at the top of the rev bar
    int32_t gear;  // 25: gear code 0..7
    Fix16 speed;  // 26: absolute speed
    int32_t rpmLimit;  // 27
    int32_t position;  // 28
    int32_t ranked;  // 29: occupied standings entries
    int32_t bestLap;  // 30: ticks, 0 when none
    int32_t reserved31;
    int32_t mirrorOn;  // 32: the rear-view mirror shown
    int32_t reserved33;
    int32_t dashIndex;  // 34: cockpit dashboard 0..11 of the local player's car, else -1
    int32_t dashExtra[3];  // 35..37
};
static_assert(sizeof(DashHudState) == 152);
static_assert(offsetof(DashHudState, mapOn) == 12 && offsetof(DashHudState, savedCamera) == 28 &&
              offsetof(DashHudState, speedFactor) == 48 && offsetof(DashHudState, panelOn) == 60 &&
              offsetof(DashHudState, shownTime) == 80 && offsetof(DashHudState, bestLap) == 120 &&
              offsetof(DashHudState, mirrorOn) == 128 && offsetof(DashHudState, dashIndex) == 136);

inline constexpr int32_t kHudConfigBytes = 152;
inline constexpr int32_t kHudConfigWords = 38;
// Speed factors: miles and kilometres per hour.
inline constexpr Fix16 kHudMilesPerHour = 146597;
inline constexpr Fix16 kHudKilometresPerHour = 235929;
// A buffer that holds every formatted lap time.
inline constexpr int32_t kHudTimeBytes = 16;
// The in-race texts the HUD's labels show.
inline constexpr int32_t kTextLapLabel = 11;
inline constexpr int32_t kTextTimeLabel = 12;
inline constexpr int32_t kTextBestLabel = 13;
// The text the linked race shows while it waits for the other machines.
inline constexpr int32_t kTextWaiting = 1;

// Main thread only, as is everything of this module.
extern DashHudState DashHud_gState;
// The one-shot mirror request: raised to 1 by the front end when it builds
// its default display settings; the next race shows the mirror.
extern int32_t DashHud_gMirrorRequest;

// Race load, end and close.
void DashHud_LoadConfig();
void DashHud_SaveConfig();
void DashHud_FreeArt();

// The words of "hudcon.dat" that a race takes back (3, 7, 15, 16, 32) from
// a file image: false, with the state untouched, unless it is 152 bytes.
bool DashHud_ReadConfig(const uint8_t *bytes, size_t size, DashHudState *loaded);
// The file image of a state; the car reference is written as 0.
void DashHud_WriteConfig(const DashHudState &state, uint8_t (&bytes)[kHudConfigBytes]);

// Texts: "textsim" of a language (outside 0..5: English) from the HUD folder.
void DashHud_LoadTexts(int32_t language);
// The text of an index; "" while no file is loaded or when the file has no
// such text.
const char *DashHud_GetText(int32_t index);
// The text of an index in a "textsim" image: the table's 16-bit offset
// checked against the image, the text ended inside it; "" otherwise.
const char *DashHud_TextIn(const uint8_t *file, size_t size, int32_t index);
// |ticks| as minutes, seconds and hundredths in the set-up language's format.
void DashHud_FormatTime(char *buffer, int32_t ticks);
// The same in a language's format (0..5; others take English's).
void DashHud_FormatTimeIn(char *buffer, int32_t ticks, int32_t language);

// In-race keys.
void DashHud_ToggleMirror();
void DashHud_CycleDisplay(int32_t player);
void DashHud_ResetElements();

// Per frame.
RenderList DashHud_BuildOverlay();
RenderList DashHud_BuildMap(int32_t player);
void DashHud_Update(int32_t view);
void DashHud_UpdateWrongWay(int32_t view);
RenderList DashHud_BuildPanelText();

// Queries the race frame and the cockpit clip make through the builders.
int32_t DashHud_MirrorOn();
int32_t DashHud_MapOn(int32_t player);
int32_t DashHud_DashIndex();
// The player's camera mode that the cameras keep in the HUD state (word 7):
// restored after the opening path and kept between races in "hudcon.dat".
int32_t DashHud_SavedCamera();
void DashHud_SaveCamera(int32_t mode);
