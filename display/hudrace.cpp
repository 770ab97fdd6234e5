// The HUD's accessors of the race. The car objects and the standings are
// not there yet: until they are, no view watches a car and no racer is on
// the map; the entries below are where they are read once they exist.
#include "hudrace.h"

#include <algorithm>

#include "race/race.h"

namespace {

int32_t noCar(int32_t) { return kHudNoCar; }
int32_t noFields(int32_t, HudCarFields *) { return 0; }
int32_t none() { return 0; }
int32_t noneOf(int32_t) { return 0; }
int32_t replayMode() { return GameSetup_gData.gameMode; }
void noControls(HudReplayControls *controls) { *controls = {}; }

// The race loop counts the countdown sounds played (0..4); the lights show
// the one played last, the first colour until the second sound.
int32_t lastCountdownSound() { return std::clamp(int32_t{Sim_gCountdownStep} - 1, 0, 3); }

}  // namespace

constexpr HudRaceSource kHudRaceGame = {
    .watchedCar = noCar,
    .carFields = noFields,
    .racerCount = none,
    .racer = noCar,
    .rankedCount = none,
    .carAheadOf = noCar,
    .lookBackHeld = noneOf,
    .replayState = replayMode,
    .replayControls = noControls,
    .countdownStep = lastCountdownSound,
};

constinit HudRaceSource Hud_gRace = kHudRaceGame;
