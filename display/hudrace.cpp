// The HUD's accessors of the race: the car objects, the replay's viewer
// panel and the race loop's countdown. Cars are named by their object
// number (their index in the race's objects).
//
// Not there yet, and read here once they are: the cameras (a view watches
// the player car of its view, as a camera starts out) and the standings
// (the cars' race positions stay 0 until they fill them, so no car is
// ranked). Look-back is the camera button the race loop samples for each
// player.
#include "hudrace.h"

#include <algorithm>
#include <cstring>

#include "camera.h"
#include "race/race.h"
#include "unbuilt.h"

namespace {

const carObj *object(int32_t car) {
    const CarList &objects = Cars_gObjects;
    return car >= 0 && car < objects.count ? objects.cars[car] : nullptr;
}

int32_t numberOf(const carObj *car) { return car ? car->objectNumber : kHudNoCar; }

int32_t playerCar(int32_t view) {
    const CarList &players = Cars_gPlayerCars;
    const int32_t player = GameSetup_gData.commMode == kCommSplitScreen ? view : GameSetup_gData.localPlayer;
    return player >= 0 && player < players.count ? numberOf(players.cars[player]) : kHudNoCar;
}

// The car the view's camera watches; the view's player car before the
// cameras are set up.
int32_t watchedCar(int32_t view) {
    const carObj *car = Camera_GetWatchedCar(view);
    return car ? numberOf(car) : playerCar(view);
}

int32_t fieldsOf(int32_t number, HudCarFields *fields) {
    const carObj *car = object(number);
    if (!car)
        return 0;
    HudCarFields f{};
    f.x = car->position.x;
    f.z = car->position.z;
    f.slice = car->trackPos.slice;
    f.wrongWay = car->wrongWayCount;
    f.lapsDone = car->laps;
    f.lapStartTick = car->lapStart;
    f.lastLapTime = car->laps > 0 ? car->lapTimes[std::min(car->laps, kCarLapRecords) - 1] : 0;
    f.finished = car->finishState == 2;
    f.position = car->racePosition;
    Cars_GetDashValues(car, &f.speed, &f.rpm, &f.gear, &f.dashExtra[0], &f.dashExtra[1], &f.dashExtra[2]);
    Cars_GetRpmRange(car, &f.rpmScale, &f.rpmLimit);
    f.kindFlags = car->kindFlags;
    if (const GameSetupPlayer *record = car->driverRecord) {
        f.colour = record->colour;
        std::memcpy(f.name, record->displayName, sizeof record->displayName);
        f.name[sizeof record->displayName - 1] = 0;
    } else {
        f.colour = car->textures.colour;
    }
    *fields = f;
    return 1;
}

int32_t racerCount() { return Cars_gRacers.count; }
int32_t racerAt(int32_t index) {
    return index >= 0 && index < Cars_gRacers.count ? numberOf(Cars_gRacers.cars[index]) : kHudNoCar;
}

int32_t rankedCount() { return Standings_CountEntries(); }

int32_t carAheadOf(int32_t position) {
    const carObj *car = Standings_CarAheadOf(position);
    return car ? numberOf(car) : kHudNoCar;
}

int32_t lookBackHeld(int32_t view) { return Camera_gButtonHeld[view & 1] != 0; }
int32_t replayState() { return Replay_gState; }

// The viewer panel's rows are the controls: hold, speed, leave, camera.
void viewerControls(HudReplayControls *controls) {
    const ReplayViewer &v = Replay_gViewer;
    *controls = {v.row, v.inputDelay > 0, v.hold, v.speed, v.manualIndex, Replay_gWork.endTick};
}

// The race loop counts the countdown sounds played (0..4); the lights show
// the one played last, the first colour until the second sound.
int32_t lastCountdownSound() { return std::clamp(int32_t{Sim_gCountdownStep} - 1, 0, 3); }

}  // namespace

constexpr HudRaceSource kHudRaceGame = {
    .watchedCar = watchedCar,
    .carFields = fieldsOf,
    .racerCount = racerCount,
    .racer = racerAt,
    .rankedCount = rankedCount,
    .carAheadOf = carAheadOf,
    .lookBackHeld = lookBackHeld,
    .replayState = replayState,
    .replayControls = viewerControls,
    .countdownStep = lastCountdownSound,
};

constinit HudRaceSource Hud_gRace = kHudRaceGame;
