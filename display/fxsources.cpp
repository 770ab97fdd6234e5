// The effects' view of cars and cameras, and their random numbers.
#include "fxsources.h"

#include "camera.h"
#include "core/core.h"
#include "race/race.h"
#include "raceview.h"

namespace {

RandState fxRandom;

FxCarFields fieldsOf(const carObj *car) {
    if (!car)
        return {-1, 0, 0};
    return {car->trackPos.slice, car->wrongWayCount, car->frontCamera};
}

FxCarFields playerCar(int32_t player) {
    const CarList &cars = Cars_gPlayerCars;
    return fieldsOf(player >= 0 && player < cars.count ? cars.cars[player] : nullptr);
}

FxCarFields targetCar(int32_t player) { return fieldsOf(Camera_GetTargetCar(player)); }

// The slice of the eye of the view being drawn; while no camera follows a
// car, the selected track-world view's.
int32_t viewSlice() {
    const CameraView &camera = Camera_gViews[RaceView_gView.player & 1];
    if (camera.targetCar)
        return camera.trackPos.slice;
    const BWorldView *view = BWorld_View(BWorld_SelectedView());
    return view ? view->trackPos.slice : -1;
}

}  // namespace

FxSources Fx_DefaultSources() { return {playerCar, targetCar, viewSlice}; }

FxSources Fx_gSources = Fx_DefaultSources();

void Fx_SeedRandom() { randseedstate(fxRandom, static_cast<uint32_t>(GameSetup_gData.randomSeed)); }

uint32_t Fx_Random() { return randnextstate(fxRandom); }
