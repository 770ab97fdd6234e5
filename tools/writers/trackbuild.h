// The track builder: a circuit described as a table of centre-line
// segments (straights and bends with the road they carry), hills and
// stands, turned into the track files: the slice ring 4.0 apart, chunks of
// twelve slices with road, kerbs, run-off, barriers and tunnels at three
// levels of detail, road polygons with their surfaces for the locator,
// trees, braking boards and a start gantry, cones that fall over, scenery
// sounds, visible lists and draw depths; the movable objects' placements
// and the keyframe paths of the cameras and of falling cones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/writers/trackformat.h"

namespace writers {

enum class Runoff : uint8_t { Grass, Gravel };
enum class Barrier : uint8_t { Armco, Tyres };

// A stretch of the centre line: straight (turn 0) or a bend turning by
// turn degrees (positive to the right) over its length, and its road.
struct TrackSegment {
    const char *name = "";
    double length = 0;  // metres along the centre line
    double turn = 0;  // degrees, positive to the right
    bool adjustable = false;  // a straight whose length closes the circuit (two are needed)
    int lanesLeft = 2, lanesRight = 2;  // 1..3 a side
    double laneWidth = 3.5;
    double bank = 0;  // degrees, positive: the right side lower
    bool kerbs = false;  // red and white kerbs; else a plain shoulder
    Runoff runoffLeft = Runoff::Grass, runoffRight = Runoff::Grass;
    double runoffLeftWidth = 8, runoffRightWidth = 8;
    Barrier barrierLeft = Barrier::Armco, barrierRight = Barrier::Armco;
    bool covered = false;  // a tunnel: walls and roof close to the road
    bool boards = false;  // braking boards before this bend, on its outside
};

// A raised-cosine bump of the road (negative height: a dip), starting
// offset metres into a segment.
struct TrackHill {
    int segment;
    double offset, length, height;
};

// A grandstand beside the road, starting offset metres into a segment.
struct TrackStand {
    int segment;
    double offset, length;
    bool left;
};

// A row of cones beside the road that cars knock over, starting offset
// metres into a segment.
struct TrackCones {
    int segment;
    double offset, spacing;
    int count;
    bool left;
};

// A movable object (its model a row of the car tag table) standing beside
// the road offset metres into a segment.
struct TrackProp {
    int segment;
    double offset;
    bool left;
    int vehicle;
};

// A sound of the scenery offset metres into a segment: looped (a crowd) or
// played now and then (birds).
struct TrackSound {
    int segment;
    double offset;
    int sound;
    bool once;
};

struct TrackDescription {
    int number = 0;  // the file names' track number
    const char *name = "";
    uint32_t seed = 1;  // of the trees and the horizon
    double startLine = 0;  // slice 0 lies this far into the first segment
    std::vector<TrackSegment> segments;
    std::vector<TrackHill> hills;
    std::vector<TrackStand> stands;
    std::vector<TrackCones> cones;
    std::vector<TrackProp> props;
    std::vector<TrackSound> sounds;
    double treeSpacing = 20;
};

struct TrackFiles {
    Bytes col, trk, dis, art, mirroredArt;
    Bytes placement;  // "SmNN.dat"
    std::vector<Bytes> paths;  // keyframe paths 0, 1, ...
    int slices = 0, chunks = 0;
    double lapLength = 0;
    std::vector<double> adjustedLengths;  // of the adjustable straights, in order
    std::vector<double> sliceCurvature;  // of the centre line at each slice, 1/m, positive to the right
};

constexpr int kTrackSlicesPerChunk = 12;

// Throws std::invalid_argument when the description does not close into a
// circuit (the turns must add up to one full turn) or does not fit the
// files' limits.
TrackFiles buildTrack(const TrackDescription &track);

// Writes "Tr%02d.col", ".trk", ".dis", "0.qfs" and "0m.qfs", the keyframe
// paths "Tr%02d00a.can", "Tr%02d01.can", ... and the placement file
// "Sm%02d.dat" into folder.
bool writeTrack(const std::string &folder, const TrackFiles &files, int number);

}  // namespace writers
