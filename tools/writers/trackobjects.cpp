/*
 * Serialises placements and keyframe paths field by field into byte vectors, keeping no state
 * between calls; canFrame converts a position and an axis-angle turn to the fixed-point values
 * canFile stores.
 */
#include "tools/writers/trackobjects.h"

#include <cmath>

#include "tools/writers/bytebuffer.h"

namespace writers {

Bytes placementFile(const std::vector<PlacementSpec> &objects) {
    ByteWriter w;
    w.i32(int32_t(objects.size()));
    for (const PlacementSpec &o : objects)
        for (int32_t v : {o.vehicle, o.slice, o.x, o.y, o.z, o.heading})
            w.i32(v);
    return w.bytes;
}

Bytes canFile(const std::vector<CanFrameSpec> &frames, uint16_t ticksPerFrame) {
    ByteWriter w;
    w.text("CANF", 4);
    // The count field has 16 bits, so a path must stay within 65535 frames.
    w.u16(uint16_t(frames.size()));
    w.u16(ticksPerFrame);
    for (const CanFrameSpec &f : frames) {
        w.i32(f.x);
        w.i32(f.y);
        w.i32(f.z);
        for (int16_t q : f.q)
            w.i16(q);
    }
    return w.bytes;
}

CanFrameSpec canFrame(double x, double y, double z, double axisX, double axisY, double axisZ, double radians) {
    auto fix = [](double v) { return int32_t(std::lround(v * 65536.0)); };
    auto part = [](double v) { return int16_t(std::lround(v * 16384.0)); };
    // A quaternion carries half the turn: a quarter turn about y takes sine and cosine of 45
    // degrees, giving q = 0, 11585, 0, 11585.
    const double s = std::sin(radians / 2);
    CanFrameSpec f;
    f.x = fix(x), f.y = fix(y), f.z = fix(z);
    f.q[0] = part(axisX * s), f.q[1] = part(axisY * s), f.q[2] = part(axisZ * s), f.q[3] = part(std::cos(radians / 2));
    return f;
}

}  // namespace writers
