// Procedural textures of the race display: the race art's track set (the
// object-face textures "lin0".."lin7", the car shadow "shad", the skid marks
// "skd0".."skd3" and the shine textures "chr0" and "chr1", members of
// "fxtext.fsh") and the demo cars' art: 8-bit shapes over one palette whose
// key-green entries the game recolours in each car's paint colour.
#pragma once

#include <string>
#include <vector>

#include "tools/writers/shapewriter.h"

namespace writers {

// The track set's members, for the race art file, then the particle
// textures: "sm", "di" and "sp" (spray; "ms" muddy spray) in 8 frames
// "sm00".."sm07", "gr", "ga" and "sn" in 3, and "mooo".
std::vector<ShapeEntrySpec> raceTextureEntries();

// The members of "sky.fsh": the cloud layer "CLD<n>" of each track number
// given, and for each weather mode 1..4 its falling drop "DRP<mode>" and
// its drop on the screen "SPL<mode>".
std::vector<ShapeEntrySpec> skyTextureEntries(const std::vector<int> &tracks);

// The car art's palette (0xAARRGGBB): 0..31 greys, 32..63 glass, 64..95
// lamp reds, 96..127 lamp whites, 128..191 the key green the paint replaces
// (128..175 plain shades, 176..191 greyish highlights), 192..254 dark
// interior and rubber, 255 the transparent key.
std::vector<uint32_t> carArtPalette();
inline constexpr int kCarPaintFirst = 128;
inline constexpr int kCarPaintLast = 191;

// One car's art, the palette "!pal" last: body panels "bdy0".."bdy3",
// windows "wnd0" (windscreen), "wnd1" (side), "wnd2" (rear), the wheel in
// four frames "w0hl".."w3hl" (3 the spinning blur), the brake lights off and
// on "b0rk", "b1rk", head lights "hlit", grille "grll", the cockpit "cock"
// and the underside "undr". The style (stripes, vents) follows the index.
std::vector<ShapeEntrySpec> carArtEntries(int style);

// The tags of the car rows whose art is "<tag>a.qfs" (rows 0..16).
extern const std::vector<std::string> kDemoCarTags;

// Writes "<folder>/<tag>a.qfs" for every demo car of rows 0..16 and
// "<folder>/<tag>.qfs" for the traffic cars of rows 17..39; false when a
// file cannot be written.
bool writeDemoCarArt(const std::string &folder);

}  // namespace writers
