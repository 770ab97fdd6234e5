// Car models ("<tag>.geo" members of the car archive): a 140-byte header,
// then 32 part headers of 52 bytes, each followed by its vertices (6 bytes,
// x, y, z in 1/256 relative to the part's origin, an odd count padded by
// one) and its polygons (12 bytes: flags, frame, texture number, four
// vertex bytes, the texture's name in the car's art). The fields the game
// fills at load are written 0.
//
// Our models: body parts 0 (lower body), 1 (cabin), 2 (underside), 10
// (head lights), 11 (the two brake lights, two frames "b0rk", "b1rk"); a
// rear wing as the hinged part 9 on the cars that move one; the wheels'
// outer and inner discs in parts 12..19 (four frames "w0hl".."w3hl"); a
// simpler body in parts 20..23 and a box in part 24 for the far levels of
// detail. Every polygon is a double-sided quad; seen from outside its
// vertices run top-right, top-left, bottom-left, bottom-right. The model's
// frame is x right, y up, z forward, its centre half-way up the body, so
// that the half-extents of its vertices give the car's box with the wheels'
// bottoms at minus the half-height.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/writers/trackformat.h"

namespace writers {

struct CarShape {
    double width = 1.84, height = 1.22, length = 4.4;
    double wheelbase = 2.6;
    double wheelRadius = 0.33;
    double cabinShare = 0.45;  // of the length, the cabin's roof
    bool wing = false;  // a rear wing on the hinged part
};

inline constexpr int kGeoHeaderBytes = 140;
inline constexpr int kGeoPartBytes = 52;
inline constexpr int kGeoParts = 32;

Bytes carGeoFile(const CarShape &shape);

// The shape of the car of a row of the tag table (rows 0..39).
CarShape demoCarShape(int row);

}  // namespace writers
