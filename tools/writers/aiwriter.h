// The computer drivers' files: "trafcfg.dat" (a member of the car archive),
// the personalities "prsonal.dat" and, per track, the speed files (the
// target speed at each slice) and line files (the lane the opponents prefer)
// of both physics models. The speeds are worked out from the curvature of
// each slice, the grip the computer cars have and how hard they brake.
#pragma once

#include <string>

#include "tools/writers/trackbuild.h"

namespace writers {

Bytes trafficConfigFile();
Bytes personalityFile();
// One byte a slice, by physics model (0 or 1), braking before the corners
// in the race's direction (reversed: towards lower slices).
Bytes aiSpeedFile(const TrackFiles &track, int model, bool reversed = false);
Bytes aiLineFile(const TrackFiles &track);
// The file names of a track's speed and line files by physics model and
// direction.
std::string aiSpeedFileName(int track, int model, bool lineFile, bool reversed = false);

// Writes the personalities and the demo tracks' speed and line files into
// root's "gamedata/drivers"; false when a file cannot be written.
bool writeDemoDriverFiles(const std::string &root);

}  // namespace writers
