// Writer of car models (".geo"): 32 parts, each a header with its origin,
// vertices in 1/256 units relative to it and polygons naming textures of the
// car's art; and the demo cars built from body designs (a sports coupé, a
// roadster, a saloon, a hatch, a van, a truck with a cargo box or a bed) plus
// the heavy traffic bus, every one with its cabin, bonnet, boot, four wheels,
// lights and its far models; police cars, taxis, ambulances and fire engines
// carry what stands on their roofs.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/writers/packwriter.h"

namespace writers {

struct GeoVertex {
    int16_t x, y, z;
};

struct GeoPoly {
    uint8_t flags;  // bit 0 triangle, bit 1 quad, bit 2 reversed, bit 4 two-sided, bits 5-7 frames
    uint8_t v[4];
    char name[4];
};

struct GeoPart {
    int32_t origin[3] = {0, 0, 0};  // 16.16
    std::vector<GeoVertex> vertices;
    std::vector<GeoPoly> polys;
};

struct GeoModel {
    std::array<GeoPart, 32> parts;
};

// The ".geo" bytes of a model: header, then each part's header, vertices
// (an odd count padded by one) and polygons.
std::vector<uint8_t> writeGeo(const GeoModel &model);

enum class CarBody { Coupe, Roadster, Saloon, Hatch, Van, Truck, Bus };
// The body design of a car row of the demo set.
CarBody demoCarBody(int row);
// The cars and the traffic (rows 0..39) have a design; from row 17 on the
// near model is the four-part one (parts 20..23) the traffic draws.
inline constexpr int kDemoModelRows = 40;
inline constexpr int kDemoTrafficRow = 17;
// The box (metres) a car or traffic row was designed with: its physical
// size, which the display measures from the model.
struct CarBox {
    double width, height, length;
};
CarBox demoCarBox(int row);
// The demo model of a row of the car tag table, its vertices spanning the
// box the car was designed with, centred; rows 40..55 (the movable track
// objects) a small block.
GeoModel demoCarModel(int row);
// The heavy vehicle's row and tag.
inline constexpr int kDemoBusRow = 18;
inline constexpr char kDemoBusTag[] = "tbus";

// The ".geo" members of every row of the tag table, "<tag>.geo", for the
// car archive.
std::vector<PackMember> demoCarGeoMembers();

}  // namespace writers
