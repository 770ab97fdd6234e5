// The track art of the demo tracks: one shared 256-colour palette ("!pal",
// the last member) and procedural 8-bit textures of road, lines, kerbs,
// grass, gravel, barriers, tunnel walls, trees, boards and stands, with the
// eight horizon silhouette strips first (the sky takes index 255, the
// transparent colour).
#pragma once

#include <cstdint>
#include <vector>

#include "tools/writers/shapewriter.h"

namespace writers {

// Shapes of the art file, in file order: the index is the art record.
enum TrackArt : uint16_t {
    kArtHorizon0 = 0,  // .. kArtHorizon0 + 7
    kArtAsphalt = 8,
    kArtLaneDash,  // dashed line on the left edge
    kArtLaneEdge,  // solid edge line on the left edge
    kArtLaneDashEdge,  // dashed on the left, solid edge line on the right
    kArtShoulder,
    kArtKerb,
    kArtGrass,
    kArtGravel,
    kArtArmco,
    kArtTyres,
    kArtWall,
    kArtRoof,
    kArtLights0,  // tunnel lights, two frames
    kArtLights1,
    kArtStartLine,
    kArtTree,
    kArtBoard150,
    kArtBoard100,
    kArtBoard50,
    kArtGantry,
    kArtStand,
    kArtPalette,  // "!pal"
    kArtCount
};

// The horizon strips show this panorama seed's hills; mirrored art is
// flipped left to right for races shown mirrored.
std::vector<ShapeEntrySpec> trackArt(uint32_t seed, bool mirrored);

// The palette's colours (0xAARRGGBB); index 255 is the transparent key.
std::vector<uint32_t> trackPalette();

}  // namespace writers
