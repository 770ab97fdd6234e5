// The front end's door to the rest of the game: the settings record and its
// file "config.dat", its defaults, the entry points game main calls, and the
// rules that turn the settings into racers and tagged race parameters.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/core.h"

// The settings, and byte for byte the file "config.dat" (little-endian, no
// header); the same image sits inside tournament files. Main thread only.
struct FeSettings {
    int16_t raceSeed;  // random seed of the next race (tag 12)
    uint8_t reserved002[2];
    int32_t driverBase;  // added to the computer driver numbers in a tournament
    uint8_t controlsPlayer;  // player (0, 1) the controller screens show
    uint8_t gameMode;  // 0 one player, 1 split screen, 2 serial cable, 3 modem, 4 network
    uint8_t raceType;  // 0 single race, 1 tournament, 2 knockout, 3 single race
    uint8_t physicsMode;  // 0..2 (tags 5 and 33)
    uint8_t physicsModeLatch;
    uint8_t raceOptionA;  // tag 4
    uint8_t raceOptionB;  // tag 9
    uint8_t keepRecords;
    uint8_t trackSlot;  // 0..7; the stage counter of a knockout
    uint8_t reserved011[3];
    int32_t trackBestLap;  // best lap of the chosen track's records, 1/64 s
    uint8_t lapCount;
    uint8_t lapChoice;  // 0..2
    uint8_t reverseTrack;  // tag 31
    uint8_t mirrorTrack;  // tag 32; swaps the steering bindings
    uint8_t bonusTracks;  // bit 0: track slot 7 unlocked
    uint8_t bonusCars;  // 0..3 bonus car slots unlocked
    uint8_t hiddenOptions;
    uint8_t p1Car;  // car slot 0..14
    uint8_t p1Gearbox;  // tag 125
    uint8_t p1CarColour[15];  // colour for each car slot
    uint8_t p1HiddenOption;
    uint8_t carMenuOption;
    uint8_t p1Tune132;  // indexes 0..2 into the tuning factor tables
    uint8_t p1Tune130;
    uint8_t p1Tune131;
    uint8_t p1Tune134;
    uint8_t p1AnalogSteer;  // tag 127
    uint8_t p1Tune133;
    uint8_t p1AnalogGas;  // tag 128
    uint8_t p1AnalogBrake;  // tag 129
    uint8_t p2Car;
    uint8_t p2Gearbox;
    uint8_t p2CarColour[15];
    uint8_t p2HiddenOption;
    uint8_t p2Tune132;
    uint8_t reserved04D;
    uint8_t p2Tune130;
    uint8_t p2Tune131;
    uint8_t p2Tune134;
    uint8_t p2Tune133;
    uint8_t p2AnalogSteer;
    uint8_t p2AnalogGas;
    uint8_t p2AnalogBrake;
    uint8_t opponentCar;  // 0..11 one car slot; 12..14 a car class; 15 class 0
    uint8_t opponentField;  // 0 none, 1 one opponent, 2 full field
    uint8_t opponentFieldLatch;
    uint8_t trafficOff;  // traffic only when 0
    uint8_t trafficLatch;
    uint8_t units;  // 0 imperial, 1 metric (tag 30)
    uint8_t language;  // 0..5 (tag 19)
    uint8_t musicVolume;
    uint8_t raceMusicVolume;
    uint8_t effectsVolume;
    uint8_t audioOptionA;
    uint8_t steerRange;  // 0..3: narrowing of analog steering
    uint8_t reserved061[11];
    ControlBinding soloBindings[10];
    ControlBinding splitBindings[10][2];  // [control slot][column]
    char racerNames[8][9];  // display names of human racers 0..7
    uint8_t remoteMode;
    uint8_t displayLevel;
    uint8_t viewSize;  // stored back by race end
    uint8_t screenShift;
    uint8_t detailLevel;  // 0..2 (tag 24)
    uint8_t carDetailOff;  // tag 23
    uint8_t skyRingOff;  // tag 25
    uint8_t forceFeedback;
    uint8_t forceFeedbackGain;  // 0..100
    uint8_t reserved135;
    int16_t calLow[2][6];  // joystick calibration by stick and axis
    int16_t calMid1[2][6];
    int16_t calMid2[2][6];
    int16_t calHigh[2][6];
    uint16_t joyButtons[2];  // button masks of joysticks 0 and 1
    uint16_t joyAxes[2];
    uint8_t audioOptionB;
    uint8_t musicOn;  // tag 28
    uint8_t musicPick;  // 0..17
    uint8_t audioOptionC;
    uint8_t netCarChoice;
    uint8_t netCarClass;  // 0..2
    uint8_t linkPort;  // 0..3: COM1..COM4
    uint8_t netOption;
    uint8_t reserved1A6[2];
    int32_t linkOpen;
    char p1Name[9];
    char p2Name[9];
    char dialNumber[40];
    char dialName[20];
    // Per linked player 0..7: row 0 car slot, 1 gearbox, 2 colour, 3..7 the
    // tag-132, 130, 131, 134, 133 indexes, 8..10 the analog flags.
    int16_t netRacer[11][8];
    uint8_t reserved2AA[2];
};
static_assert(sizeof(FeSettings) == 684);
static_assert(offsetof(FeSettings, driverBase) == 0x004 && offsetof(FeSettings, gameMode) == 0x009 &&
              offsetof(FeSettings, trackSlot) == 0x010 && offsetof(FeSettings, trackBestLap) == 0x014 &&
              offsetof(FeSettings, lapCount) == 0x018 && offsetof(FeSettings, p1Car) == 0x01F &&
              offsetof(FeSettings, p1CarColour) == 0x021 && offsetof(FeSettings, p1HiddenOption) == 0x030 &&
              offsetof(FeSettings, p1AnalogBrake) == 0x039 && offsetof(FeSettings, p2CarColour) == 0x03C &&
              offsetof(FeSettings, p2HiddenOption) == 0x04B && offsetof(FeSettings, p2Tune130) == 0x04E &&
              offsetof(FeSettings, p2AnalogBrake) == 0x054 && offsetof(FeSettings, opponentCar) == 0x055 &&
              offsetof(FeSettings, units) == 0x05A && offsetof(FeSettings, language) == 0x05B &&
              offsetof(FeSettings, steerRange) == 0x060 && offsetof(FeSettings, soloBindings) == 0x06C &&
              offsetof(FeSettings, splitBindings) == 0x094 && offsetof(FeSettings, racerNames) == 0x0E4 &&
              offsetof(FeSettings, remoteMode) == 0x12C && offsetof(FeSettings, viewSize) == 0x12E &&
              offsetof(FeSettings, skyRingOff) == 0x132 && offsetof(FeSettings, forceFeedbackGain) == 0x134 &&
              offsetof(FeSettings, calLow) == 0x136 && offsetof(FeSettings, calMid1) == 0x14E &&
              offsetof(FeSettings, calMid2) == 0x166 && offsetof(FeSettings, calHigh) == 0x17E &&
              offsetof(FeSettings, joyButtons) == 0x196 && offsetof(FeSettings, joyAxes) == 0x19A &&
              offsetof(FeSettings, audioOptionB) == 0x19E && offsetof(FeSettings, netCarChoice) == 0x1A2 &&
              offsetof(FeSettings, linkPort) == 0x1A4 && offsetof(FeSettings, linkOpen) == 0x1A8 &&
              offsetof(FeSettings, p1Name) == 0x1AC && offsetof(FeSettings, p2Name) == 0x1B5 &&
              offsetof(FeSettings, dialNumber) == 0x1BE && offsetof(FeSettings, dialName) == 0x1E6 &&
              offsetof(FeSettings, netRacer) == 0x1FA);

extern FeSettings Front_gSettings;

// Set when "config.dat" was missing or refused; the title screen resets the
// display settings and clears it.
extern int32_t Front_gResetDisplay;
// 1 when the replay menu started watching the last replay.
extern int32_t Front_gReplayViewing;
// Last race's finishing place of each knockout racer, 9 when it has none.
extern uint8_t Front_gKnockoutPlaces[9];
// Computer driver offset 0..10, drawn at each entry of the menus.
extern int32_t Front_gDriverOffset;
// Typed-code flags and car overrides (0 = none), cleared by Front_Enter.
extern uint8_t Front_gCheatFlag[8];
extern int32_t Front_gCheatCar1;
extern int32_t Front_gCheatCar2;
// 1 until the first entry has shown the title.
extern int32_t Front_gFirstEntry;
// Set by a screen that starts the front-end music, cleared where it stops.
extern int32_t Front_gMusicPlaying;

inline constexpr int32_t kFrontCarSlots = 15;
inline constexpr int32_t kFrontTrackSlots = 8;

// Game main's entry points.
// Loads "%sconfig.dat" or builds the defaults, probes the joysticks and sets
// the start-up fields; 1 when the defaults were built.
int32_t Front_LoadConfig();
// Writes the settings to "%sconfig.dat"; a failed write is ignored.
void Front_SaveConfig();
// The menus before a race: 1 race, 0 quit the game.
int32_t Front_Enter();
// The post-race menus: 1 race again at once, else 0.
int32_t Front_EnterAfterRace();

// The title screen until a key, a click or 500 ticks; also shown again by
// the main menu.
void Front_TitleScreen();
// Display settings back to their defaults (the title after refused
// settings, and the display menu's defaults item).
void Front_ResetDisplaySettings();
// The canvas (when the screen is open) and the front screen buffer black.
void Front_ClearScreens();
// Remote mode's disabled items, on the first entry.
void Front_ApplyRemoteMode();
// The knockout's next stage, or its end when every local human is out
// (the race type then becomes a single race).
void Front_NextKnockoutStage();
// The laps of the race type: 4 in a tournament, 2 in a knockout, else
// lapCount.
int32_t Front_RaceLaps();

// One racer of a linked knockout as the places are re-ordered: its car,
// race time (ticks, 0 or below when it did not finish) and place (1 first).
struct FrontRacerResult {
    int32_t car;
    int32_t time;
    int32_t place;
};
// The places of a linked knockout's racers, so that the racer who came in
// at the cut and the players who left go out (commMode of the race,
// players of it, the still-in count of the knockout flags).
void Front_ReorderNetKnockout(FrontRacerResult *racers, int32_t count, int32_t commMode, int32_t players,
                              int32_t stillIn);

// The title screen of a loaded "title.qfs": its "back" and the overlay of
// the settings' language, presented on the front-end screen. A language
// outside 0..5 is a fatal error.
struct ShapeFile;
void Front_DrawTitle(const ShapeFile *title);
// The same drawn into the canvas only.
void Front_ComposeTitle(const ShapeFile *title);

// Defaults of the settings, or of parts of them.
void Front_DefaultSettings();
void Front_DefaultTuning(int32_t player);
void Front_DefaultBindings();
void Front_DefaultNames();
// Default name 1 or 2: text 673 cut to 7 characters and the number (out
// holds 9 bytes).
void Front_DefaultName(int32_t player, char *out);

// "" when every field that indexes a table lies in its range and every name
// is terminated; else what is wrong.
const char *Front_CheckSettings(const FeSettings &settings);

// Helpers of the race hand-off.
int16_t Front_IsRacerIn(int32_t racer);
int16_t Front_TrackNumber(int32_t trackSlot);
// The class (0..2) of the track in a track slot, matched against car classes.
int32_t Front_TrackClass(int32_t trackSlot);
int32_t Front_CarClass(int32_t carSlot);
int32_t Front_CarColour(int32_t carSlot, int32_t driver);
// The first colour and the number of colours of a car slot.
void Front_CarColourRange(int32_t carSlot, int32_t *first, int32_t *count);
// Car choices restricted to a class: the network menu's class, the current
// track's class.
int32_t Front_CarInNetClass(int32_t carSlot);
int32_t Front_CarInTrackClass(int32_t carSlot);
void Front_SetNetClassFromTrack();
ControlBinding Front_NarrowSteering(ControlBinding binding);

// Fills the "FE Data Stream" block (grown back to 64 KB) with the race
// parameter list and shrinks it to the list's length; returns the block.
int32_t *Front_FillDataStream(int32_t *stream);
