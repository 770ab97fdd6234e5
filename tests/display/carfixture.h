// Demo cars for the display tests: the builder's car archive held in a
// block as the race loads it, racers placed in the car drawing's records,
// and an eye looking at a point.
#pragma once

#include <cmath>
#include <cstring>
#include <vector>

#include "core/core.h"
#include "display/display.h"
#include "display/r3dcar_internal.h"
#include "race/race.h"
#include "shapefixture.h"
#include "tools/writers/carmodelwriter.h"
#include "tools/writers/packwriter.h"
#include "tools/writers/texturewriter.h"

namespace carfixture {

constexpr Fix16 kOne = 0x10000;

inline const std::vector<uint8_t> &demoArchive() {
    static const std::vector<uint8_t> bytes = writers::writeBigf(writers::demoCarGeoMembers());
    return bytes;
}

// The archive in a block of its own, named as the car drawing reads it.
inline void holdArchive(const std::vector<uint8_t> &bytes) {
    void *block = allocmem("test cardata", static_cast<int32_t>(bytes.size()), 0);
    std::memcpy(block, bytes.data(), bytes.size());
    R3DCar_gArchive = {block, bytes.size()};
}
inline void holdDemoArchive() { holdArchive(demoArchive()); }

inline Mat3 identity() {
    Mat3 m;
    Fix_MatIdentity(m);
    return m;
}

// The set-up records of the racers the fixtures place.
inline GameSetupPlayer setupRecords[kCarObjects];

// Object `index` as a racer of a car row and colour, standing at a point
// facing +z, with the demo art of its row.
inline R3DCarObject &placeRacer(int32_t index, int32_t row, int32_t colour, Vec3 position = {0, 0, 0}) {
    GameSetupPlayer &setup = setupRecords[index];
    setup = {};
    setup.car = row;
    setup.colour = colour;
    std::strncpy(setup.displayName, Cars_gTagTable[row], sizeof setup.displayName - 1);
    R3DCarObject &object = R3DCar_gObjects[index];
    object = {};
    CarDrawFields &car = object.car;
    car.firstWord = index | kCarWordOwnSetup;
    car.model = row;
    car.name = Cars_gTagTable[row];
    car.setupRecord = reinterpret_cast<const uint8_t *>(&setup);
    car.art = shapefixture::held(writers::writeShapeFile(writers::carArtEntries(row)));
    car.kind = kCarKindRacer;
    car.player = -1;
    car.visible = 1;
    car.position = position;
    car.orientation = identity();
    car.detailSpeed = kOne;
    R3DCar_gObjectCount = std::max(R3DCar_gObjectCount, index + 1);
    return object;
}

// An eye at `from` looking at `to` (whole units), upright.
inline CameraEye eyeLookingAt(const float (&from)[3], const float (&to)[3]) {
    float f[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    const float fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (float &c : f)
        c /= fl;
    float r[3] = {f[2], 0, -f[0]};
    const float rl = std::sqrt(r[0] * r[0] + r[2] * r[2]);
    r[0] /= rl;
    r[2] /= rl;
    const float u[3] = {f[1] * r[2] - f[2] * r[1], f[2] * r[0] - f[0] * r[2], f[0] * r[1] - f[1] * r[0]};
    auto fixOf = [](float v) { return static_cast<Fix16>(std::lround(v * 65536.0f)); };
    CameraEye eye{};
    eye.position = {fixOf(from[0]), fixOf(from[1]), fixOf(from[2])};
    const float *rows[3] = {r, u, f};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            eye.orientation.m[i][j] = fixOf(rows[i][j]);
    transpose3(eye.orientation, eye.inverse);
    const Vec3 minus = {-eye.position.x, -eye.position.y, -eye.position.z};
    mulvecmat3(minus, eye.inverse, eye.translation);
    return eye;
}

}  // namespace carfixture
