// Laps, standings and the race finish.
#include "standings.h"

#include <algorithm>
#include <cstdlib>

#include "bworld.h"
#include "cars.h"
#include "gamesetup.h"
#include "net/net.h"
#include "sim.h"

// Ranks the racers every tick, keeps their lap records and decides when the race ends.
// Standings_Reset empties Standings_gTable, then Standings_CarLapTask runs for one car at a time:
// it updates that car's lap and distance and inserts it at its sorted place. Standings_Update must
// come after all those insertions, because it reads positions and the leading player from the
// finished table. Standings_FinishTest counts the players who are done and hands over to
// Standings_FinalResults, which gives unfinished cars a time and an end state.
StandingsEntry Standings_gTable[kStandingsEntries];
int32_t Standings_gCount;

// Indexed by car type, 0 to 14, in 16.16 fixed point: the first entry is about 103.3. Types
// outside the table have no cap.
const Fix16 Standings_gTopSpeedCaps[kCappedCarTypes] = {
    6769869, 5917901, 5360845, 6448742, 5275648, 5262541, 6173491, 5714739,
    5124915, 5655757, 5301862, 6212813, 4830003, 6153830, 8054374,
};

namespace {

constexpr Fix16 kOne = kFixOne;
constexpr Fix16 kTenth = 6554;  // 0.1: linked games cap each opponent a little below the one before

// The top-speed caps only change what the results show, so their draws
// come from a generator of their own: the race generator's sequence stays
// the computer drivers' and the traffic's alone, and every machine and
// every replay still draws the same numbers.
RandState Standings_gCapRandom;

int32_t capDraw() { return static_cast<int32_t>(randnextstate(Standings_gCapRandom) >> 17); }  // 0..32767

bool reversedRace() { return GameSetup_gData.reversed != 0; }

// A car without a driver record gets -1, so it counts as neither capped nor special.
int32_t carType(const carObj *car) { return car->driverRecord ? car->driverRecord->car : -1; }

// The stored top speed of a lap: the speed, or for an opponent of a capped
// type the speed kept below its type's cap.
Fix16 recordedTopSpeed(const carObj *car, Fix16 speed) {
    const int32_t type = carType(car);
    if (!(car->kindFlags & kCarOpponent) || type < 0 || type >= kCappedCarTypes)
        return speed;
    // A linked game uses no random draw here: object 3 of type 0 is held to 6769869 - 3 * 6554 =
    // 6750207.
    const Fix16 top = Standings_gTopSpeedCaps[type];
    if (GameSetup_gData.commMode >= kCommSerial)
        return std::min(top - kTenth * car->objectNumber, speed);
    // One draw lowers the cap by at most 3 * 32767 = 98301, about 1.5. A speed above that cap is
    // replaced using a second, independent draw, so a call takes one or two draws. The sequence
    // therefore depends on the order in which cars get here.
    const Fix16 cap = top - 3 * capDraw();
    return cap < speed ? top - 3 * capDraw() : speed;
}

void recordTopSpeed(carObj *car) {
    const int32_t lap = car->lapIndex;
    const Fix16 speed = car->localVelocity.z;
    // The raw speed is compared with the stored value, which may be capped. A capped opponent can
    // therefore pass this test again on later ticks and draw anew.
    if (lap < 0 || lap >= kCarLapRecords || speed <= car->lapTopSpeeds[lap])
        return;
    car->lapTopSpeeds[lap] = recordedTopSpeed(car, speed);
}

// Called when the lap counter no longer equals lapIndex. The time is stored only if the lap has a
// record slot, but the next lap starts either way.
void finishLap(carObj *car) {
    const int32_t lap = car->lapIndex;
    if (lap >= 0 && lap < kCarLapRecords)
        car->lapTimes[lap] = Sim_gTick - car->lapStart;
    car->lapStart = Sim_gTick;
    car->lapIndex = car->laps;
    if (car->lapIndex != GameSetup_gData.laps || Standings_IsSpecial(car))
        return;
    car->progressTick = Sim_gTick;
    car->finishState = kStateFinished;
    // From here on lapStart holds a duration instead of a start tick.
    car->lapStart -= kStartTick;  // the race time from the start signal
    // Puts every finisher a full lap beyond the race length, ahead of cars still driving: with 3
    // laps of 100 slices it is 400. Finishers thus tie on distance, and progressTick, frozen at
    // the finish, ranks them by arrival.
    car->trackDistance = (car->lapIndex + 1) * BWorld_gSliceCount;
}

void followSlice(carObj *car) {
    const int32_t slice = car->trackPos.slice, count = BWorld_gSliceCount;
    car->lastSlice = slice;
    if (car->finishState == kStateFinished)
        return;
    // Driven in reverse, slice numbers fall as the car advances, so they are mirrored: slice 20 of
    // 100 counts as 80.
    const int32_t s = reversedRace() ? count - slice : slice;
    car->progressTick = Sim_gTick;
    // Each completed lap adds a track length and each backward crossing takes one off. With 100
    // slices, slice 20 and lapIndex 2 the distance is 220, or 120 after one backward crossing.
    car->trackDistance = s - count * (car->backCrossings - car->lapIndex);
}

// Sorted by distance, equal distances by the earlier tick; a car that
// comes in front of a full table pushes the last entry out.
void placeInTable(const carObj *car) {
    const int32_t n = std::clamp(Standings_gCount, 0, kStandingsEntries);
    for (int32_t i = 0; i < n; ++i) {
        const StandingsEntry &e = Standings_gTable[i];
        if (e.distance > car->trackDistance ||
            (e.distance == car->trackDistance && e.progressTick <= car->progressTick))
            continue;
        // Shifts the entries from i on down by one. With distances 50, 30 and an empty place, a
        // car at 40 moves the 30 to the last place and takes the middle one.
        std::copy_backward(Standings_gTable + i, Standings_gTable + n - 1, Standings_gTable + n);
        Standings_gTable[i] = {car->objectNumber, car->trackDistance, car->progressTick, car->kindFlags & kCarPlayer};
        return;
    }
}

carObj *entryCar(const StandingsEntry &e) {
    return e.car >= 0 && e.car < Cars_gObjects.count ? Cars_gObjects.cars[e.car] : nullptr;
}

// The table is sorted, so the first player entry found is the player furthest ahead.
const StandingsEntry *leadingPlayer() {
    for (const StandingsEntry &e : Standings_gTable) {
        const carObj *car = entryCar(e);
        if (e.playerFlag && car && !Standings_IsSpecial(car))
            return &e;
    }
    return nullptr;
}

// Expects rising thresholds. If they were 10, 20, 30 and 40, a player 25 slices behind would get
// factor 1, one 40 or more behind factor 3, and one less than 10 behind no change.
Fix16 catchUpFor(int32_t behind) {
    const SimTune &tune = Cars_Tune();
    if (behind < tune.catchUpThreshold[0])
        return kOne;
    for (int32_t k = 1; k < 4; ++k)
        if (behind < tune.catchUpThreshold[k])
            return tune.catchUpFactor[k - 1];
    return tune.catchUpFactor[3];
}

bool playerDone(const carObj *car) {
    // progressTick no longer moves after the finish, so a player who finished at tick 5000 counts
    // as done from tick 5321.
    if (car->finishState == kStateFinished && car->progressTick + kFinishRunOnTicks < Sim_gTick)
        return true;
    const int32_t node = car->playerNumber;
    // In a network game a nonzero node state also counts as done, so the race does not wait for
    // that player.
    return GameSetup_gData.commMode == kCommNetwork && node >= 0 && node < 8 && Packet_gNodeState[node] != 0;
}

// How long the whole race would have taken the car at the pace it kept. A
// car that never got anywhere after the start signal (no distance, or its
// last progress on the grid) has no pace: time 0, never a negative time.
int32_t extrapolatedTime(const carObj *car) {
    if (car->trackDistance <= 0 || car->progressTick <= kStartTick)
        return 0;
    // 64 bits keep the product from overflowing before the division. With 4 laps of 100 slices, a
    // car that covered 100 slices in 3000 ticks gets 400 * 3000 / 100 = 12000.
    const int64_t full = int64_t{BWorld_gSliceCount} * GameSetup_gData.laps;
    return static_cast<int32_t>(full * (int64_t{car->progressTick} - kStartTick) / car->trackDistance);
}

}  // namespace

bool Standings_IsSpecial(const carObj *car) { return carType(car) == kSpecialCarType; }

void Standings_RaceStart() { randseedstate(Standings_gCapRandom, static_cast<uint32_t>(GameSetup_gData.randomSeed)); }

void Standings_Reset() {
    std::fill(std::begin(Standings_gTable), std::end(Standings_gTable),
              StandingsEntry{kStandingsEmptyCar, kStandingsEmptyDistance, 0, 0});
    Standings_gCount = std::min(Cars_gRacers.count, kStandingsEntries);
}

void Standings_CarLapTask(carObj *car, ScheduleEntry *) {
    recordTopSpeed(car);
    // The lap must be closed before the distance is worked out: followSlice uses the new lapIndex
    // and leaves a finished car's distance alone.
    if (car->laps != car->lapIndex && car->finishState != kStateFinished)
        finishLap(car);
    if (car->trackPos.slice != car->lastSlice)
        followSlice(car);
    if (!Standings_IsSpecial(car))
        placeInTable(car);
}

void Standings_Update() {
    for (int32_t i = 0; i < Cars_gRacers.count; ++i)
        Cars_gRacers.cars[i]->racePosition = Standings_PositionOf(Cars_gRacers.cars[i]);
    const StandingsEntry *leader = leadingPlayer();
    // Without catch-up or a leading player the cars keep the factors they had.
    if (GameSetup_gData.catchUp == 0 || !leader)
        return;
    for (int32_t i = 0; i < Cars_gPlayerCars.count; ++i) {
        carObj *car = Cars_gPlayerCars.cars[i];
        car->catchUp = Standings_IsSpecial(car) ? kOne : catchUpFor(leader->distance - car->trackDistance);
    }
}

void Standings_FinishTest() {
    if (Sim_gQuit)
        return;
    int32_t specials = 0, done = 0;
    for (int32_t i = 0; i < Cars_gPlayerCars.count; ++i) {
        const carObj *car = Cars_gPlayerCars.cars[i];
        if (Standings_IsSpecial(car))
            ++specials;
        else if (playerDone(car))
            ++done;
    }
    const int32_t needed = Cars_gPlayerCars.count - specials;
    // With only special cars among the players, 0 == 0 would end the race at once, hence the test
    // for needed. Setting Sim_gQuit keeps later calls from producing the results again.
    if (needed > 0 && done == needed) {
        Sim_gQuit = 1;
        Standings_FinalResults(kResultsFinished);
    }
}

// The modes share their numbers with the finish states (1 stopped, 2 finished), which is why mode
// can be stored as a state. Times go into lapStart, where finished cars already keep theirs.
void Standings_FinalResults(int32_t mode) {
    const GameSetupData &setup = GameSetup_gData;
    const int64_t full = int64_t{BWorld_gSliceCount} * setup.laps;
    bool allDone = true;
    auto isLocal = [&](const carObj *car) { return car->playerNumber == setup.localPlayer; };
    for (int32_t i = 0; i < Cars_gPlayerCars.count; ++i) {
        carObj *car = Cars_gPlayerCars.cars[i];
        if (Standings_IsSpecial(car)) {
            if (car->trackDistance < full) {
                car->lapStart = extrapolatedTime(car);
                car->finishState = mode;
            }
        } else if (car->finishState != kStateFinished) {
            car->lapStart = extrapolatedTime(car);
            // With raceKind 1 another machine's player gets an estimated time here but keeps its
            // state.
            if (setup.raceKind != 1 || isLocal(car))
                car->finishState = kStateStopped;
            allDone = false;
        }
        if (mode == kResultsAbandoned) {
            // Unless raceKind is 1, abandoning marks even players who had finished as stopped.
            if (setup.raceKind != 1)
                car->finishState = kStateStopped;
            else if (isLocal(car) && car->finishState != kStateFinished)
                car->finishState = kStateStopped;
        }
    }
    for (int32_t i = 0; i < Cars_gOpponents.count; ++i) {
        carObj *car = Cars_gOpponents.cars[i];
        if (car->kindFlags & kCarPlayer)
            continue;  // a player's car the computer drives, done above
        if (car->finishState != kStateFinished) {
            car->lapStart = extrapolatedTime(car);
            // Needs the player loop to have run first, since allDone is settled there.
            car->finishState = allDone ? kStateFinished : mode;
        }
        if (mode == kResultsAbandoned)
            car->finishState = kStateStopped;
    }
}

carObj *Standings_CarAheadOf(int32_t pos) {
    if (pos < 2 || pos - 2 >= kStandingsEntries)
        return nullptr;
    // Position 2 looks at index 0, the leader. A car absent from the table has position 0 and gets
    // null above.
    return entryCar(Standings_gTable[pos - 2]);
}

// Can be lower than Standings_gCount, which includes special cars that never take a place.
int32_t Standings_CountEntries() {
    int32_t n = 0;
    for (int32_t i = 0; i < std::clamp(Standings_gCount, 0, kStandingsEntries); ++i)
        n += Standings_gTable[i].car != kStandingsEmptyCar ? 1 : 0;
    return n;
}

int32_t Standings_PositionOf(const carObj *car) {
    int32_t pos = 0;
    for (int32_t i = 0; i < kStandingsEntries; ++i)
        if (Standings_gTable[i].car == car->objectNumber)
            pos = i + 1;
    return pos;
}

// The state of the cap generator is not added; its draws show only through lapTopSpeeds.
void Standings_HashState(SimHash *hash) {
    for (const StandingsEntry &e : Standings_gTable)
        for (int32_t w : {e.car, e.distance, e.progressTick, e.playerFlag})
            SimHash_Add32(hash, w);
    for (int32_t i = 0; i < Cars_gRacers.count; ++i) {
        const carObj *car = Cars_gRacers.cars[i];
        for (int32_t w : {car->trackDistance, car->progressTick, car->lastSlice, car->lapIndex, car->lapStart,
                          car->racePosition, car->finishState, car->catchUp})
            SimHash_Add32(hash, w);
        for (int32_t k = 0; k < kCarLapRecords; ++k) {
            SimHash_Add32(hash, car->lapTimes[k]);
            SimHash_Add32(hash, car->lapTopSpeeds[k]);
        }
    }
}
