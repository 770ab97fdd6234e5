// The post-race bookkeeping checks.
#include "statchk.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "audio/audio.h"
#include "dialog.h"
#include "front.h"
#include "race/race.h"
#include "stattool.h"
#include "texttable.h"

namespace {

// An empty top-ten entry sorts as this many ticks per entry number, so
// empty entries stay last.
constexpr int32_t kEmptyEntryTicks = 144000;
// Unfinished human cars sort after every finisher.
constexpr int64_t kUnfinishedTicks = 115200;
// This separates unfinished cars whose race time is negative. Such a car 2 with time -100 gives
// 100 + 3660 * 2 + 115200 = 122620 for its sort value.
constexpr int64_t kPerIndexTicks = 3660;
constexpr int32_t kNameLength = 8;

const GameSetupData &setup() { return GameSetup_gData; }

int32_t linkMode() { return Front_gSettings.gameMode; }

// Modes 2, 3 and 4 count as linked here. Mode 1 shares one machine between two players, and every
// other value takes the single-player paths.
bool linkedMode() { return linkMode() >= 2 && linkMode() <= 4; }

// Two players on one machine with both racing.
bool twoHumansSplit() { return linkMode() == 1 && setup().playerCount >= 2; }

bool finished(const carObj &car) { return Stattool_Status(car) == kStateFinished; }

// position list: entry (position - 1) = car index, -1 where no car has it.
void positionList(const carObj *cars, int32_t n, int32_t *list) {
    // Places that no car claims stay -1, so callers must test an entry before using it as a car
    // index. If two cars report the same place, the later index overwrites the earlier one.
    std::fill(list, list + n, -1);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t position = Stattool_Position(cars[i]);
        if (position >= 1 && position <= n)
            list[position - 1] = i;
    }
}

// The still-in slot that is the count-th one from slot first on; -1 when
// there are not that many.
int32_t stillInSlot(const int16_t *flags, int32_t first, int32_t count) {
    // A count of zero or less has no answer, and the -1 makes Statchk_Knockout leave the flags
    // untouched.
    if (count < 1)
        return -1;
    int32_t seen = 0;
    for (int32_t slot = std::max(first, 0); slot < kKnockoutRacers; ++slot)
        if (flags[slot] == 1 && ++seen == count)
            return slot;
    return -1;
}

// Turns a car index of this race into its knockout slot. Slots are fixed for the whole knockout
// while the cars of a later race close up over the racers already out, so a computer car's slot is
// found by counting the flags still set.
int32_t loserSlot(const carObj *cars, int32_t loser) {
    const int16_t *flags = Stattool_gKnockout;
    const bool human = Stattool_IsHuman(cars[loser]);
    switch (linkMode()) {
    case 1:
        // With flags {0,1,1,0,1}, car 2 asks for the second still-in slot from slot 2 on. Slot 2
        // is the first and slot 4 the second, so the answer is 4.
        if (setup().commMode == kCommSingle)  // player 1 is out: car 0 is player 2
            return loser == 0 ? 1 : stillInSlot(flags, 2, loser);
        return stillInSlot(flags, 0, loser + 1);
    case 2:
    case 3:
    case 4: {
        const int32_t humans = setup().playerCount;
        // Linked humans keep their car index as slot, and computer cars are counted from behind
        // them. With 2 humans, car 3 is the second still-in slot from slot 2 on.
        return human ? loser : stillInSlot(flags, humans, loser - humans + 1);
    }
    default: return human ? loser : stillInSlot(flags, 1, loser);
    }
}

// Chooses the cue by who is listening: two players on one machine hear the one for player 1 or 2,
// and a linked machine stays silent for cars other than its own player's.
void playSpeech(int32_t car, const char *first, const char *second, const char *alone) {
    if (twoHumansSplit())
        Feaudio_PlayStream(car == 0 ? first : second);
    else if (!linkedMode() || car == setup().localPlayer)
        Feaudio_PlayStream(alone);
}

// A failed write only brings up a message; the caller is not told and carries on with its records
// in memory.
void saveRecords(int32_t slot, const StatTrackRecords &records) {
    if (!Stattool_SaveRecords(slot, records))
        Dialog_MessageBox(kTextNotSaved);
}

int32_t raceSlot() { return Stattool_TrackSlot(setup().track); }

// A record of 0 means an empty entry, which a positive time beats. An equal time counts as
// beating, so a tie replaces the holder, while a time of 0 or less does not qualify.
bool beatsRecord(int32_t time, int32_t record) { return time > 0 && (record == 0 || time <= record); }

// A name into a field of size bytes, terminated within it.
void copyName(char *to, const char *from, size_t size) {
    // The field is cleared before the copy, so the source must not lie inside it. At most size - 1
    // characters are taken, which keeps the last byte zero: a field of 9 holds 8 characters.
    std::memset(to, 0, size);
    const void *end = std::memchr(from, 0, size - 1);
    std::memcpy(to, from, end ? size_t(static_cast<const char *>(end) - from) : size - 1);
}

}  // namespace

// Clears the flag of the race's loser, found from the back of the finishing order. It changes the
// running knockout each time it is called, so the caller has to run it once per race.
void Statchk_Knockout(const carObj *cars) {
    int16_t *flags = Stattool_gKnockout;
    if (!flags)
        return;
    const int32_t n = Stattool_RacerCount();
    int32_t list[kStattoolResultCars];
    positionList(cars, n, list);
    int32_t loser = -1;
    // Walks from last place upwards past empty places and the special car. If nothing is left,
    // loser stays -1 and no slot is cleared.
    for (int32_t k = n - 1; k >= 0 && loser < 0; --k)
        if (list[k] >= 0 && Stattool_CarId(cars[list[k]]) != kStattoolSpecialCar)
            loser = list[k];
    const int32_t slot = loser >= 0 ? loserSlot(cars, loser) : -1;
    if (slot >= 0 && slot < kKnockoutRacers)
        flags[slot] = 0;
    if (linkedMode()) {
        bool anyLeft = false;
        const int32_t humans = std::clamp(setup().playerCount, 0, std::min(n, kKnockoutRacers));
        // In a linked game a human's car index is also the slot, so a player who stopped is taken
        // out directly, whatever place the car had.
        for (int32_t i = 0; i < humans; ++i)
            if (Stattool_IsHuman(cars[i]) && Stattool_Status(cars[i]) == kStateStopped) {
                flags[i] = 0;
                anyLeft = true;
            }
        // A player who stopped already pays for this round, so the human loser who did not stop
        // gets the flag back. If car 2 stopped and car 1 came last, slot 1 is cleared above and
        // set again here, and slot 2 stays out.
        const carObj *l = loser >= 0 ? &cars[loser] : nullptr;
        if (anyLeft && l && slot >= 0 && slot < kKnockoutRacers && Stattool_IsHuman(*l) &&
            Stattool_Status(*l) != kStateStopped && Stattool_CarId(*l) != kStattoolSpecialCar)
            flags[slot] = 1;
        return;
    }
    for (int32_t i = 0; i < n; ++i)
        if (Stattool_Status(cars[i]) == kStateStopped) {
            std::fill(flags, flags + std::min(n, kKnockoutRacers), int16_t(0));
            return;
        }
}

// Ranks the cars by time rather than by their recorded place, adds the points and marks the track.
// Points are added to the running totals, so a second call for the same race would count them
// twice.
void Statchk_TournamentPoints(const carObj *cars) {
    StatTournament *t = Stattool_gCurTournament;
    if (!t)
        return;
    const int32_t n = std::min(Stattool_RacerCount(), 8);
    int32_t keys[8] = {}, order[8] = {};
    bool unfinished[8] = {};
    for (int32_t i = 0; i < n; ++i) {
        const int64_t time = Stattool_RaceTime(cars[i]);
        // Only humans can be unfinished here. A computer car is ranked by its race time whatever
        // its state, and so still earns points.
        unfinished[i] = Stattool_IsHuman(cars[i]) && !finished(cars[i]);
        if (!unfinished[i])
            keys[i] = int32_t(time);
        else
            keys[i] =
                Stattool_SortKey(time >= 0 ? time + kUnfinishedTicks : -time + kPerIndexTicks * i + kUnfinishedTicks);
    }
    // The first sort serves only to find the largest key, which the unfinished cars are then moved
    // past.
    Stattool_nCreateIndex(n, keys, order);
    const int64_t largest = keys[order[n - 1]];
    // The fixed offset alone is not enough in a long race. With finishers at 10000 and 130000, an
    // unfinished human at 500 has 115700 and would rank second; adding the largest key, 130000,
    // gives 245700 and puts that car last.
    for (int32_t i = 0; i < n; ++i)
        if (unfinished[i])
            keys[i] = Stattool_SortKey(keys[i] + largest);
    Stattool_nCreateIndex(n, keys, order);
    // Unfinished humans are skipped without points. As they sort behind the others, leaving them
    // out does not shift the points of those who finished.
    for (int32_t k = 0; k < n; ++k)
        if (!unfinished[order[k]])
            t->points[order[k]] = int16_t(t->points[order[k]] + kStatchkPoints[k]);
    // The track is a bit in a set, and the count is taken from the set, so racing a track again
    // does not raise tracksDone.
    t->trackBits = uint8_t(t->trackBits | Stattool_TrackBit(raceSlot()));
    t->tracksDone = int16_t(std::popcount(uint32_t(t->trackBits)));
}

int32_t Statchk_TopTen(const carObj *cars, int32_t n, int32_t *places) {
    if (!Stattool_RecordsAllowed(true) || !Stattool_AnyHumanFinished(cars))
        return 0;
    n = std::clamp(n, 0, kStattoolResultCars);
    int32_t list[kStattoolResultCars];
    positionList(cars, n, list);
    const int32_t slot = raceSlot();
    StatTrackRecords records;
    Stattool_LoadRecords(slot, &records);
    // This points into records, so writing the group back below is what changes the data that
    // saveRecords stores.
    RecordEntry *group = &records.entries[Stattool_GroupBase(Stattool_LapKind(setup().laps))];
    bool changed = false;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t c = list[k];
        if (c < 0)
            continue;
        const carObj &car = cars[c];
        if (!Stattool_CarEligible(Stattool_CarId(car)) || !Stattool_IsHuman(car) || !finished(car) ||
            (linkedMode() && c != setup().localPlayer))
            continue;
        const int32_t time = Stattool_RaceTime(car);
        // The last entry of the group is the one to beat; a car that cannot displace it has no
        // place in the list.
        if (!beatsRecord(time, group[kRecordGroupSize - 1].time))
            continue;
        // The new time takes the last entry, and the sort below then moves it to its place. Its
        // name stays empty until the prompt has been answered.
        group[kRecordGroupSize - 1] = RecordEntry{{}, int16_t(Stattool_CarId(car)), time, Stattool_ModeFlag()};
        int32_t keys[kRecordGroupSize], order[kRecordGroupSize];
        // Empty entries have time 0 and would sort first, so they get large keys that rise with
        // the index: entry 3 gets 4 * 144000 = 576000.
        for (int32_t j = 0; j < kRecordGroupSize; ++j)
            keys[j] = group[j].time != 0 ? group[j].time : (j + 1) * kEmptyEntryTicks;
        Stattool_nCreateIndex(kRecordGroupSize, keys, order);
        RecordEntry sorted[kRecordGroupSize];
        int32_t place = 0;
        for (int32_t j = 0; j < kRecordGroupSize; ++j) {
            sorted[j] = group[order[j]];
            // The new time sat at the last index before the sort, so the position where that index
            // turns up is its place, counted from 0.
            if (order[j] == kRecordGroupSize - 1)
                place = j;
        }
        if (places)
            places[c] = place + 1;
        if (place == 0)
            playSpeech(c, "c04", "c05", "c03");
        else
            playSpeech(c, "c07", "c08", "c06");
        char name[sizeof(RecordEntry::name)] = {};
        Statchk_AskName(name, c);
        copyName(sorted[place].name, name, sizeof sorted[place].name);
        // The sorted list goes back before the next car is looked at, so a second human is
        // measured against a list that already holds the first one's time.
        std::copy(sorted, sorted + kRecordGroupSize, group);
        changed = true;
        if (linkMode() == 1) {
            Feaudio_gStopRequest = 1;
            Feaudio_Service();
        }
    }
    if (changed)
        saveRecords(slot, records);
    return changed ? 1 : 0;
}

// Picks one candidate car and compares its best lap with entry 0 of the track's records. The
// outputs car and lap are written only when the result is 1.
int32_t Statchk_CheckBestLap(const carObj *cars, int32_t n, int32_t *car, int32_t *lap) {
    if (!Stattool_RecordsAllowed(true) || !Stattool_AnyHumanFinished(cars) || n < 1)
        return 0;
    char text[kStattoolTimeSize];
    int32_t candidate = -1;
    if (linkedMode()) {
        const int32_t local = setup().localPlayer;
        if (local >= 0 && local < n && finished(cars[local]) && Stattool_IsHuman(cars[local]) &&
            Stattool_CarEligible(Stattool_CarId(cars[local])))
            candidate = local;
    } else if (twoHumansSplit() && n >= 2) {
        const bool first = finished(cars[0]), second = finished(cars[1]);
        if (first && second) {
            const int32_t a = cars[0].lapTimes[Stattool_BestLap(cars, 0, text)];
            const int32_t b = cars[1].lapTimes[Stattool_BestLap(cars, 1, text)];
            // On equal best laps the second car is chosen: 3000 against 3000 fails a < b and gives
            // 1.
            candidate = a < b ? 0 : 1;
        } else if (first || second) {
            candidate = first ? 0 : 1;
        }
    } else if (finished(cars[0])) {
        candidate = 0;
    }
    if (candidate < 0)
        return 0;
    const int32_t best = Stattool_BestLap(cars, candidate, text);
    StatTrackRecords records;
    Stattool_LoadRecords(raceSlot(), &records);
    if (!beatsRecord(cars[candidate].lapTimes[best], records.entries[0].time))
        return 0;
    *car = candidate;
    *lap = best;
    return 1;
}

// Overwrites entry 0 without comparing times again, so it relies on Statchk_CheckBestLap having
// named this car and lap. It rejects an ineligible car and a lap outside the stored lap times.
int32_t Statchk_SaveBestLap(const carObj *cars, int32_t car, int32_t lap, int32_t /*player*/) {
    const carObj &c = cars[car];
    const int32_t id = Stattool_CarId(c);
    if (!Stattool_CarEligible(id) || !Stattool_RecordsAllowed(false) || lap < 0 || lap >= kCarLapRecords)
        return 0;
    const int32_t slot = raceSlot();
    StatTrackRecords records;
    Stattool_LoadRecords(slot, &records);
    RecordEntry &best = records.entries[0];
    best = RecordEntry{{}, int16_t(id), c.lapTimes[lap], Stattool_ModeFlag()};
    playSpeech(car, "c10", "c11", "c09");
    const RecordEntry *group = &records.entries[Stattool_GroupBase(Stattool_LapKind(setup().laps))];
    // A top-ten entry with exactly this car's race time is taken as its own, which means
    // Statchk_TopTen has just asked for the name and the prompt can be skipped.
    const bool inTopTen = std::any_of(group, group + kRecordGroupSize,
                                      [&c](const RecordEntry &e) { return e.time == Stattool_RaceTime(c); });
    char name[sizeof best.name] = {};
    if (inTopTen && car >= 0 && car < 8)
        copyName(name, Front_gSettings.racerNames[car], sizeof name);
    else
        Statchk_AskName(name, car);
    copyName(best.name, name, sizeof best.name);
    saveRecords(slot, records);
    return 1;
}

// Fills the buffer with the name to offer, lets the player edit it, and stores the result as the
// racer's name and the remembered player name. The buffer must hold 9 bytes.
int32_t Statchk_AskName(char *buffer, int32_t car) {
    FeSettings &s = Front_gSettings;
    char *raceName = car >= 0 && car < 8 ? s.racerNames[car] : nullptr;
    char *remembered = nullptr;  // p1Name or p2Name
    int32_t player = 1;
    switch (linkMode()) {
    case 1:
        player = car + 1;
        // Once player 1 is out of the knockout, car 0 is driven by player 2, and the title has to
        // say so.
        if (car == 0 && setup().commMode == kCommSingle && Stattool_gKnockout && Stattool_gKnockout[0] == 0)
            player = 2;
        remembered = car == 0 ? s.p1Name : car == 1 ? s.p2Name : nullptr;
        copyName(buffer, raceName ? raceName : "", kNameLength + 1);
        break;
    case 2:
    case 3:
    case 4:
        // Another machine's player is not asked here; the buffer is left as it came.
        if (car != setup().localPlayer)
            return 0;
        player = car + 1;
        remembered = car == 0 ? s.p1Name : car == 1 ? s.p2Name : nullptr;
        copyName(buffer, raceName ? raceName : "", kNameLength + 1);
        break;
    default:
        remembered = s.p1Name;
        copyName(buffer, s.p1Name, kNameLength + 1);
        break;
    }
    char title[kStattoolLineSize];
    std::snprintf(title, sizeof title, "%s %d:  %s", Text_Get(kTextNamePlayer), player, Text_Get(kTextNameRecord));
    const int32_t confirmed = Dialog_EnterName(buffer, title, kNameLength);
    // The edited name is copied back whether or not the prompt was confirmed; only the return
    // value tells the two apart.
    buffer[kNameLength] = 0;
    if (raceName)
        copyName(raceName, buffer, sizeof s.racerNames[0]);
    if (remembered)
        copyName(remembered, buffer, sizeof s.p1Name);
    return confirmed;
}
