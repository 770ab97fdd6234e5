// The demo data's race sound banks, synthesised: engines in layers (a low
// and a high loop that the game cross-fades by engine speed, bent by the
// throttle), the opponents' engines with their horns, the general effects
// (road roar, impacts, scrapes, the wrong-way warning, sirens), track
// ambience and rain.
#pragma once

#include <string>

#include "tools/writers/soundbank.h"

namespace writers {

// The engine sound stems the game's car tables name.
inline constexpr const char *kDemoEngineStems[] = {"eng1",   "eng2",   "eng3",   "engtrk",
                                                   "engbus", "engpol", "engvan", "engtfc"};

// An engine bank: patch 0 the high layer, 1 the low layer, 2 a siren.
Bank demoEngineBank(double baseHz);
// An opponent's bank: patch 0 the engine (bent by its level), 1 the horn.
Bank demoOpponentBank(double baseHz);
Bank demoGeneralBank();
// A track's ambience: loops 0 and 4, one-shots 1..3, 5 and 6.
Bank demoAmbienceBank(int track);
// Rain: drops 0..3, the rain on the car 4 (a loop).
Bank demoRainBank();

bool writeDemoRaceSounds(const std::string &root);

}  // namespace writers
