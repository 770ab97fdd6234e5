// The effects' view of cars and cameras, and their random numbers.
#include "fxsources.h"

#include "core/core.h"
#include "race/race.h"

namespace {

RandState fxRandom;

FxCarFields noCar(int32_t) { return {-1, 0, 0}; }

int32_t selectedViewSlice() {
    const BWorldView *view = BWorld_View(BWorld_SelectedView());
    return view ? view->trackPos.slice : -1;
}

}  // namespace

FxSources Fx_DefaultSources() { return {noCar, noCar, selectedViewSlice}; }

FxSources Fx_gSources = Fx_DefaultSources();

void Fx_SeedRandom() { randseedstate(fxRandom, static_cast<uint32_t>(GameSetup_gData.randomSeed)); }

uint32_t Fx_Random() { return randnextstate(fxRandom); }
