// The headless race runner's command line and its control script.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "race/race.h"

namespace racerunner {

struct Options {
    std::string data;  // empty: the runner's own demo data set
    int32_t track = 0;  // track number
    int32_t laps = 2;
    int32_t opponents = 0;
    int32_t traffic = 0;
    int32_t reverse = 0;
    int32_t players = 1;
    int32_t physics = 1;
    int32_t seed = 1;
    std::string driver = "none";  // none, ai, script or line
    std::string script;
    std::string scriptOut;  // the frames given, kept as a control script
    int32_t car = -1;  // the first player's car row (-1: the settings')
    int32_t car2 = -1;  // the second player's
    double lineGrip = 0;  // the line driver's cornering (m/s^2; 0: by the model)
    double lineBraking = 0;  // its braking (m/s^2; 0: by the model)
    int32_t hashEvery = 0;
    int32_t traceEvery = 0;  // a line of each player car's state every N ticks
    int32_t ticks = 0;  // quit the race at this tick; 0: wait for its end
    int32_t maxTicks = 64 * 60 * 15;
    std::string replayOut;
    std::string replayIn;
    int32_t detail = 0;  // draw-distance level: the track world's views
    int32_t viewSize = 0;  // the race display's view size
    int32_t draw = 1;  // 0: no frames drawn (the simulation alone, for timing it)
};

// Parses the arguments; false with a message when they are not usable.
bool parseOptions(int argc, char **argv, Options &options, std::string &error);
std::string usage();

// Frames given per input tick: line n holds the frames of local players 1
// (and 2) at the n-th input tick of the race, four numbers each: steer
// (-127..127), throttle, brake (0..255) and flag bits (0..255). Blank lines
// and lines starting with '#' are skipped; past the end the controls are
// released.
struct Script {
    std::vector<std::vector<InputFrame>> frames;
    InputFrame at(size_t tick, int32_t player) const;
};
bool loadScript(const std::string &path, Script &script, std::string &error);

}  // namespace racerunner
