// Writers of a track's moving things: the placement file "SmNN.dat" of its
// movable objects and the keyframe paths ".can" its cameras and knocked
// objects play.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace writers {

using Bytes = std::vector<uint8_t>;

// One movable object: the car tag table row of its model, the slice it
// stands at, its position (16.16) and heading (65536 to the turn).
struct PlacementSpec {
    int32_t vehicle = 0;
    int32_t slice = 0;
    int32_t x = 0, y = 0, z = 0;
    int32_t heading = 0;
};

// int32 count, then six int32 per object.
Bytes placementFile(const std::vector<PlacementSpec> &objects);

// A keyframe: position (16.16) and orientation quaternion x, y, z, w
// (16384 = 1.0).
struct CanFrameSpec {
    int32_t x = 0, y = 0, z = 0;
    int16_t q[4] = {0, 0, 0, 16384};
};

// 4 bytes, uint16 frame count, uint16 ticks per frame, 20 bytes a frame.
Bytes canFile(const std::vector<CanFrameSpec> &frames, uint16_t ticksPerFrame);

// The quaternion of a turn by radians about a unit axis.
CanFrameSpec canFrame(double x, double y, double z, double axisX, double axisY, double axisZ, double radians);

}  // namespace writers
