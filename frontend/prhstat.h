// The race-history files: per track and direction the last ten races of
// every car for each lap kind, 9,020 bytes (450 entries of 20 bytes and a
// trailing zero entry), created from a text template when missing. Main
// thread only.
#pragma once

#include <cstdint>

struct carObj;

// One race of a car, in memory; little-endian in the file.
struct PrhEntry {
    int16_t car;
    int16_t laps;
    int16_t counter;  // the car's event counter in that race
    int16_t reserved6;
    int32_t bestLap;  // ticks; 0 marks an empty entry
    int32_t raceTime;  // ticks
    int32_t topSpeed;  // 16.16 metres per second
};
static_assert(sizeof(PrhEntry) == 20);

inline constexpr int32_t kPrhEntryBytes = 20;
inline constexpr int32_t kPrhCars = 15;
inline constexpr int32_t kPrhLapKinds = 3;
inline constexpr int32_t kPrhAges = 10;  // 0 the most recent race
inline constexpr int32_t kPrhEntries = kPrhCars * kPrhLapKinds * kPrhAges;
inline constexpr int32_t kPrhFileBytes = (kPrhEntries + 1) * kPrhEntryBytes;
static_assert(kPrhFileBytes == 9020);

struct PrhHistory {
    PrhEntry entries[kPrhEntries];
};

// The entry of car 0..14, lap kind 0..2 and age 0..9.
inline constexpr int32_t Prhstat_EntryIndex(int32_t car, int32_t lapKind, int32_t age) {
    return 30 * car + 10 * lapKind + age;
}

// The file (sets 0..7) or its template (20..27) of a track slot in a
// direction ("b" before the stem in reverse); any other set names set 0.
void Prhstat_FileName(int32_t set, char *out, int32_t reverse);
// The 9,020 bytes of a file into entries, and back (the trailing entry
// zero).
void Prhstat_Decode(const uint8_t *bytes, PrhHistory *history);
void Prhstat_Encode(const PrhHistory &history, uint8_t *bytes);
// A template's text: up to 450 entries of six decimal integers; the rest
// stay zero.
void Prhstat_ReadTemplate(const char *text, int32_t size, PrhHistory *history);
// Writes the slot's file from its template; 0 when nothing was written
// (message 755 shown).
int32_t Prhstat_CreateFile(int32_t slot, int32_t reverse);
// The car's ten entries of the laps' lap kind into out (creating the file
// first when missing); 1 when the file was read.
int32_t Prhstat_LoadCar(PrhEntry *out, int32_t slot, int32_t carId, int32_t laps, int32_t reverse);
// The race just run enters the history of the player's car; 1 when added.
int32_t Prhstat_AddRace(const carObj *cars);
