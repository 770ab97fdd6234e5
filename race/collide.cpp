// Collisions and impulses: a body against a plane, the spin clamp and the
// crash tumble.
#include "collide.h"

#include <algorithm>
#include <cstdlib>

#include "newton.h"
#include "sim.h"

namespace {

constexpr Fix16 kNormalShare = 26214;  // 0.4
constexpr Fix16 kFriction = 52429;  // 0.8
constexpr Fix16 kWallLike = 45875;  // 0.7: below it a normal counts as a wall
constexpr Fix16 kEnergyGravity = 1284506;  // 2 x 9.8
constexpr Fix16 kTumbleSpinLimit = 157286;  // 2.4
constexpr Fix16 kTumbleLiftLimit = 58982;  // 0.9
constexpr Fix16 kTumbleSpeedBase = 44 << 16;

Vec3 row(const Mat3 &m, int r) { return Vec3{m[r][0], m[r][1], m[r][2]}; }

void scaleSpin(carObj *b, Fix16 s) { b->angularVelocity = Vec_Scale(b->angularVelocity, s); }

void clamp(carObj *b, Fix16 limit) {
    for (int i = 0; i < 3; ++i)
        b->angularVelocity[i] = std::clamp(b->angularVelocity[i], -limit, limit);
}

// Damping and kicks of the tumble by row: computer-model level and cars, or
// the rest.
struct TumbleFactors {
    Fix16 damping, pitch, roll, lift;
};
constexpr TumbleFactors kTumble[2] = {
    {13107, 65536, 65536, 65536},  // 0.2, 1.0, 1.0, 1.0
    {22938, 252314, 121242, 242483},  // 0.35, 3.85, 1.85, 3.7
};

Fix16 scaledByte(Fix16 factor, Fix16 component) { return factor / 256 * component / 256; }

}  // namespace

void Collide_ClampSpin(carObj *b) { clamp(b, kImpulseSpinLimit); }

void Collide_Plane(carObj *b, const Vec3 &normal, const Vec3 &planePoint) {
    Vec3 n = normal;
    if (n.x == 0 && n.y == 0 && n.z == 0)
        n = Vec3{0, kFixOne, 0};
    scaleSpin(b, kTurnsToRadians);
    Fix16 k = Vec_Dot(Vec_Sub(b->position, planePoint), n);
    Fix16 signs[3];
    for (int i = 0; i < 3; ++i) {
        const Fix16 u = fixmul(Vec_Dot(n, row(b->orientation, i)), b->halfExtents[i]);
        signs[i] = u < 0 ? kFixOne : -kFixOne;
        k += fixmul(signs[i], u);
    }
    if (k < 0) {
        Vec3 corner = b->position;
        for (int i = 0; i < 3; ++i)
            corner = Vec_Add(corner, Vec_Scale(row(b->orientation, i), fixmul(signs[i], b->halfExtents[i])));
        const Fix16 half = -k / 2;
        b->position = Vec_Add(b->position, Vec_Scale(n, half));
        const Fix16 lift = fixmul(half, n.y);
        const Vec3 r = Vec_Sub(corner, b->position);
        const Vec3 contactVelocity = Vec_Add(b->velocity, Vec_Cross(b->angularVelocity, r));
        if (Vec_Dot(contactVelocity, n) < 0)
            Collide_PlaneImpulse(b, corner, n, contactVelocity);
        // The push-out lifted the body: the energy of that height comes off
        // its vertical speed.
        if (lift > 0) {
            const Fix16 q = fixmul(kEnergyGravity, lift);
            const Fix16 vy = b->velocity.y, vy2 = fixmul(vy, vy);
            if (vy2 < q)
                b->velocity.y = 0;
            else
                b->velocity.y = (vy < 0 ? -1 : 1) * Fix_Sqrt(static_cast<uint32_t>(vy2 - q));
        }
    }
    scaleSpin(b, kRadiansToTurns);
    Collide_ClampSpin(b);
}

void Collide_PlaneImpulse(carObj *b, const Vec3 &contact, const Vec3 &n, const Vec3 &vc) {
    const Fix16 vn = Vec_Dot(b->velocity, n);
    const Vec3 r = Vec_Sub(contact, b->position);
    const Vec3 u = Vec_Cross(r, n);
    const Fix16 w = Vec_Dot(b->angularVelocity, u);
    const Fix16 denominator = b->invMass / 4 + fixmul(2 * b->invInertia, Vec_Dot(u, u)) / 2;
    const Fix16 j = denominator ? fixdiv(fixmul(kNormalShare, -(vn + w)), denominator) : 0;

    b->impactStrength = (n.y < kWallLike ? 6 : 4) * std::abs(vn);
    b->impactOther = nullptr;
    b->impactKind = b->surfaceKind | 0x30000;
    b->impactPoint = contact;

    Vec3 t{};
    Fix16 length = 0;
    if (vc.x || vc.y || vc.z) {
        const Vec3 vt = Vec_Sub(vc, Vec_Scale(n, Vec_Dot(vc, n)));
        length = Fix_Length(vt);
        if (length / 2 == 0)
            t = Vec_Scale(vt, -kFixOne);
        else
            t = Vec3{-fixdiv(vt.x, length), -fixdiv(vt.y, length), -fixdiv(vt.z, length)};
    }
    Fix16 f = fixmul(kFriction, j);
    const Vec3 linear = Vec_Scale(t, fixmul(b->invMass / 2, f));
    const Vec3 angular = Vec_Scale(Vec_Cross(Vec_Cross(t, r), r), fixmul(2 * b->invInertia, f));
    const Fix16 predicted = Vec_Dot(Vec_Add(linear, angular), t);
    if (predicted > length && predicted != 0)
        f = fixmul(f, fixdiv(length, predicted));
    if (j <= 0)
        return;
    const Vec3 impulse = Vec_Add(Vec_Scale(n, j), Vec_Scale(t, f));
    b->velocity = Vec_Add(b->velocity, Vec_Scale(impulse, b->invMass / 2));
    b->angularVelocity = Vec_Add(b->angularVelocity, Vec_Scale(Vec_Cross(r, impulse), 2 * b->invInertia));
}

void Collide_CrashTumble(carObj *b) {
    const Fix16 s1 = Sim_gTick & 4 ? -kFixOne : kFixOne;
    const Fix16 s2 = Sim_gTick & 8 ? -kFixOne : kFixOne;
    const bool hard = GameSetup_gData.simLevel != 0 && !(b->kindFlags & kCarTrackObject);
    const TumbleFactors &t = kTumble[hard ? 1 : 0];
    for (int i = 0; i < 3; ++i)
        b->angularVelocity[i] = scaledByte(t.damping, b->angularVelocity[i]);
    b->angularVelocity = Vec_Add(b->angularVelocity, Vec_Scale(row(b->roadFrame, 0), fixmul(s1, t.pitch)));
    b->angularVelocity = Vec_Add(b->angularVelocity, Vec_Scale(row(b->roadFrame, 2), fixmul(s2, t.roll)));
    const Fix16 e = std::min(std::abs(b->horizSpeed - kTumbleSpeedBase) / 64, kTumbleLiftLimit);
    b->velocity = Vec_Add(b->velocity, Vec_Scale(row(b->roadFrame, 1), e + t.lift));
    b->airborneCount = static_cast<uint16_t>(b->airborneCount + 1);
    clamp(b, kTumbleSpinLimit);
}
