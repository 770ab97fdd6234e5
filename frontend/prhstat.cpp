// The race-history files.
#include "prhstat.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/core.h"
#include "dialog.h"
#include "front.h"
#include "installtext.h"
#include "race/race.h"
#include "statchk.h"
#include "stattool.h"

namespace {

// Reads, creates and updates the race-history files, one for each track slot and direction. A file
// is handled whole: Prhstat_Decode turns its bytes into a PrhHistory and Prhstat_Encode turns them
// back for writing. Prhstat_LoadCar and Prhstat_AddRace both go through openHistory, which reads
// the file or first has Prhstat_CreateFile make it from a template. No history is kept between
// calls, so each call works from what is on disk.
constexpr const char *kStems[kStattoolTrackSlots] = {"prh01", "prh02", "prh03", "prh04",
                                                     "prh05", "prh06", "prh07", "prh08"};
// Car, laps, counter, best lap, race time and top speed, in that order; reserved6 has no column
// and stays zero.
constexpr int32_t kTemplateFields = 6;
// A template holds 450 short lines; anything longer is not read past this.
constexpr int32_t kTemplateLimit = 1 << 16;

int32_t validSlot(int32_t slot) { return slot >= 0 && slot < kStattoolTrackSlots ? slot : 0; }

// The next decimal integer of the text from *at (after white space); false
// at the end or at anything else, as a formatted read stops there.
bool nextInteger(const char *text, int32_t size, int32_t *at, int64_t *value) {
    // Works on a copy of the position, so a failed read leaves both *at and *value as they were.
    int32_t i = *at;
    while (i < size && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    // One sign is allowed and a digit must follow it directly; "-" alone or "- 5" ends the
    // reading.
    bool negative = false;
    if (i < size && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    if (i >= size || text[i] < '0' || text[i] > '9')
        return false;
    // The cap of 2^40 is applied at each digit, so a very long number is consumed whole without
    // overflowing the 64-bit sum.
    int64_t v = 0;
    for (; i < size && text[i] >= '0' && text[i] <= '9'; ++i)
        v = std::min<int64_t>(v * 10 + (text[i] - '0'), int64_t{1} << 40);
    *value = negative ? -v : v;
    *at = i;
    return true;
}

// The whole file when it is exactly a history file; false otherwise.
bool readHistory(const char *name, PrhHistory *history) {
    // The size is the only test of the format: a file of another length counts as no history, and
    // openHistory then replaces it with a new one.
    if (filesize(name) != kPrhFileBytes)
        return false;
    std::vector<uint8_t> bytes(kPrhFileBytes);
    const bool read = loadfileto(name, bytes.data(), kPrhFileBytes) != nullptr;
    if (read)
        Prhstat_Decode(bytes.data(), history);
    return read;
}

// Shows the "not saved" message itself on failure, so callers only pass the result on.
bool writeHistory(const char *name, const PrhHistory &history) {
    std::vector<uint8_t> bytes(kPrhFileBytes);
    Prhstat_Encode(history, bytes.data());
    const int32_t written = Stattool_ReplaceFile(name, bytes.data(), kPrhFileBytes);
    if (!written)
        Dialog_MessageBox(kTextNotSaved);
    return written != 0;
}

// The slot's history in a direction: read, or created from its template
// when missing or not a history file.
bool openHistory(int32_t slot, int32_t reverse, PrhHistory *history) {
    if (!InstallText_gLine[kInstallHistoryFolder])  // no history folder: no file is made
        return false;
    char name[kStattoolNameSize];
    Prhstat_FileName(slot, name, reverse);
    if (readHistory(name, history))
        return true;
    // The new file is read back rather than taken from memory, so success means that the file on
    // disk can be read.
    return Prhstat_CreateFile(slot, reverse) && readHistory(name, history);
}

}  // namespace

void Prhstat_FileName(int32_t set, char *out, int32_t reverse) {
    const char *extension = nullptr;
    // A negative slot from Stattool_SetSlot becomes slot 0. For slot 2 the name is the folder,
    // "prh03" and the extension, with "b" before the stem in reverse; out must hold
    // kStattoolNameSize bytes.
    const int32_t slot = std::max(Stattool_SetSlot(set, &extension), 0);
    std::snprintf(out, kStattoolNameSize, reverse == 1 ? "%sb%s%s" : "%s%s%s", InstallText_Line(kInstallHistoryFolder),
                  kStems[slot], extension);
}

void Prhstat_Decode(const uint8_t *bytes, PrhHistory *history) {
    // Reads 450 entries; the trailing one at offset 9000 is left alone. Each field is loaded as
    // little-endian from its own offset, so the file does not depend on the machine's byte order.
    for (int32_t i = 0; i < kPrhEntries; ++i) {
        const uint8_t *at = bytes + i * kPrhEntryBytes;
        PrhEntry &e = history->entries[i];
        e.car = loadles16(at);
        e.laps = loadles16(at + 2);
        e.counter = loadles16(at + 4);
        e.reserved6 = loadles16(at + 6);
        e.bestLap = loadles32(at + 8);
        e.raceTime = loadles32(at + 12);
        e.topSpeed = loadles32(at + 16);
    }
}

void Prhstat_Encode(const PrhHistory &history, uint8_t *bytes) {
    // Clears the trailing entry too, bytes 9000 to 9019, which the loop below does not write.
    std::memset(bytes, 0, kPrhFileBytes);
    for (int32_t i = 0; i < kPrhEntries; ++i) {
        uint8_t *at = bytes + i * kPrhEntryBytes;
        const PrhEntry &e = history.entries[i];
        storele16(at, uint16_t(e.car));
        storele16(at + 2, uint16_t(e.laps));
        storele16(at + 4, uint16_t(e.counter));
        storele16(at + 6, uint16_t(e.reserved6));
        storele32(at + 8, uint32_t(e.bestLap));
        storele32(at + 12, uint32_t(e.raceTime));
        storele32(at + 16, uint32_t(e.topSpeed));
    }
}

void Prhstat_ReadTemplate(const char *text, int32_t size, PrhHistory *history) {
    *history = PrhHistory{};
    int32_t at = 0;
    for (PrhEntry &e : history->entries) {
        // All six numbers are collected before any is stored, so an entry cut off in the middle
        // stays zero and the entries before it are kept.
        int64_t v[kTemplateFields];
        for (int64_t &field : v)
            if (!nextInteger(text, size, &at, &field))
                return;
        e.car = int16_t(v[0]);
        e.laps = int16_t(v[1]);
        e.counter = int16_t(v[2]);
        e.bestLap = Stattool_SortKey(v[3]);
        e.raceTime = Stattool_SortKey(v[4]);
        e.topSpeed = Stattool_SortKey(v[5]);
    }
}

// A missing, empty or unreadable template is no failure: an all-zero history is written instead.
// Only the writing decides the result.
int32_t Prhstat_CreateFile(int32_t slot, int32_t reverse) {
    slot = validSlot(slot);
    PrhHistory history{};
    char name[kStattoolNameSize];
    // Templates have set numbers of their own, offset from the slot, and Prhstat_FileName accepts
    // both. The name buffer is reused below for the history file.
    Prhstat_FileName(kStattoolTemplateSet + slot, name, reverse);
    const int32_t size = std::min(filesize(name), kTemplateLimit);
    if (size > 0) {
        // A template longer than the limit is read only up to it.
        std::vector<char> text(static_cast<size_t>(size));
        WinFileHandle handle = 0;
        int32_t read = 0;
        if (openfile(name, &handle, nullptr, nullptr)) {
            // A failed read counts as no text, and after a short one only the bytes that arrived
            // are parsed.
            read = std::max(readfile(handle, text.data(), size), 0);
            closefile(handle);
        }
        Prhstat_ReadTemplate(text.data(), read, &history);
    }
    Prhstat_FileName(slot, name, reverse);
    return writeHistory(name, history) ? 1 : 0;
}

int32_t Prhstat_LoadCar(PrhEntry *out, int32_t slot, int32_t carId, int32_t laps, int32_t reverse) {
    // Emptied before anything can fail, so out holds ten valid entries on each return.
    std::fill(out, out + kPrhAges, PrhEntry{});
    PrhHistory history;
    if (!openHistory(validSlot(slot), reverse, &history))
        return 0;
    // The file was read, so this counts as success, with ten empty entries for a car that the file
    // does not cover.
    if (carId < 0 || carId >= kPrhCars)
        return 1;
    // The ten ages of a car and lap kind lie together: car 4 with lap kind 2 starts at 30 * 4 + 10
    // * 2 = 140, and entries 140 to 149 are copied.
    const PrhEntry *first = &history.entries[Prhstat_EntryIndex(carId, Stattool_LapKind(laps), 0)];
    std::copy(first, first + kPrhAges, out);
    return 1;
}

int32_t Prhstat_AddRace(const carObj *cars) {
    const GameSetupData &setup = GameSetup_gData;
    // The player's car is the first one unless the mode is split screen or above, where
    // localPlayer names it. The index is checked before it is used on cars.
    const int32_t index = setup.commMode >= kCommSplitScreen ? setup.localPlayer : 0;
    if (index < 0 || index >= Stattool_RacerCount())
        return 0;
    const carObj &car = cars[index];
    const int32_t id = Stattool_CarId(car);
    // The race counts only if records are kept, the car finished and is eligible, simLevel is 0
    // and records are allowed. The test against kPrhCars also keeps the entry index below within
    // the history.
    if (Front_gSettings.keepRecords != 1 || Stattool_Status(car) != kStateFinished || !Stattool_CarEligible(id) ||
        id >= kPrhCars || setup.simLevel != 0 || !Stattool_RecordsAllowed(false))
        return 0;
    const int32_t slot = Stattool_TrackSlot(setup.track), reverse = setup.reversed == 1 ? 1 : 0;
    PrhHistory history;
    // A missing history is created first and this race goes into it.
    if (!openHistory(slot, reverse, &history))
        return 0;
    PrhEntry *ages = &history.entries[Prhstat_EntryIndex(id, Stattool_LapKind(setup.laps), 0)];
    // Moves ages 0 to 8 up by one and drops age 9. The ranges overlap, so the copy must run from
    // the back; from the front, entry 0 would be repeated over all ten.
    std::copy_backward(ages, ages + kPrhAges - 1, ages + kPrhAges);
    char text[kStattoolTimeSize];
    // Both calls return a lap's index, which picks the value from the car's own arrays below; the
    // text they format is not used.
    const int32_t bestLap = Stattool_BestLap(cars, index, text);
    const int32_t fastestLap = Stattool_TopSpeed(cars, index, text);
    ages[0] = PrhEntry{int16_t(id),           int16_t(setup.laps),    int16_t(car.crashCount),     0,
                       car.lapTimes[bestLap], Stattool_RaceTime(car), car.lapTopSpeeds[fastestLap]};
    // Written back to the file it was read from: the race's own track and
    // direction.
    char name[kStattoolNameSize];
    Prhstat_FileName(slot, name, reverse);
    return writeHistory(name, history) ? 1 : 0;
}
