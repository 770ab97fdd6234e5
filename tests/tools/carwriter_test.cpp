// The car archive the data builder writes: every member the car set-up and
// the car models ask for, the models' layout and their textures in the art.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "core/core.h"
#include "race/race.h"
#include "tools/writers/carmodelwriter.h"
#include "tools/writers/carwriter.h"
#include "tools/writers/texturewriter.h"

namespace {

const std::vector<uint8_t> &archive() {
    static const std::vector<uint8_t> bytes = writers::writeBigf(writers::carArchiveMembers());
    return bytes;
}

const uint8_t *member(const std::string &name, uint32_t *size) {
    return archivememberat(archive().data(), archive().size(), name.c_str(), size);
}

TEST(CarArchive, HoldsEveryMemberTheCarsOfEveryRowAskFor) {
    GameSetup_gData = GameSetupData{};
    uint32_t size = 0;
    ASSERT_NE(member("SimTune.dat", &size), nullptr);
    EXPECT_EQ(size, uint32_t(kSimTuneBytes));
    for (int32_t row = 0; row < 40; ++row) {
        char name[16];
        Cars_DataMemberName(row, name);
        ASSERT_NE(member(name, &size), nullptr) << name;
        EXPECT_EQ(size, 524u) << name;
        Cars_PhysicsMemberName(row, name);
        const uint8_t *params = member(name, &size);
        ASSERT_NE(params, nullptr) << name;
        carSpecs specs{};
        ASSERT_TRUE(Physics_ParseCarParams(params, int32_t(size), &specs)) << name;
        EXPECT_EQ(Physics_CheckCarParams(specs), nullptr) << name;
        EXPECT_NE(member(std::string(Cars_gTagTable[row]) + ".geo", &size), nullptr) << row;
    }
}

constexpr uint32_t kGeoHeaderBytes = 140, kGeoPartBytes = 52;
constexpr int kGeoParts = 32;

// The model's parts as the file lays them out.
struct GeoPart {
    int32_t vertices, polygons;
    std::vector<int32_t> xyz;  // whole vertices, 1/256 units, origin added
    std::vector<std::array<uint8_t, 12>> polys;
};

std::vector<GeoPart> readGeo(const uint8_t *p, uint32_t size) {
    std::vector<GeoPart> parts;
    uint32_t at = kGeoHeaderBytes;
    for (int i = 0; i < kGeoParts; ++i) {
        EXPECT_LE(at + kGeoPartBytes, size);
        GeoPart part;
        part.vertices = loadles32(p + at);
        part.polygons = loadles32(p + at + 4);
        const int32_t origin[3] = {loadles32(p + at + 8) / 256, loadles32(p + at + 12) / 256,
                                   loadles32(p + at + 16) / 256};
        at += kGeoPartBytes;
        for (int v = 0; v < part.vertices; ++v)
            for (int k = 0; k < 3; ++k)
                part.xyz.push_back(loadles16(p + at + 6 * v + 2 * k) + origin[k]);
        at += 6 * uint32_t(part.vertices + part.vertices % 2);
        for (int k = 0; k < part.polygons; ++k) {
            std::array<uint8_t, 12> poly;
            std::copy(p + at, p + at + 12, poly.begin());
            part.polys.push_back(poly);
            at += 12;
        }
        parts.push_back(part);
    }
    EXPECT_EQ(at, size);
    return parts;
}

// Every row of the tag table has its model; the cars' and the traffic's span
// the box their physics was designed with, centred (the display measures the
// car's size from the vertices), and name only art the car has.
TEST(CarModels, EveryPartLiesInTheCarsBoxAndNamesItsArt) {
    std::set<std::string> art;
    for (const auto &entry : writers::carArtEntries(0))
        art.insert(entry.name);
    for (int row = 0; row < kCarEndMarkerRow; ++row) {
        SCOPED_TRACE(Cars_gTagTable[row]);
        uint32_t size = 0;
        const uint8_t *geo = member(std::string(Cars_gTagTable[row]) + ".geo", &size);
        ASSERT_NE(geo, nullptr);
        const std::vector<GeoPart> parts = readGeo(geo, size);
        int32_t low[3] = {1 << 30, 1 << 30, 1 << 30}, high[3] = {-(1 << 30), -(1 << 30), -(1 << 30)};
        for (const GeoPart &part : parts) {
            ASSERT_LE(part.vertices, 255);
            for (size_t v = 0; v < part.xyz.size(); ++v)
                low[v % 3] = std::min(low[v % 3], part.xyz[v]), high[v % 3] = std::max(high[v % 3], part.xyz[v]);
            for (const auto &poly : part.polys) {
                for (int k = 4; k < 8; ++k)
                    EXPECT_LT(poly[size_t(k)], part.vertices);
                const std::string name(reinterpret_cast<const char *>(&poly[8]), 4);
                const int frames = poly[0] >> 5 ? poly[0] >> 5 : 1;
                for (int f = 0; f < frames; ++f) {
                    std::string frame = name;
                    frame[1] = char(frame[1] + f);
                    EXPECT_TRUE(art.count(frame)) << frame;
                }
            }
        }
        EXPECT_TRUE(parts[20].polygons > 0 && parts[24].polygons > 0);
        if (row >= writers::kDemoModelRows)
            continue;
        const writers::CarBox box = writers::demoCarBox(row);
        const double extents[3] = {box.width, box.height, box.length};
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR((high[k] - low[k]) / 256.0, extents[k], 0.01) << "axis " << k;
            EXPECT_NEAR((high[k] + low[k]) / 256.0, 0, 0.01) << "axis " << k;
        }
        if (row >= writers::kDemoTrafficRow) {
            // Traffic draws its four-part model near: body, cabin, wheels, lights.
            for (int slot = 0; slot < 20; ++slot)
                EXPECT_EQ(parts[size_t(slot)].polygons, 0) << slot;
            for (int slot = 20; slot < 24; ++slot)
                EXPECT_GT(parts[size_t(slot)].polygons, 0) << slot;
            continue;
        }
        // The wheels' first polygons carry the four wheel frames, the brake
        // lights their two; the cars whose hinged part moves have one.
        for (int wheel : {12, 14, 16, 18}) {
            ASSERT_GE(parts[size_t(wheel)].polygons, 1);
            EXPECT_EQ(parts[size_t(wheel)].polys[0][0] >> 5, 4);
        }
        ASSERT_EQ(parts[11].polygons, 2);
        EXPECT_EQ(parts[11].polys[0][0] >> 5, 2);
        if (row == 0 || row == 3 || row == 11 || row == 12 || row == 16) {
            EXPECT_GT(parts[9].polygons, 0);
        }
    }
}

}  // namespace
