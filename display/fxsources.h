// What the sky, the fog and the weather read of the cars and the cameras,
// through one record, and the random numbers of the display's effects.
//
// The effects are purely visual: they draw from a generator of their own,
// seeded from the race's seed, so that what is drawn never moves the race's
// shared random sequence.
#pragma once

#include <cstdint>

// A car's fields the effects read.
struct FxCarFields {
    int32_t slice;  // the slice of its track position; -1 when not located
    int32_t wrongWay;  // the wrong-way counter
    int32_t inCar;  // the in-car flag of the player driving it
};

struct FxSources {
    FxCarFields (*playerCar)(int32_t player);  // the player's car
    FxCarFields (*targetCar)(int32_t player);  // the car the player's camera follows
    int32_t (*viewSlice)();  // the slice of the current view's camera
};
// The race's player cars and the cameras (a car not in the race is not
// located); main thread only.
extern FxSources Fx_gSources;
FxSources Fx_DefaultSources();

// Seeds the effects' generator from the set-up's seed (every race start).
void Fx_SeedRandom();
uint32_t Fx_Random();
