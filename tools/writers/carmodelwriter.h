// Writer of car models (".geo"): 32 parts, each a header with its origin,
// vertices in 1/256 units relative to it and polygons naming textures of the
// car's art; and the demo cars built from four body designs (a sports coupé,
// a roadster, a saloon and a hatch) plus the heavy traffic bus, every one
// with its cabin, bonnet, boot, four wheels, lights and its far models.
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

enum class CarDesign { Coupe, Roadster, Saloon, Hatch, Bus };
// The body design of a car row of the demo set.
CarDesign demoCarDesign(int row);
// The demo model of a car row: rows 0..16 and the traffic bus, row 18.
GeoModel demoCarModel(int row);
// The traffic rows with a model, art and the heavy vehicle's tag.
inline constexpr int kDemoBusRow = 18;
inline constexpr char kDemoBusTag[] = "tbus";

// The ".geo" members of the demo cars, "<tag>.geo", for the car archive.
std::vector<PackMember> demoCarGeoMembers();

// Writes "<folder>/cardata.viv" with the demo cars' models and the bus's art
// "<folder>/tbus.qfs"; false when a file cannot be written.
bool writeDemoCarModels(const std::string &folder);

}  // namespace writers
