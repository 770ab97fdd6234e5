// The race set-up record every part of the race reads, the race parameter
// stream the front end writes and the race load parses into it, and the
// race's random generator.
//
// The record is copied whole into each replay and sent to the peers of a
// linked game, so it keeps its byte layout: little-endian 32-bit words.
#pragma once

#include <cstddef>
#include <cstdint>

// One racer of the set-up (64 bytes).
struct GameSetupPlayer {
    int32_t car;  // +0x00 tag 123: row of the car tag table
    int32_t driverKind;  // +0x04 tag 124: 1 human, 2 computer driver, other: no named driver (4 traffic)
    int32_t gearbox;  // +0x08 tag 125: 1 automatic, else manual
    int32_t colour;  // +0x0c tag 126: car colour 0..88
    int32_t analogSteer;  // +0x10 tag 127
    int32_t analogThrottle;  // +0x14 tag 128
    int32_t analogBrake;  // +0x18 tag 129
    int32_t tuning[5];  // +0x1c..+0x2c tags 130..134: tuning factors (16.16)
    int32_t driverNumber;  // +0x30 tag 135: computer driver 0..10
    char displayName[9];  // +0x34, terminated, filled by GameSetup_Apply
    uint8_t unused[3];
};
static_assert(sizeof(GameSetupPlayer) == 64);
static_assert(offsetof(GameSetupPlayer, colour) == 0x0c && offsetof(GameSetupPlayer, analogSteer) == 0x10 &&
              offsetof(GameSetupPlayer, tuning) == 0x1c && offsetof(GameSetupPlayer, driverNumber) == 0x30 &&
              offsetof(GameSetupPlayer, displayName) == 0x34);

inline constexpr int32_t kSetupPlayers = 16;
inline constexpr int32_t kSetupMaxCars = 12;
inline constexpr int32_t kSetupOrderWords = 32;
inline constexpr int32_t kDriverHuman = 1;
inline constexpr int32_t kDriverComputer = 2;
// A player's car that the computer drives: the player and computer-driver
// kinds together (the headless runner's computer-driven players).
inline constexpr int32_t kDriverComputerPlayer = kDriverHuman | kDriverComputer;

// commMode values.
inline constexpr int32_t kCommSingle = 0;
inline constexpr int32_t kCommSplitScreen = 1;
inline constexpr int32_t kCommSerial = 2;
inline constexpr int32_t kCommModem = 3;
inline constexpr int32_t kCommNetwork = 4;

struct GameSetupData {
    int32_t raceKind;  // +0x00 tag 2: 0 single race, nonzero a race of a series
    int32_t laps;  // +0x04 tag 3
    int32_t seriesOption;  // +0x08 tag 4: forced to 1 by a nonzero race kind
    int32_t simLevel;  // +0x0c tag 5: simulation level and physics model
    int32_t commMode;  // +0x10 tag 6: kComm*
    int32_t localPlayer;  // +0x14 tag 8: this machine's player
    int32_t catchUp;  // +0x18 tag 9
    int32_t gameMode;  // +0x1c: 0 live race, 2 replay playback, 3 and 4 further replay states
    uint32_t optionBits;  // +0x20 tag 20
    int32_t track;  // +0x24 tag 10: track number 0..8
    int32_t option11;  // +0x28 tag 11
    int32_t randomSeed;  // +0x2c tag 12
    int32_t reversed;  // +0x30 tag 31: the race runs the track backwards
    int32_t mirrored;  // +0x34 tag 32: mirrored track
    int32_t raceOption;  // +0x38 tag 33: second physics flag
    // +0x3c..+0x67: local options, kept by each machine of a linked game.
    int32_t language;  // +0x3c tag 19: 0..5
    int32_t units;  // +0x40 tag 30: 0 miles, 1 kilometres per hour
    int32_t bestLap;  // +0x44 tag 29: best-lap time for the HUD, ticks
    int32_t viewSize;  // +0x48 tag 21: 0..2
    int32_t screenShift;  // +0x4c tag 22
    int32_t carDetail;  // +0x50 tag 23: nonzero switches the car lighting off
    int32_t drawDistance;  // +0x54 tag 24: 0..2
    int32_t horizonRingOff;  // +0x58 tag 25
    int32_t localOption26;  // +0x5c tag 26
    int32_t localOption27;  // +0x60 tag 27
    int32_t musicOn;  // +0x64 tag 28: interactive music
    int32_t carCount;  // +0x68 tag 13: racers (per-player records in use), at most 12
    int32_t playerCount;  // +0x6c tag 16: human players
    int32_t opponentCount;  // +0x70 tag 17: computer opponents
    int32_t opponentCar;  // +0x74 tag 18: the front end's opponent car setting
    GameSetupPlayer players[kSetupPlayers];  // +0x78 tags 123..135
    int32_t startOrder[kSetupOrderWords];  // +0x478 tag 34
    int32_t movableObjects;  // +0x4f8 tag 15: movable track objects, created after the racers
    // Filled by the host of a linked game before sending.
    uint8_t tournament[16];  // +0x4fc
    uint8_t frontRecord[18];  // +0x50c
    char playerNames[8][9];  // +0x51e
    uint8_t unused[1456 - 0x566];
};
static_assert(sizeof(GameSetupData) == 1456);
static_assert(offsetof(GameSetupData, laps) == 0x04 && offsetof(GameSetupData, seriesOption) == 0x08 &&
              offsetof(GameSetupData, simLevel) == 0x0c && offsetof(GameSetupData, commMode) == 0x10 &&
              offsetof(GameSetupData, localPlayer) == 0x14 && offsetof(GameSetupData, catchUp) == 0x18 &&
              offsetof(GameSetupData, gameMode) == 0x1c && offsetof(GameSetupData, optionBits) == 0x20 &&
              offsetof(GameSetupData, track) == 0x24 && offsetof(GameSetupData, option11) == 0x28 &&
              offsetof(GameSetupData, randomSeed) == 0x2c && offsetof(GameSetupData, reversed) == 0x30 &&
              offsetof(GameSetupData, mirrored) == 0x34 && offsetof(GameSetupData, raceOption) == 0x38 &&
              offsetof(GameSetupData, language) == 0x3c && offsetof(GameSetupData, units) == 0x40 &&
              offsetof(GameSetupData, bestLap) == 0x44 && offsetof(GameSetupData, viewSize) == 0x48 &&
              offsetof(GameSetupData, screenShift) == 0x4c && offsetof(GameSetupData, carDetail) == 0x50 &&
              offsetof(GameSetupData, drawDistance) == 0x54 && offsetof(GameSetupData, horizonRingOff) == 0x58 &&
              offsetof(GameSetupData, localOption26) == 0x5c && offsetof(GameSetupData, localOption27) == 0x60 &&
              offsetof(GameSetupData, musicOn) == 0x64 && offsetof(GameSetupData, carCount) == 0x68 &&
              offsetof(GameSetupData, playerCount) == 0x6c && offsetof(GameSetupData, opponentCount) == 0x70 &&
              offsetof(GameSetupData, opponentCar) == 0x74 && offsetof(GameSetupData, players) == 0x78 &&
              offsetof(GameSetupData, startOrder) == 0x478 && offsetof(GameSetupData, movableObjects) == 0x4f8 &&
              offsetof(GameSetupData, tournament) == 0x4fc && offsetof(GameSetupData, frontRecord) == 0x50c &&
              offsetof(GameSetupData, playerNames) == 0x51e);

// Written at race load on the main thread; during a race the input thread
// reads commMode, localPlayer and gameMode, which do not change then.
extern GameSetupData GameSetup_gData;

// The race parameter stream: signed 32-bit words in a block of 64 KB tagged
// "FE Data Stream", entries of a tag and its payload, ended by tag 0.
using FeDataStream = int32_t;
inline constexpr int32_t kFeDataStreamBytes = 65536;
inline constexpr int32_t kFeDataStreamWords = kFeDataStreamBytes / 4;
inline constexpr int32_t kTagEnd = 0;
inline constexpr int32_t kTagOrder = 34;
inline constexpr int32_t kTagFirstBinding = 35;
inline constexpr int32_t kTagLastBinding = 122;
inline constexpr int32_t kTagFirstPlayer = 123;
inline constexpr int32_t kTagLastPlayer = 135;

// Parses the stream into the record and the control bindings and frees the
// block. A record whose table indexes lie out of range is refused: the
// record keeps its previous contents and the result is 0. 1 when applied.
int32_t GameSetup_Apply(FeDataStream *stream);
// The same on the first words of a stream held by the caller (nothing is
// freed); parsing stops at tag 0 or at the end of the words.
int32_t GameSetup_ApplyWords(const FeDataStream *words, int32_t count);
// Called on the parsed record before it is checked, when set: a tool (the
// headless runner) changes the set-up the front end wrote. Null in the game.
extern void (*GameSetup_gAdjust)(GameSetupData &setup);
// Checks every field that indexes a table; "" when the record may be used,
// else what is wrong. Also for records from replay files and peers.
const char *GameSetup_Check(const GameSetupData &setup);
// The reason of the last refusal ("" when the last record was applied).
const char *GameSetup_LastRefusal();

// The race random generator, drawn from by the computer drivers and the
// traffic (main thread).
struct GameSetupRandom {
    int32_t value;
    int32_t lastProduct;
    int32_t multiplier;
};
extern GameSetupRandom GameSetup_gRandom;
void GameSetup_SeedRandom(int32_t seed);
// value = (value x multiplier) AND 0xFFFF, keeping the whole product.
int32_t GameSetup_Random();
