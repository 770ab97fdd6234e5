// Records, race history and result bookkeeping: the track records file
// (".stf", rebuilt from its ".ssf" template), the running tournament and
// knockout, the stable index sort, time and speed texts, track slots and the
// names the results screens show. Main thread only.
#pragma once

#include <cstdint>

#include "front.h"
#include "platform/platform.h"

struct carObj;

inline constexpr int32_t kStattoolDriverCount = 11;
inline constexpr int32_t kKnockoutRacers = 9;
inline constexpr int32_t kStattoolTrackSlots = 8;
// Room the callers give a file name, a time or speed text, a record line.
inline constexpr int32_t kStattoolNameSize = 260;
inline constexpr int32_t kStattoolTimeSize = 24;
inline constexpr int32_t kStattoolLineSize = 128;
// The index sort takes at most this many keys.
inline constexpr int32_t kStattoolSortLimit = 50;
// Record sets of the templates: set 20 + slot.
inline constexpr int32_t kStattoolTemplateSet = 20;
// Cars of the "passtats" block.
inline constexpr int32_t kStattoolResultCars = 12;
// Car id of the special car of linked knockouts.
inline constexpr int32_t kStattoolSpecialCar = 36;

// Display names of the 11 computer drivers (entry n names driver n) and of
// the special car.
extern const char *const Stattool_gDriverNames[kStattoolDriverCount];
extern const char *const Stattool_gSpecialCarName;

// --- the track records file --------------------------------------------------
// 31 entries of RecordEntry (platform/records.h): entry 0 the best lap, then
// the top ten race times of lap kinds 0, 1 and 2 (entries 1, 11, 21 on).
inline constexpr int32_t kRecordGroupSize = 10;
struct StatTrackRecords {
    RecordEntry entries[RecordEntryCount];
};
// The first entry of a lap kind's group: 1, 11 or 21.
int32_t Stattool_GroupBase(int32_t lapKind);
// The 620 bytes of a file into entries (each name terminated in its field),
// and back.
void Stattool_DecodeRecords(const uint8_t *bytes, StatTrackRecords *records);
void Stattool_EncodeRecords(const StatTrackRecords &records, uint8_t *bytes);
// The mode flag a record of the race just run gets: 1, 2 or 0.
int32_t Stattool_ModeFlag();
// The text id showing a mode flag: 27 (1), 31 (2), 30 (others).
int32_t Stattool_ModeText(int32_t flag);

// --- the tournament ----------------------------------------------------------
// The running tournament, and byte for byte a tournament file (".tou").
struct StatTournament {
    int16_t size;  // 712
    int16_t reserved2;
    FeSettings settings;  // at the tournament's start (or when it was saved)
    int16_t points[8];  // of racers 0..7
    int16_t tracksDone;  // set bits among the track bits
    int16_t reserved706;
    uint8_t trackBits;  // Stattool_TrackBit of each track raced
    uint8_t reserved709[3];
};
inline constexpr int32_t kStatTournamentBytes = 712;
static_assert(sizeof(StatTournament) == kStatTournamentBytes);
static_assert(offsetof(StatTournament, settings) == 4 && offsetof(StatTournament, points) == 688 &&
              offsetof(StatTournament, tracksDone) == 704 && offsetof(StatTournament, trackBits) == 708);

extern StatTournament Stattool_gTournament;
// The running tournament's record; null when none runs.
extern StatTournament *Stattool_gCurTournament;
// The tournament's start order of racers 0..7.
extern uint8_t Stattool_gTournamentOrder[8];

// The 712 bytes of a tournament file into a record, and back; decoding
// refuses (0) a size field other than 712.
int32_t Stattool_DecodeTournament(const uint8_t *bytes, int32_t size, StatTournament *tournament);
void Stattool_EncodeTournament(const StatTournament &tournament, uint8_t *bytes);

void Stattool_InitTournament();
// A new tournament from the settings of the moment; returns 1.
int32_t Stattool_StartTournament();
void Stattool_ClearTournament();
// Tracks the running tournament has raced, and its track bits; 0 without one.
int32_t Stattool_TournamentTracksDone();
int32_t Stattool_TournamentTrackBits();

// --- the knockout --------------------------------------------------------------
// The still-in flags (1 in, 0 out) of the running knockout; null when none
// runs. Slots: the human players first, then the opponents.
extern int16_t *Stattool_gKnockout;
// Set whenever the flags are created or dropped; the knockout results
// screen clears it once it has moved player 2 into player 1's place.
extern int16_t Stattool_gKnockoutFresh;

void Stattool_StartKnockout();
// Starts one when none runs, then every racer in.
void Stattool_ResetKnockout();
// Ends the running knockout (two players on one machine get their names
// back and the settings are saved).
void Stattool_EndKnockout();
// With two players on one machine, empties race names 0 and 1 when forced
// (in split-screen mode) or when player 1 is out.
void Stattool_ResetSplitNames(int32_t forced);

// --- slots, names, counts --------------------------------------------------------
// Stattool_RecordFileName (set, out), declared beside the platform's
// rebuild that calls it: the records file (sets 0..7) or its template
// (20..27) of a track slot; any other set names set 0 and gives 0, else the
// set (out holds kStattoolNameSize).
// The track slot of a record set (0..7 a file, 20..27 its template, with
// ".stf" or ".ssf"); -1 for any other set, which names a file of slot 0.
int32_t Stattool_SetSlot(int32_t set, const char **extension);
// "%sinfo" and "%srec" of the slot's tags (out holds kStattoolNameSize).
void Stattool_InfoPictureName(int32_t slot, char *out);
void Stattool_RecPictureName(int32_t slot, char *out);
// Track number 0..8 of the race set-up to track slot 0..7.
int32_t Stattool_TrackSlot(int32_t trackNumber);
int32_t Stattool_TrackPictureOffset(int32_t slot);
// The tournament's bit of a track slot (0 outside 0..7).
int32_t Stattool_TrackBit(int32_t slot);
// 2 laps: 0; 4 laps: 1; any other count: 2.
int32_t Stattool_LapKind(int32_t laps);
// Humans plus opponents of the race set-up, at least 1.
int32_t Stattool_RacerCount();
// The top of the lap table on the lap-results screen for the race's laps:
// 76 for 4 laps, 0 for 8, 100 for any other count.
int32_t Stattool_LapTableTop();

// The results copies' fields.
int32_t Stattool_CarId(const carObj &car);  // -1 without a driver record
bool Stattool_IsHuman(const carObj &car);
int32_t Stattool_RaceTime(const carObj &car);
// 0 racing, 1 out, 2 finished (the race's kState*), 3 special car last.
inline constexpr int32_t kStatusSpecialLast = 3;
int32_t Stattool_Status(const carObj &car);
int32_t Stattool_Position(const carObj &car);  // finishing position, 1-based
// 1 when a human car among the racers finished.
int32_t Stattool_AnyHumanFinished(const carObj *cars);

// Display names: a car id's name ("" for a negative id), the name on a
// record line, a computer car's driver name.
const char *Stattool_CarName(int32_t carId);
const char *Stattool_RecordCarName(int32_t carId);
const char *Stattool_DriverName(const carObj &car);

// --- sort and texts ---------------------------------------------------------------
// index gets 0..n-1 ordered by ascending key, ties in their order; n above
// 50 is a fatal error.
void Stattool_CreateIndex(int32_t n, const int16_t *keys, int32_t *index);
void Stattool_nCreateIndex(int32_t n, const int32_t *keys, int32_t *index);
// A sort key computed wide, held to the 32-bit range (a damaged time never
// wraps round to the front).
int32_t Stattool_SortKey(int64_t key);
// Ticks of 1/64 s as minutes, seconds and hundredths in the settings'
// language (out holds kStattoolTimeSize).
void Stattool_FormatTime(int32_t ticks, char *out);
// A 16.16 speed in metres per second as "%5.2f" km/h (units 1) or mph.
void Stattool_FormatSpeed(int32_t speed, char *out);
// The index of the car's best lap (the earliest on a tie) and its time text.
int32_t Stattool_BestLap(const carObj *cars, int32_t car, char *out);
// The index of the lap with the highest top speed (the latest on a tie) and
// that speed's text.
int32_t Stattool_TopSpeed(const carObj *cars, int32_t car, char *out);

// --- results copy ----------------------------------------------------------------
// The first n cars of the "passtats" block into cars, corrected for the
// screens (out-of-race racers, lap counters, a linked knockout's special
// car); returns 1.
int32_t Stattool_CopyResults(carObj *cars, int32_t n);
// Car index[k] of the "passtats" block gets finishing position k (8 entries).
void Stattool_SetPositions(const int32_t *index);
// The "passtats" block's racers: car id, race time and place into out (at
// most max), and places written back; the number of racers (0 without a
// block).
int32_t Trvx_ReadRaceResults(FrontRacerResult *out, int32_t max);
void Trvx_WriteRacePlaces(const FrontRacerResult *racers, int32_t count);

// --- record file use ---------------------------------------------------------------
// Reads the slot's records file, rebuilding it from its template first when
// it is missing or not 620 bytes.
void Stattool_LoadRecords(int32_t slot, StatTrackRecords *records);
// Writes them back through a temporary file; 0 when nothing was written
// (the previous file is then kept).
int32_t Stattool_SaveRecords(int32_t slot, const StatTrackRecords &records);
// Time of the slot's best lap (entry 0), 0 when empty.
int32_t Stattool_BestLapTime(int32_t slot);
// "name     car     time     mode" of entry 0, or of the first entry of the
// laps' group; 1 when that entry is not empty (out holds kStattoolLineSize).
int32_t Stattool_BestLapLine(int32_t slot, char *out);
int32_t Stattool_TopRecordLine(int32_t slot, int32_t laps, char *out);

// Writes size bytes under a temporary name and renames it over name, so a
// failed write leaves the previous file; 1 when written.
int32_t Stattool_ReplaceFile(const char *name, const void *data, int32_t size);

// Records are kept for the race just run: not race kind 3, no hidden
// option; `checks` adds that no typed code was accepted.
bool Stattool_RecordsAllowed(bool checks);
// A car id that may enter records and histories.
bool Stattool_CarEligible(int32_t carId);
