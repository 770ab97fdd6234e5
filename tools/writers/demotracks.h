// The demo data set's tracks, each described by its centre line and the
// road along it (tools/writers/trackbuild.h).
#pragma once

#include <string>
#include <vector>

#include "tools/writers/trackbuild.h"

namespace writers {

// Track 0, "Lakeside Park": a 3 km circuit with a long main straight,
// a hairpin, esses, a crest, a tunnel through a dip, a chicane and a banked
// sweeper.
const TrackDescription &lakesideParkTrack();

// Track 2, "Outback Run" (the second track slot): a 3.2 km country circuit
// run anticlockwise, with a climb to a ridge hairpin, esses over a dry
// river, a narrow back road through a rail underpass and a long sweeper.
const TrackDescription &outbackRunTrack();

// Every demo track.
std::vector<const TrackDescription *> demoTracks();

// Writes the demo tracks into root's "gamedata/tracks" and makes the
// temporary-track folder "gamedata/tmptrk". False when a file cannot be
// written; throws when a description does not make a track.
bool writeDemoTracks(const std::string &root);

}  // namespace writers
