// Projection state, the reciprocal seed table and outcodes.
#include "proj.h"

#include <bit>
#include <cmath>

#include "clip.h"

ProjectionState Proj_gState = {320.0f, -240.0f, 320.0f, 240.0f, 320.0f, 240.0f, 0.0f, 0.0f, 640.0f, 480.0f, 1.0f};

namespace {

constexpr float kDegreesToRadians = 0.01745328f;
constexpr uint32_t kMantissaMask = 0x7FFFFF;
constexpr uint32_t kSignBit = 0x80000000u;
constexpr uint32_t kSeedExponent = 0xFD;

// Entry i: the mantissa of 1 / (1 + (i + 0.5) / 256) under exponent field
// 0xFD, so that subtracting a float's exponent field gives about 1 / z.
uint32_t seedTable[256];

uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }
int32_t signedBits(float f) { return std::bit_cast<int32_t>(f); }

}  // namespace

void Proj_BuildRecipTable() {
    for (int i = 0; i < 256; ++i) {
        // 1 / (1 + m) lies in (0.5, 1]; doubled it is the normalised [1, 2).
        const float normalised = static_cast<float>(2.0 / (1.0 + (i + 0.5) / 256.0));
        seedTable[i] = kSeedExponent << 23 | (bits(normalised) & kMantissaMask);
    }
}

float Proj_Reciprocal(float z) {
    // The seed of |z| carries z's sign, so a point behind the eye keeps a
    // negative reciprocal through the Newton steps.
    const uint32_t zb = bits(z);
    const uint32_t exponent = (zb >> 23) & 0xFF;
    const uint32_t seed = seedTable[(zb & kMantissaMask) >> 15] - (exponent << 23);
    const float r0 = std::bit_cast<float>(seed | (zb & kSignBit));
    const float r1 = r0 * (2.0f - z * r0);
    return r1 * (2.0f - z * r1);
}

void Proj_SetProjection(float left, float top, float hfov, float vfov, float width, float height, int32_t mirror) {
    ProjectionState &p = Proj_gState;
    p.halfWidth = width * 0.5f;
    p.halfHeight = height * 0.5f;
    p.centreX = left + p.halfWidth;
    p.centreY = top + p.halfHeight;
    if (hfov == 0.0f) {
        p.scaleX = p.scaleY = width;
    } else if (vfov == 0.0f) {
        p.scaleX = p.scaleY = width / std::tan(hfov * kDegreesToRadians);
    } else {
        p.scaleX = width / std::tan(hfov * kDegreesToRadians);
        p.scaleY = height / std::tan(vfov * kDegreesToRadians);
    }
    p.scaleX = p.scaleX * 0.5f;
    p.scaleY = -(p.scaleY * 0.5f);
    if (mirror)
        p.scaleX = -p.scaleX;
}

void Proj_SetClipBounds(float left, float top, float right, float bottom, float nearLimit) {
    ProjectionState &p = Proj_gState;
    p.left = left;
    p.top = top;
    p.right = right;
    p.bottom = bottom;
    p.nearLimit = nearLimit;
    Clip_ResetPool();
}

// Compared as integer bit patterns: the bounds are never negative, so a
// signed comparison orders them and counts a negative coordinate as beyond
// the left or top bound; the unsigned one counts a negative 1/w as near.
uint8_t Proj_Outcode(float x, float y, float oow) {
    if (bits(oow) >= bits(Proj_gState.nearLimit))
        return kOutNear;
    return Proj_EdgeBits(x, y);
}

uint8_t Proj_EdgeBits(float x, float y) {
    const ProjectionState &p = Proj_gState;
    uint8_t code = 0;
    const int32_t yb = signedBits(y), xb = signedBits(x);
    if (yb < signedBits(p.top))
        code |= kOutTop;
    if (yb > signedBits(p.bottom))
        code |= kOutBottom;
    if (xb < signedBits(p.left))
        code |= kOutLeft;
    if (xb > signedBits(p.right))
        code |= kOutRight;
    return code;
}

void Proj_ScreenPoint(ProjVertex &p) {
    const ProjectionState &s = Proj_gState;
    const Fix16 z = p.z == 0 ? 1 : p.z;
    const float r = Proj_Reciprocal(static_cast<float>(z));
    Hw3dVertex &v = p.vertex;
    v.oow = r * 65536.0f;
    v.x = s.scaleX * r * static_cast<float>(p.x) + s.centreX;
    v.y = s.scaleY * r * static_cast<float>(p.y) + s.centreY;
    v.outcode = Proj_Outcode(v.x, v.y, v.oow);
}

void Proj_DepthValues(Fix16 z, float *depth, float *oow) {
    float zf = static_cast<float>(z) / 65536.0f;
    if (z == 0)
        zf = 1e-8f;
    *oow = 1.0f / zf;
    *depth = (zf - 1.0f) / 499.0f;
}
