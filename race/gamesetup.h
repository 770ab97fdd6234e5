// The race set-up record every part of the race reads; copied whole into
// each replay and sent to the peers of a linked game.
#pragma once

#include <cstddef>
#include <cstdint>

struct GameSetupPlayer {
    int32_t car;
    int32_t driverKind;
    int32_t gearbox;
    int32_t colour;
    int32_t options[8];
    int32_t driverNumber;
    char displayName[9];
    uint8_t unused[3];
};
static_assert(sizeof(GameSetupPlayer) == 64);

struct GameSetupData {
    int32_t raceKind;  // +0x00
    int32_t laps;  // +0x04
    int32_t seriesOption;  // +0x08
    int32_t simLevel;  // +0x0c
    int32_t commMode;  // +0x10
    int32_t localPlayer;  // +0x14
    int32_t catchUp;  // +0x18
    int32_t gameMode;  // +0x1c: 0 live race, 2 replay playback, 3 and 4 further replay states
    uint32_t optionBits;  // +0x20
    int32_t track;  // +0x24
    int32_t option11;  // +0x28
    int32_t randomSeed;  // +0x2c
    int32_t reversed;  // +0x30
    int32_t mirrored;  // +0x34
    int32_t raceOption;  // +0x38
    int32_t localOptions[11];  // +0x3c..+0x67
    int32_t carCount;  // +0x68
    int32_t playerCount;  // +0x6c
    int32_t count17;  // +0x70
    int32_t count18;  // +0x74
    GameSetupPlayer players[16];  // +0x78
    int32_t order[32];  // +0x478
    int32_t movableObjects;  // +0x4f8
    uint8_t linkBlock[0x566 - 0x4fc];  // +0x4fc..+0x565
    uint8_t tail[1456 - 0x566];
};
static_assert(sizeof(GameSetupData) == 1456);
static_assert(offsetof(GameSetupData, gameMode) == 0x1c);
static_assert(offsetof(GameSetupData, carCount) == 0x68);
static_assert(offsetof(GameSetupData, players) == 0x78);
static_assert(offsetof(GameSetupData, movableObjects) == 0x4f8);

extern GameSetupData GameSetup_gData;
