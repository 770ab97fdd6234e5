// Records, race history and result bookkeeping: the shared tools.
#include "stattool.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "audio/audio.h"
#include "core/core.h"
#include "fekeys.h"
#include "installtext.h"
#include "language.h"
#include "platform/platform.h"
#include "race/race.h"
#include "texttable.h"

// Our own computer drivers; the set-up copies at most 8 characters of a name.
const char *const Stattool_gDriverNames[kStattoolDriverCount] = {
    "Vesna", "Okonkwo", "Marlow", "Ilse", "Tadeo", "Brannock", "Suvi", "Quill", "Dariusz", "Nkechi", "Halvard",
};
// Stands outside the text table, so this name is the same in every language.
const char *const Stattool_gSpecialCarName = "Phantom";

StatTournament Stattool_gTournament;
// Null means no tournament, and the two progress queries then return 0. Stattool_InitTournament
// points it at Stattool_gTournament and Stattool_ClearTournament takes it away;
// Stattool_StartTournament leaves it alone, so Init has to come first.
StatTournament *Stattool_gCurTournament;
uint8_t Stattool_gTournamentOrder[8];
// Points at knockoutFlags while a knockout runs and is null otherwise. Stattool_ResetKnockout sets
// the flags to 1, and Stattool_ResetSplitNames reads a 0 in entry 0 as player one being out.
int16_t *Stattool_gKnockout;
int16_t Stattool_gKnockoutFresh;

namespace {

int16_t knockoutFlags[kKnockoutRacers];

constexpr const char *kRecordTags[kStattoolTrackSlots] = {"oval", "oz", "last", "nort", "pac", "med", "myst", "mono"};
// Differs from kRecordTags in slot 2 alone: "lrt" here, "last" there. Both tables and the ones
// below must keep the same slot order.
constexpr const char *kInfoTags[kStattoolTrackSlots] = {"oval", "oz", "lrt", "nort", "pac", "med", "myst", "mono"};
// Track numbers are not slots: 0 and 1 share slot 0, and 3, 4 and 5 map to slots 4, 2 and 3.
constexpr int32_t kSlotOfTrackNumber[9] = {0, 0, 1, 4, 2, 3, 5, 6, 7};
// One bit per slot, but not in slot order: slot 2 has 0x10, slot 3 has 0x04 and slot 4 has 0x08.
// Computing 1 << slot would mark other tracks.
constexpr int32_t kTrackBits[kStattoolTrackSlots] = {0x01, 0x02, 0x10, 0x04, 0x08, 0x20, 0x40, 0x80};
constexpr int32_t kPictureOffsets[kStattoolTrackSlots] = {49, 18, 56, 53, 49, 56, 50, 58};

constexpr int32_t kTextCarNames = 96;
constexpr int32_t kTextOtherCar = 112;
constexpr int32_t kTextNoDriver = 675;
constexpr int32_t kCarNameTexts = 15;
constexpr int32_t kSpecialRecordCar = 18;
constexpr int32_t kRaceKindKnockout = 2;
constexpr int32_t kBaseCars = 12;

// Time separators by language: after the minutes, after the seconds.
constexpr char kTimeSeparators[kLanguageCount][2] = {{':', '.'},  {':', '.'},  {'\'', '"'},
                                                     {'\'', '"'}, {'\'', '"'}, {'.', ','}};
// 1/18204 and 1/29297: one km/h and one mph in 16.16 metres per second.
constexpr float kPerKmh = 5.4932981583988294e-05f;
constexpr float kPerMph = 3.4133187000406906e-05f;

// A bad slot becomes slot 0 rather than an error, so the result can index the tables of
// kStattoolTrackSlots entries directly.
int32_t validSlot(int32_t slot) { return slot >= 0 && slot < kStattoolTrackSlots ? slot : 0; }

// Relies on the order of the communication modes: kCommSerial and every value above it count as
// linked.
bool linkedRace() { return GameSetup_gData.commMode >= kCommSerial; }

// The race hands its cars over as an untyped pointer that may be null; each user below tests for
// that before reading or writing.
carObj *passStats() { return static_cast<carObj *>(Trvx_gPassStats); }

// Insertion sort that leaves keys as they are and fills index with positions in ascending key
// order: keys 30, 10, 20 give index 1, 2, 0. When n is over the limit or not positive, or memory
// runs out, index is not written, so a caller that may meet those cases has to preset it.
template <typename Key>
void createIndex(const char *caller, int32_t n, const Key *keys, int32_t *index) {
    if (n > kStattoolSortLimit) {
        FATALERROR("%s:  This routine is not suitable for N > 50\n", caller);
        return;
    }
    if (n <= 0)
        return;
    DEBUG_SOURCE();
    auto *sorted = static_cast<Key *>(allocmem("TempSort", int32_t(sizeof(Key)) * (n + 1), 0));
    if (!sorted) {
        FATALERROR("Stattool: memory allocation failure\n");
        return;
    }
    std::copy(keys, keys + n, sorted);
    for (int32_t i = 0; i < n; ++i)
        index[i] = i;
    for (int32_t i = 1; i < n; ++i) {
        const Key key = sorted[i];
        const int32_t entry = index[i];
        int32_t j = i;
        // The strict comparison keeps equal keys in their original order, so ties go to the lower
        // position.
        for (; j > 0 && sorted[j - 1] > key; --j) {
            sorted[j] = sorted[j - 1];
            index[j] = index[j - 1];
        }
        sorted[j] = key;
        index[j] = entry;
    }
    freemem(sorted);
}

// At least 1, so that order[0] and order[laps - 1] exist, and at most the number of lap records a
// car holds.
int32_t raceLaps() { return std::clamp(GameSetup_gData.laps, 1, kCarLapRecords); }

// "name     car     time     mode" of an entry; 1 when it holds a time.
int32_t recordLine(const RecordEntry &entry, char *out) {
    // One byte longer than the stored name and zeroed, so the copy is terminated even if the field
    // is full. A newline also ends the name.
    char name[sizeof entry.name + 1] = {};
    std::memcpy(name, entry.name, sizeof entry.name);
    if (char *end = std::strchr(name, '\n'))
        *end = 0;
    char time[kStattoolTimeSize];
    Stattool_FormatTime(entry.time, time);
    std::snprintf(out, kStattoolLineSize, "%s     %s     %s     %s", name, Stattool_RecordCarName(entry.car), time,
                  Text_Get(Stattool_ModeText(entry.flag)));
    // The line is written even for an empty entry; the return value is what tells the caller
    // whether it holds a time.
    return entry.time != 0 ? 1 : 0;
}

// name with '~' before its extension: the same folder and extension, so the
// path map puts it beside the file it replaces.
void temporaryName(const char *name, char *out, size_t size) {
    // A dot counts as the extension only when it follows the last slash: "a\oval.stf" becomes
    // "a\oval~.stf", while "a.b\oval" has none and becomes "a.b\oval~".
    const char *dot = std::strrchr(name, '.');
    const char *slash = std::max(std::strrchr(name, '\\'), std::strrchr(name, '/'));
    if (!dot || (slash && dot < slash))
        dot = name + std::strlen(name);
    std::snprintf(out, size, "%.*s~%s", int(dot - name), name, dot);
}

}  // namespace

// --- the records file --------------------------------------------------------------

int32_t Stattool_GroupBase(int32_t lapKind) { return 1 + kRecordGroupSize * std::clamp(lapKind, 0, 2); }

// Fields are read little-endian at fixed offsets: car at 10, time at 12, flag at 16. The stride is
// sizeof(RecordEntry), so changing that struct changes the file format.
void Stattool_DecodeRecords(const uint8_t *bytes, StatTrackRecords *records) {
    for (int32_t i = 0; i < RecordEntryCount; ++i) {
        const uint8_t *at = bytes + i * int32_t(sizeof(RecordEntry));
        RecordEntry &e = records->entries[i];
        std::memcpy(e.name, at, sizeof e.name);
        // Ends the name whatever the file held, at the cost of its last byte.
        e.name[sizeof e.name - 1] = 0;
        e.car = loadles16(at + 10);
        e.time = loadles32(at + 12);
        e.flag = loadles32(at + 16);
    }
}

// The exact inverse of Stattool_DecodeRecords; the offsets in both must change together.
void Stattool_EncodeRecords(const StatTrackRecords &records, uint8_t *bytes) {
    for (int32_t i = 0; i < RecordEntryCount; ++i) {
        uint8_t *at = bytes + i * int32_t(sizeof(RecordEntry));
        const RecordEntry &e = records.entries[i];
        std::memcpy(at, e.name, sizeof e.name);
        storele16(at + 10, uint16_t(e.car));
        storele32(at + 12, uint32_t(e.time));
        storele32(at + 16, uint32_t(e.flag));
    }
}

// Race option 1 wins over the simulation level. The three results are the flags that
// Stattool_ModeText turns into texts.
int32_t Stattool_ModeFlag() {
    if (GameSetup_gData.raceOption == 1)
        return 1;
    return GameSetup_gData.simLevel == 1 ? 2 : 0;
}

int32_t Stattool_ModeText(int32_t flag) {
    switch (flag) {
    case 1: return 27;
    case 2: return 31;
    default: return 30;
    }
}

void Stattool_LoadRecords(int32_t slot, StatTrackRecords *records) {
    Feaudio_Service();
    *records = StatTrackRecords{};
    // Without "install.win" there is no records folder: no file is made.
    if (!InstallText_gLine[kInstallRecordsFolder])
        return;
    // Done before the name is built, so a slot number in the template range cannot select a
    // template file here.
    slot = validSlot(slot);
    char name[kStattoolNameSize];
    Stattool_RecordFileName(slot, name);
    if (!fileexists(name)) {
        buildRecordsFile(slot, 0);
    } else if (filesize(name) != RecordsFileSize) {
        // A file of any other size cannot hold the fixed table, so it is dropped and built anew
        // instead of being read in part.
        deletefile(name);
        buildRecordsFile(slot, 0);
    }
    // A file that still cannot be read leaves an empty table.
    uint8_t bytes[RecordsFileSize] = {};
    loadfileto(name, bytes, RecordsFileSize);
    Stattool_DecodeRecords(bytes, records);
}

// Returns 1 only when the whole file was replaced, and 0 when writing failed or there is no
// records folder.
int32_t Stattool_SaveRecords(int32_t slot, const StatTrackRecords &records) {
    if (!InstallText_gLine[kInstallRecordsFolder])
        return 0;
    char name[kStattoolNameSize];
    Stattool_RecordFileName(validSlot(slot), name);
    uint8_t bytes[RecordsFileSize];
    Stattool_EncodeRecords(records, bytes);
    return Stattool_ReplaceFile(name, bytes, RecordsFileSize);
}

// Entry 0 is the track's best lap; the race-time groups start at entry 1, as Stattool_GroupBase
// computes. Each call reads the file again.
int32_t Stattool_BestLapTime(int32_t slot) {
    StatTrackRecords records;
    Stattool_LoadRecords(slot, &records);
    return records.entries[0].time;
}

int32_t Stattool_BestLapLine(int32_t slot, char *out) {
    StatTrackRecords records;
    Stattool_LoadRecords(slot, &records);
    return recordLine(records.entries[0], out);
}

// Takes the first entry of the group that belongs to this race length.
int32_t Stattool_TopRecordLine(int32_t slot, int32_t laps, char *out) {
    StatTrackRecords records;
    Stattool_LoadRecords(slot, &records);
    return recordLine(records.entries[Stattool_GroupBase(Stattool_LapKind(laps))], out);
}

// Writes a temporary file beside the target and renames it only after its full size was written,
// so a failed write leaves the old file in place. The two extra bytes in the buffer cover the
// added '~'.
int32_t Stattool_ReplaceFile(const char *name, const void *data, int32_t size) {
    char temporary[kStattoolNameSize + 2];
    temporaryName(name, temporary, sizeof temporary);
    if (savefile(temporary, data, size) != size || renamefile(temporary, name) != 0) {
        deletefile(temporary);
        return 0;
    }
    return 1;
}

// Race type 3 or either player's hidden option always rules records out. An accepted code does so
// only when checks is set.
bool Stattool_RecordsAllowed(bool checks) {
    const FeSettings &s = Front_gSettings;
    if (s.raceType == 3 || s.p1HiddenOption == 1 || s.p2HiddenOption == 1)
        return false;
    return !checks || !Fe_gCodeAccepted;
}

// Ids 0 to 11 are always eligible and each bonus car adds the next one: with bonusCars at 2, ids 0
// to 13 pass.
bool Stattool_CarEligible(int32_t carId) {
    return carId >= 0 && carId < kBaseCars + std::clamp<int32_t>(Front_gSettings.bonusCars, 0, 3);
}

// --- the tournament ------------------------------------------------------------------

int32_t Stattool_DecodeTournament(const uint8_t *bytes, int32_t size, StatTournament *t) {
    // The size must match both as passed and as stored in the first word. On a mismatch *t keeps
    // its old contents.
    if (size != kStatTournamentBytes || loadles16(bytes) != kStatTournamentBytes)
        return 0;
    *t = StatTournament{};
    t->size = kStatTournamentBytes;
    // The settings are stored as "config.dat" stores them: the record's image.
    std::memcpy(&t->settings, bytes + offsetof(StatTournament, settings), sizeof t->settings);
    for (int32_t i = 0; i < 8; ++i)
        t->points[i] = loadles16(bytes + offsetof(StatTournament, points) + 2 * i);
    t->tracksDone = loadles16(bytes + offsetof(StatTournament, tracksDone));
    t->trackBits = bytes[offsetof(StatTournament, trackBits)];
    return 1;
}

// The buffer must hold kStatTournamentBytes. It is cleared first so that gaps between fields get a
// fixed value. The first word comes from t.size, and decoding refuses the bytes unless it equals
// kStatTournamentBytes.
void Stattool_EncodeTournament(const StatTournament &t, uint8_t *bytes) {
    std::memset(bytes, 0, kStatTournamentBytes);
    storele16(bytes, uint16_t(t.size));
    std::memcpy(bytes + offsetof(StatTournament, settings), &t.settings, sizeof t.settings);
    for (int32_t i = 0; i < 8; ++i)
        storele16(bytes + offsetof(StatTournament, points) + 2 * i, uint16_t(t.points[i]));
    storele16(bytes + offsetof(StatTournament, tracksDone), uint16_t(t.tracksDone));
    bytes[offsetof(StatTournament, trackBits)] = t.trackBits;
}

void Stattool_InitTournament() {
    Stattool_gTournament = StatTournament{};
    Stattool_gCurTournament = &Stattool_gTournament;
    for (uint8_t i = 0; i < 8; ++i)
        Stattool_gTournamentOrder[i] = i;
}

int32_t Stattool_StartTournament() {
    FeSettings &s = Front_gSettings;
    // Chosen before the settings are copied into the tournament below, so that the copy carries
    // this tournament's driver base.
    s.driverBase = Sfx_NextRandomByte() % kStattoolDriverCount;
    StatTournament &t = Stattool_gTournament;
    t.size = kStatTournamentBytes;
    std::fill(std::begin(t.points), std::end(t.points), int16_t(0));
    t.tracksDone = 0;
    t.trackBits = 0;
    t.settings = s;
    return 1;
}

void Stattool_ClearTournament() {
    Stattool_gTournament = StatTournament{};
    Stattool_gCurTournament = nullptr;
}

int32_t Stattool_TournamentTracksDone() { return Stattool_gCurTournament ? Stattool_gCurTournament->tracksDone : 0; }

int32_t Stattool_TournamentTrackBits() { return Stattool_gCurTournament ? Stattool_gCurTournament->trackBits : 0; }

// --- the knockout ------------------------------------------------------------------------

void Stattool_StartKnockout() {
    std::fill(std::begin(knockoutFlags), std::end(knockoutFlags), int16_t(0));
    Stattool_gKnockout = knockoutFlags;
    Stattool_gKnockoutFresh = 1;
}

void Stattool_ResetKnockout() {
    // Sets the pointer up if no knockout is running yet. The flags Stattool_StartKnockout clears
    // to 0 are then raised to 1 for every racer.
    if (!Stattool_gKnockout)
        Stattool_StartKnockout();
    std::fill(std::begin(knockoutFlags), std::end(knockoutFlags), int16_t(1));
}

void Stattool_EndKnockout() {
    FeSettings &s = Front_gSettings;
    if (GameSetup_gData.commMode == kCommSplitScreen || s.gameMode == 1) {
        // Has to run before the flags are cleared and the pointer dropped below, since it reads
        // both. The racer names are then refilled from the two player names and saved.
        Stattool_ResetSplitNames(1);
        Front_DefaultNames();
        std::memcpy(s.racerNames[0], s.p1Name, sizeof s.racerNames[0]);
        std::memcpy(s.racerNames[1], s.p2Name, sizeof s.racerNames[1]);
        Front_SaveConfig();
    }
    std::fill(std::begin(knockoutFlags), std::end(knockoutFlags), int16_t(0));
    Stattool_gKnockout = nullptr;
    Stattool_gKnockoutFresh = 1;
}

void Stattool_ResetSplitNames(int32_t forced) {
    FeSettings &s = Front_gSettings;
    if (GameSetup_gData.commMode != kCommSplitScreen)
        return;
    // Without a running knockout nobody counts as out, so only the forced case can blank the
    // names.
    const bool playerOneOut = Stattool_gKnockout && Stattool_gKnockout[0] == 0;
    if ((forced && s.gameMode == 1) || playerOneOut)
        s.racerNames[0][0] = s.racerNames[1][0] = 0;
}

// --- slots, names, counts ------------------------------------------------------------------

int32_t Stattool_SetSlot(int32_t set, const char **extension) {
    *extension = ".stf";
    // Template sets are the same slots shifted by kStattoolTemplateSet: that value plus 2 gives
    // slot 2 with ".ssf". Any set outside both ranges gives -1 with ".stf".
    if (set >= kStattoolTemplateSet && set < kStattoolTemplateSet + kStattoolTrackSlots) {
        *extension = ".ssf";
        return set - kStattoolTemplateSet;
    }
    return set >= 0 && set < kStattoolTrackSlots ? set : -1;
}

// Returns the set really used: an invalid one falls back to set 0. Set 2 gives the records folder
// followed by "last.stf".
int32_t Stattool_RecordFileName(int32_t set, char *out) {
    const char *extension = nullptr;
    int32_t slot = Stattool_SetSlot(set, &extension);
    if (slot < 0)
        slot = set = 0;
    std::snprintf(out, kStattoolNameSize, "%s%s%s", InstallText_Line(kInstallRecordsFolder), kRecordTags[slot],
                  extension);
    return set;
}

// Slot 2 gives "lrtinfo" here but "lastrec" in Stattool_RecPictureName, because the two use
// different tag tables.
void Stattool_InfoPictureName(int32_t slot, char *out) {
    std::snprintf(out, kStattoolNameSize, "%sinfo", kInfoTags[validSlot(slot)]);
}

void Stattool_RecPictureName(int32_t slot, char *out) {
    std::snprintf(out, kStattoolNameSize, "%srec", kRecordTags[validSlot(slot)]);
}

int32_t Stattool_TrackSlot(int32_t trackNumber) {
    return trackNumber >= 0 && trackNumber <= 8 ? kSlotOfTrackNumber[trackNumber] : 0;
}

int32_t Stattool_TrackPictureOffset(int32_t slot) { return kPictureOffsets[validSlot(slot)]; }

// Does not fall back to slot 0 as the other lookups do: a bad slot yields no bit, so it cannot
// stand for the first track.
int32_t Stattool_TrackBit(int32_t slot) { return slot >= 0 && slot < kStattoolTrackSlots ? kTrackBits[slot] : 0; }

// Only 2 and 4 laps have groups of their own; 8 and every other count share group 2.
int32_t Stattool_LapKind(int32_t laps) {
    switch (laps) {
    case 2: return 0;
    case 4: return 1;
    default: return 2;
    }
}

int32_t Stattool_RacerCount() {
    return std::clamp(GameSetup_gData.playerCount + GameSetup_gData.opponentCount, 1, kStattoolResultCars);
}

int32_t Stattool_LapTableTop() {
    switch (GameSetup_gData.laps) {
    case 4: return 76;
    case 8: return 0;
    default: return 100;
    }
}

// -1 when the car has no driver record; the name functions turn that into an empty string.
int32_t Stattool_CarId(const carObj &car) { return car.driverRecord ? car.driverRecord->car : -1; }

bool Stattool_IsHuman(const carObj &car) { return (car.kindFlags & kCarPlayer) != 0; }

// The race keeps a car's race time where its lap start was once it is done.
int32_t Stattool_RaceTime(const carObj &car) { return car.lapStart; }

int32_t Stattool_Status(const carObj &car) { return car.finishState; }

int32_t Stattool_Position(const carObj &car) { return car.racePosition; }

int32_t Stattool_AnyHumanFinished(const carObj *cars) {
    const int32_t n = Stattool_RacerCount();
    for (int32_t i = 0; i < n; ++i)
        if (Stattool_IsHuman(cars[i]) && Stattool_Status(cars[i]) == kStateFinished)
            return 1;
    return 0;
}

const char *Stattool_CarName(int32_t carId) {
    if (carId < 0)
        return "";
    if (carId < kCarNameTexts)
        return Text_Get(kTextCarNames + carId);
    // The special name is used only in a linked knockout; in other races this car gets the general
    // other-car text.
    if (carId == kStattoolSpecialCar && linkedRace() && GameSetup_gData.raceKind == kRaceKindKnockout)
        return Stattool_gSpecialCarName;
    return Text_Get(kTextOtherCar);
}

const char *Stattool_RecordCarName(int32_t carId) {
    if (carId < 0)
        return "";
    // Tested before the text range, because both ids would otherwise be looked up as ordinary
    // cars. Unlike Stattool_CarName, this does not depend on the kind of race.
    if (carId == kSpecialRecordCar || carId == kStattoolSpecialCar)
        return Stattool_gSpecialCarName;
    return Text_Get(carId <= kCarNameTexts ? kTextCarNames + carId : kTextOtherCar);
}

const char *Stattool_DriverName(const carObj &car) {
    // A missing driver record and a number outside the name table both end at the no-driver text.
    const int32_t driver = car.driverRecord ? car.driverRecord->driverNumber : -1;
    if (driver >= 0 && driver < kStattoolDriverCount)
        return Stattool_gDriverNames[driver];
    return Text_Get(kTextNoDriver);
}

// --- sort and texts ----------------------------------------------------------------------------

int32_t Stattool_SortKey(int64_t key) { return int32_t(std::clamp<int64_t>(key, INT32_MIN, INT32_MAX)); }

void Stattool_CreateIndex(int32_t n, const int16_t *keys, int32_t *index) {
    createIndex("Stattool_CreateIndex", n, keys, index);
}

void Stattool_nCreateIndex(int32_t n, const int32_t *keys, int32_t *index) {
    createIndex("Stattool_nCreateIndex", n, keys, index);
}

void Stattool_FormatTime(int32_t ticks, char *out) {
    // Hundredths = ticks x 1.5625, cut toward zero.
    const int64_t hundredths = int64_t{ticks} * 25 / 16;
    // 64 ticks make one second. 5000 ticks give 7812 hundredths, that is 1 minute and 1812 left
    // over, shown as "1:18.12" with the first language's separators.
    const int64_t minutes = hundredths / 6000, rest = hundredths % 6000;
    // The language indexes the separator table, so an invalid setting uses the first entry.
    const int32_t language = Language_IsValid(Front_gSettings.language) ? Front_gSettings.language : 0;
    const char *separator = kTimeSeparators[language];
    std::snprintf(out, kStattoolTimeSize, "%01lld%c%02lld%c%02lld", static_cast<long long>(minutes), separator[0],
                  static_cast<long long>(rest / 100), separator[1], static_cast<long long>(rest % 100));
}

void Stattool_FormatSpeed(int32_t speed, char *out) {
    // Units 1 means km/h, anything else mph. A speed of 3276800, which is 50 metres per second,
    // shows as "180.00" or "111.85".
    const float shown = float(speed) * (Front_gSettings.units == 1 ? kPerKmh : kPerMph);
    std::snprintf(out, kStattoolTimeSize, "%5.2f", double(shown));
}

// Writes the shortest lap's time and returns its zero-based lap number. Of equal laps the earliest
// is returned, because the sort keeps their order.
int32_t Stattool_BestLap(const carObj *cars, int32_t car, char *out) {
    int32_t order[kCarLapRecords];
    Stattool_nCreateIndex(raceLaps(), cars[car].lapTimes, order);
    Stattool_FormatTime(cars[car].lapTimes[order[0]], out);
    return order[0];
}

int32_t Stattool_TopSpeed(const carObj *cars, int32_t car, char *out) {
    const int32_t laps = raceLaps();
    int32_t order[kCarLapRecords];
    Stattool_nCreateIndex(laps, cars[car].lapTopSpeeds, order);
    // The order is ascending, so the top speed is at the end, and of equal speeds the latest lap
    // is taken.
    const int32_t lap = order[laps - 1];
    Stattool_FormatSpeed(cars[car].lapTopSpeeds[lap], out);
    return lap;
}

// --- results copy ---------------------------------------------------------------------------------

int32_t Stattool_CopyResults(carObj *cars, int32_t n) {
    n = std::clamp(n, 0, kStattoolResultCars);
    // Without race data every car is filled with an empty record, so the caller never sees stale
    // entries.
    const carObj *source = passStats();
    for (int32_t i = 0; i < n; ++i)
        cars[i] = source ? source[i] : carObj{};
    const GameSetupData &setup = GameSetup_gData;
    // Other game modes get the plain copy; all adjustments below are for mode 0.
    if (setup.gameMode != 0)
        return 1;
    const int32_t humans = std::clamp(setup.playerCount, 0, n);
    bool anyHumanOut = false, anyHumanFinished = false;
    for (int32_t i = 0; i < n; ++i) {
        if (!Stattool_IsHuman(cars[i]))
            continue;
        anyHumanOut |= cars[i].finishState == kStateStopped;
        anyHumanFinished |= cars[i].finishState == kStateFinished;
    }
    // In a linked race the computer cars are stopped when car 0 stopped or no human finished; on
    // one machine, a single stopped human is enough. The loop below starts at the player count, so
    // it relies on the humans coming first in the array.
    const bool othersOut =
        linkedRace() ? (n > 0 && cars[0].finishState == kStateStopped) || !anyHumanFinished : anyHumanOut;
    if (othersOut)
        for (int32_t i = humans; i < n; ++i)
            cars[i].finishState = kStateStopped;
    const int32_t laps = setup.laps;
    // A car that has completed the race has counted one lap past the end: with 4 laps, index 4
    // becomes 3, the last valid lap.
    for (int32_t i = 0; i < n; ++i)
        if (cars[i].lapIndex >= laps)
            cars[i].lapIndex = laps - 1;
    if (setup.raceKind != kRaceKindKnockout || !linkedRace())
        return 1;
    // A linked knockout: the special car goes last, cars that did not finish
    // after every finisher in the order they got, then places 1..n.
    int32_t keys[kStattoolResultCars] = {}, order[kStattoolResultCars] = {};
    for (int32_t i = 0; i < n; ++i) {
        carObj &car = cars[i];
        const bool special = Stattool_CarId(car) == kStattoolSpecialCar;
        if (special && car.finishState != kStateStopped)
            car.finishState = kStatusSpecialLast;
        const int64_t time = Stattool_RaceTime(car);
        // A finisher with time 9000 keeps key 9000, while the special car with that time gets
        // 109000. Car 2 with time -500 gets 500 + 100000 + 7320 = 107820. The 3660 per car
        // separates cars with equal values by index, and the 64-bit sum is clamped so that it
        // cannot wrap to the front.
        if (special && time > 0)
            keys[i] = Stattool_SortKey(time + 100000);
        else if (time <= 0)
            keys[i] = Stattool_SortKey(-time + 100000 + 3660 * i);
        else
            keys[i] = int32_t(time);
        // The key replaces the race time in this copy, so Stattool_RaceTime returns the raised
        // value for these cars from here on. The race's own data is untouched.
        car.lapStart = keys[i];
    }
    Stattool_nCreateIndex(n, keys, order);
    for (int32_t k = 0; k < n; ++k)
        cars[order[k]].racePosition = k + 1;
    return 1;
}

// Writes into the race's own cars, not a copy. index must have 8 entries; those outside the car
// range are skipped, so -1 can mark an unused one.
void Stattool_SetPositions(const int32_t *index) {
    carObj *cars = passStats();
    if (!cars)
        return;
    for (int32_t k = 0; k < 8; ++k)
        if (index[k] >= 0 && index[k] < kStattoolResultCars)
            cars[index[k]].racePosition = k;
}

int32_t Trvx_ReadRaceResults(FrontRacerResult *out, int32_t max) {
    const carObj *cars = passStats();
    if (!cars)
        return 0;
    // Never writes more than max entries; the return value says how many are valid, 0 when there
    // is no race data.
    const int32_t n = std::min(Stattool_RacerCount(), max);
    for (int32_t i = 0; i < n; ++i)
        out[i] = FrontRacerResult{Stattool_CarId(cars[i]), Stattool_RaceTime(cars[i]), Stattool_Position(cars[i])};
    return n;
}

void Trvx_WriteRacePlaces(const FrontRacerResult *racers, int32_t count) {
    carObj *cars = passStats();
    if (!cars)
        return;
    // Entry i belongs to car i, the order Trvx_ReadRaceResults delivers, so the caller must set
    // the places without sorting the array.
    for (int32_t i = 0; i < std::min(count, kStattoolResultCars); ++i)
        cars[i].racePosition = racers[i].place;
}
