// Collisions and impulses: the collision task, a body against a plane, two
// bodies' boxes and their impulse, the spin clamp and the crash tumble.
#include "collide.h"

#include <algorithm>
#include <cstdlib>

#include "ai.h"
#include "ffb.h"
#include "newton.h"
#include "physics.h"
#include "props.h"
#include "sim.h"

// Handles one body per call of Collide_CarTask: first the knockable objects of its chunk, then the
// walls, then the bodies listed before it in Collide_gNear, and at the end the hit response. A
// pair of bodies is first moved apart in small steps until the boxes clear, then given an impulse
// at the last contact found, and this repeats while they still overlap. The box tests share
// Collide_gContact, whose rotation and relative centres must be set before a point is tested.
// Spins are kept in turns and converted to radians around the impulse code, so each conversion
// needs its counterpart. The near list grows until Collide_ResetList empties it.
CollideNearList Collide_gNear;
// Becomes 1 in Collide_CarPair, on tracks 6 and 7, when a player car backs into a track object
// faster than 10.
int32_t Collide_gReversingHit;
// The rotation stays valid while two bodies are only shifted; the relative centres are recomputed
// after each shift.
CollideContact Collide_gContact;

namespace {

// Values of type Fix16 carry 16 fraction bits: 0.4 x 65536 is about 26214.
constexpr Fix16 kNormalShare = 26214;  // 0.4
constexpr Fix16 kFriction = 52429;  // 0.8
constexpr Fix16 kWallLike = 45875;  // 0.7: below it a normal counts as a wall
// The 2g of v² = 2gh, used to trade height for vertical speed in Collide_Plane.
constexpr Fix16 kEnergyGravity = 1284506;  // 2 x 9.8
constexpr Fix16 kTumbleSpinLimit = 157286;  // 2.4
constexpr Fix16 kTumbleLiftLimit = 58982;  // 0.9
constexpr Fix16 kTumbleSpeedBase = 44 << 16;

Vec3 row(const Mat3 &m, int r) { return Vec3{m[r][0], m[r][1], m[r][2]}; }

void scaleSpin(carObj *b, Fix16 s) { b->angularVelocity = Vec_Scale(b->angularVelocity, s); }

// Limits each component on its own, so the axis of the spin can turn: with limit 2.4, (3, 1, 0)
// becomes (2.4, 1, 0).
void clamp(carObj *b, Fix16 limit) {
    for (int i = 0; i < 3; ++i)
        b->angularVelocity[i] = std::clamp(b->angularVelocity[i], -limit, limit);
}

// Damping and kicks of the tumble by row: computer-model level and cars, or
// the rest.
struct TumbleFactors {
    Fix16 damping, pitch, roll, lift;
};
// Row 1 is for bodies that are not track objects while simLevel is non-zero, row 0 for the others.
// Damping is the share of the spin that is kept, not the share removed.
constexpr TumbleFactors kTumble[2] = {
    {13107, 65536, 65536, 65536},  // 0.2, 1.0, 1.0, 1.0
    {22938, 252314, 121242, 242483},  // 0.35, 3.85, 1.85, 3.7
};

// Dividing before multiplying keeps the product within 32 bits at the cost of low bits: 0.35 is
// 22938, 22938 / 256 is 89, and a component of 1.0 gives 89 x 65536 / 256 = 22784, about 0.348.
Fix16 scaledByte(Fix16 factor, Fix16 component) { return factor / 256 * component / 256; }

// The collision task's limits.
constexpr Fix16 kNearDistance = 100 << 16;
constexpr int32_t kSurfaceObjects = 0x40, kSurfaceWalls = 0x80;
constexpr int32_t kImpactObject = 0x60005;
constexpr Fix16 kKnockedOverImpact = 15 << 16;

// The car pair.
constexpr Fix16 kPairShare = 36045;  // 0.55
constexpr int32_t kPairImpact = 0x50001;
constexpr int32_t kRepeatPasses = 8;
constexpr int32_t kSeparationSteps = 32;
constexpr Fix16 kReversingHitSpeed = -(10 << 16);

// The tuning block of the separation.
constexpr Fix16 kFastApproach = 20 << 16;  // relative speed above which bodies may back out
constexpr Fix16 kCloseCentres = 13107;  // 0.2
constexpr Fix16 kAlignedApproach = 55705;  // 0.85
constexpr Fix16 kFastCornerSpeed = 15 << 16;  // the corner's normal follows the velocity above it
struct SeparationRules {
    bool closeCentres, alignedApproach, nearCentres;
};
constexpr SeparationRules kSeparation{true, true, false};

// A size measure without a square root, never above the true length: (3, 4, 0) gives 4, not 5.
// Thresholds compared with it therefore apply per axis.
Fix16 largestComponent(const Vec3 &v) { return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}); }

Vec3 scaled(const Vec3 &v, Fix16 s) { return Vec_Scale(v, s); }

void scaleBothSpins(carObj *a, carObj *b, Fix16 s) {
    scaleSpin(a, s);
    scaleSpin(b, s);
}

// The knockable objects of the body's chunk: solid ones push it out, ones
// that fall over record the knock.
void knockables(carObj *b) {
    const int32_t count = BWorld_KnockableCount(&b->trackPos);
    for (int32_t i = 0; i < count; ++i) {
        Vec3 p;
        int16_t size = 0;
        if (BWorld_KnockableEntry(&b->trackPos, i, &p, &size) != 0)
            continue;
        // The size has 8 fraction bits, so 384 becomes 98304, which is 1.5.
        const Fix16 r = size * 256;
        Vec3 d;
        // The cheap tests come first: ground distance, then whether the object's height of 2r fits
        // under the body's clearance. The box test is last and fills d, which the jolt below
        // needs.
        if (Vec_GroundLength(p.x - b->position.x, p.z - b->position.z) >= b->radius + r || 2 * r <= b->clearance ||
            !Collide_ObjectBoxTest(b, p, &d, r))
            continue;
        // Positive means the object stands firm, negative that it fell over; zero leaves the
        // body's motion and impact fields as they are.
        const int32_t k = BWorld_KnockObject(b, i);
        Ffb_ObjectJolt(b, k, Vec_Dot(d, row(b->orientation, 0)));
        if (k > 0) {
            Vec3 n{b->position.x - p.x, 0, b->position.z - p.z};
            Fix_Normalize(n);
            // The firm object acts as a vertical plane that touches its rim on the side of the
            // body, at distance r from its centre.
            Collide_Plane(b, n, Vec_Add(p, Vec_Scale(n, r)));
            // The plane impulse files a hit under the surface's kind at the contact corner; this
            // refiles it as an object hit at the body's centre with half the strength.
            if (b->impactStrength) {
                b->impactStrength /= 2;
                b->impactKind = kImpactObject;
                b->impactPoint = b->position;
            }
        } else if (k < 0) {
            // A toppled object does not push the body. It records a fixed strength of 15, whatever
            // the body's speed.
            b->impactKind = kImpactObject;
            b->impactOther = nullptr;
            b->impactStrength = kKnockedOverImpact;
            b->impactPoint = b->position;
        }
    }
}

// Compares per axis, so it covers a cube and not a sphere: with radii 2 and 2 an offset of (3, 3,
// 3) passes although the centres are 5.2 apart. The box test decides afterwards.
bool closeByRadii(const carObj *a, const carObj *b) {
    const Fix16 reach = a->radius + b->radius;
    return std::abs(a->position.z - b->position.z) < reach && std::abs(a->position.x - b->position.x) < reach &&
           std::abs(a->position.y - b->position.y) < reach;
}

// Both bodies against each other, in radians for the impulse.
void pair(carObj *a, carObj *b) {
    // The impulse formulas use cross products of spin and lever arm, which give speeds only with
    // radians. The clamp runs after the conversion back, since its limit applies to turns.
    scaleBothSpins(a, b, kTurnsToRadians);
    Collide_CarPair(a, b);
    scaleBothSpins(a, b, kRadiansToTurns);
    Collide_ClampSpin(a);
    Collide_ClampSpin(b);
}

// The half-extent vector i of one box in the other's frame, by the relative
// rotation: of b in a's frame (column i) or of a in b's frame (row i).
Vec3 extentOfBInA(int i) {
    const CollideContact &c = Collide_gContact;
    const Fix16 e = c.b->halfExtents[i];
    return Vec3{fixmul(e, c.rotation[0][i]), fixmul(e, c.rotation[1][i]), fixmul(e, c.rotation[2][i])};
}
Vec3 extentOfAInB(int i) {
    const CollideContact &c = Collide_gContact;
    const Fix16 e = c.a->halfExtents[i];
    return Vec3{fixmul(e, c.rotation[i][0]), fixmul(e, c.rotation[i][1]), fixmul(e, c.rotation[i][2])};
}

// A point of one box given by signs on its axes, in the other box's frame,
// kept as the last tested point; 1 when it lies inside that box.
int32_t pointInside(bool ofB, int32_t sx, int32_t sy, int32_t sz) {
    // A zero sign leaves its axis out, so one non-zero sign gives a face centre and three give a
    // corner. With signs (0, 1, 0) the point is the box centre plus its half extent along its own
    // up axis.
    CollideContact &c = Collide_gContact;
    const int32_t signs[3] = {sx, sy, sz};
    Vec3 p = ofB ? c.bInA : c.aInB;
    for (int i = 0; i < 3; ++i)
        if (signs[i])
            p = signs[i] > 0 ? Vec_Add(p, ofB ? extentOfBInA(i) : extentOfAInB(i))
                             : Vec_Sub(p, ofB ? extentOfBInA(i) : extentOfAInB(i));
    c.lastTested = p;
    const carObj *box = ofB ? c.a : c.b;
    // A point exactly on the surface counts as inside.
    for (int k = 0; k < 3; ++k)
        if (std::abs(p[k]) > box->halfExtents[k])
            return 0;
    return 1;
}

// The world point of a box given by signs on its axes.
Vec3 boxPoint(const carObj *body, const int32_t signs[3]) {
    Vec3 p = body->position;
    for (int i = 0; i < 3; ++i)
        if (signs[i])
            p = Vec_Add(p, Vec_Scale(row(body->orientation, i), signs[i] * body->halfExtents[i]));
    return p;
}

// The direction of a box's face given by its signs.
Vec3 faceDirection(const carObj *body, const int32_t signs[3]) {
    // Takes the first non-zero sign, so it suits signs with a single one set. The result points
    // out of the box.
    const int k = signs[0] ? 0 : signs[1] ? 1 : 2;
    const Vec3 axis = row(body->orientation, k);
    return signs[k] > 0 ? axis : Vec_Scale(axis, -kFixOne);
}

// Which axis of the containing box a corner's normal takes: right only when
// strictly best, else up when strictly better than forward, else forward.
int pickAxis(const Fix16 score[3], bool largest) {
    // Ties follow the order of the tests: with the smallest wanted, {1, 1, 3} gives 1, because 0
    // is not strictly better than 1.
    auto better = [largest](Fix16 x, Fix16 y) { return largest ? x > y : x < y; };
    if (better(score[0], score[1]) && better(score[0], score[2]))
        return 0;
    return better(score[1], score[2]) ? 1 : 2;
}

// The normal of a corner inside the other box (p the corner in that box's
// frame), pointing from b towards a.
Vec3 cornerNormal(const carObj *container, const carObj *owner, const Vec3 &p, bool cornerOfB) {
    const CollideContact &c = Collide_gContact;
    Fix16 score[3];
    // Above the speed limit the axis is the one along which the corner's owner moves fastest;
    // below it, the one with the least depth. Half extents (1, 0.7, 2.2) and p = (0.9, 0.1, 1.5)
    // give depths 0.1, 0.6 and 0.7, so the right axis wins.
    const bool fast = largestComponent(Vec_Sub(c.a->velocity, c.b->velocity)) > kFastCornerSpeed;
    for (int k = 0; k < 3; ++k)
        score[k] = fast ? std::abs(Vec_Dot(row(container->orientation, k), owner->velocity))
                        : container->halfExtents[k] - std::abs(p[k]);
    const int k = pickAxis(score, fast);
    const Vec3 axis = row(container->orientation, k);
    const bool positive = p[k] > 0;
    // A corner of b on the positive side of a has a behind it, so the axis is reversed to point
    // from b to a. For a corner of a inside b the axis already points that way.
    return (cornerOfB ? !positive : positive) ? axis : Vec_Scale(axis, -kFixOne);
}

// The order matters: the search stops at the first point inside, so an earlier entry wins when
// several are.
constexpr int32_t kFaceSigns[6][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
constexpr int32_t kCornerSigns[8][3] = {{1, 1, 1},  {1, 1, -1},  {1, -1, 1},  {1, -1, -1},
                                        {-1, 1, 1}, {-1, 1, -1}, {-1, -1, 1}, {-1, -1, -1}};

// The separation step of each body, chosen on the first overlapping pass:
// fast bodies meeting centre to centre or head on back out along their own
// velocities; others are pushed apart along the line of centres by their
// mass ratio.
void separationSteps(const carObj *a, const carObj *b, Vec3 *stepA, Vec3 *stepB) {
    const Vec3 dv = Vec_Sub(a->velocity, b->velocity);
    const Vec3 d = Vec_Sub(b->position, a->position);
    bool backOut = false;
    if (largestComponent(dv) > kFastApproach) {
        // With centres this close the line between them says little about direction, so the
        // alignment test is bypassed.
        if (largestComponent(d) < kCloseCentres) {
            backOut = kSeparation.closeCentres;
        } else {
            Vec3 u = dv, n = d;
            Fix_Normalize(u);
            Fix_Normalize(n);
            // dv is a's velocity relative to b and d runs from a to b, so a large product means
            // they are closing along the line of centres, within about 32 degrees.
            backOut = kSeparation.alignedApproach && Vec_Dot(u, n) > kAlignedApproach;
        }
    }
    if (backOut) {
        const Fix16 length = Fix_Length(dv);
        // A raw length of 0 or 1 would make the quotient useless or divide by zero, so the factor
        // falls back to 1.
        const Fix16 s = length / 2 == 0 ? kFixOne : fixdiv(kFixOne, length);
        // Each step is the body's own velocity reversed, divided by the relative speed and by 32.
        // If a moves at 30 and b stands still, s is about 2184, -2184 / 256 is -8, and a's step is
        // -1920, about -0.029; b does not move.
        for (int i = 0; i < 3; ++i) {
            (*stepA)[i] = ((-s / 256) * a->velocity[i] / 256) >> 5;
            (*stepB)[i] = ((-s / 256) * b->velocity[i] / 256) >> 5;
        }
        return;
    }
    Vec3 n = d;
    Fix_Normalize(n);
    const int64_t total = int64_t{a->mass} + b->mass;
    // Each body takes the other's share of the mass, so the lighter one moves further: masses 1000
    // and 3000 give a 0.75 and b 0.25. The shares add up to 1, which widens the gap by about 1/32
    // per pass. Without mass both move equally.
    const Fix16 shareA = total > 0 ? static_cast<Fix16>(int64_t{b->mass} * kFixOne / total) : kFixOne / 2;
    const Fix16 shareB = kFixOne - shareA;
    for (int i = 0; i < 3; ++i) {
        (*stepA)[i] = -fixmul(shareA, n[i]) / 32;
        (*stepB)[i] = fixmul(shareB, n[i]) / 32;
    }
}

}  // namespace

// --- the collision task -------------------------------------------------------------------

void Collide_ResetList() { Collide_gNear.count = 0; }

// The hold-off counts down even for frozen or inactive bodies. It suspends object and pair tests
// but not the wall test. The hit response comes last so that it sees what the earlier tests
// recorded.
void Collide_CarTask(carObj *b, ScheduleEntry *) {
    if (b->collisionHoldOff > 0)
        --b->collisionHoldOff;
    if (b->frozen || !b->active)
        return;
    const bool near = b->collisionHoldOff == 0 && b->lodDistance <= kNearDistance;
    if (near && (b->surfaceByte & kSurfaceObjects))
        knockables(b);
    if (b->surfaceByte & kSurfaceWalls) {
        Newton_CornerPoints(b);
        Newton_WallTest(b);
    }
    CollideNearList &list = Collide_gNear;
    // A body meets those listed before it and is then counted itself, so with A, B, C in turn B is
    // tested against A, and C against A and B. Once the list is full, further bodies are neither
    // listed nor paired.
    if (near && list.count < kNearBodies) {
        list.bodies[list.count] = b;
        for (int32_t i = 0; i < list.count; ++i)
            if (list.bodies[i] != b && closeByRadii(b, list.bodies[i]))
                pair(b, list.bodies[i]);
        ++list.count;
    }
    Physics_HitResponse(b);
}

// Ignores height: the body's box is widened by r along its right and forward axes and the object's
// centre tested against it. The offset is written to out even on a miss.
int32_t Collide_ObjectBoxTest(const carObj *b, const Vec3 &p, Vec3 *out, Fix16 r) {
    Vec3 d = Vec_Sub(p, b->position);
    d.y = 0;
    *out = d;
    return std::abs(Vec_Dot(d, row(b->orientation, 0))) <= b->halfExtents.x + r &&
           std::abs(Vec_Dot(d, row(b->orientation, 2))) <= b->halfExtents.z + r;
}

// --- two bodies -------------------------------------------------------------------------

int32_t Collide_CarPair(carObj *a, carObj *b) {
    a->impactStrength = b->impactStrength = 0;
    Vec3 contact, normal;
    // A return of 0 can still mean moved bodies: the overlap test separates them before the
    // impulse is refused for bodies moving apart.
    if (!Collide_BoxOverlap(a, b, &contact, &normal) || !Collide_PairImpulse(a, b, contact, normal))
        return 0;
    Physics_HitResponse(a);
    Physics_HitResponse(b);
    // The impulse and the hit response may leave the boxes overlapping, so up to eight more rounds
    // follow. The result is 1 from here on, as one impulse has been applied.
    for (int32_t pass = 1; pass <= kRepeatPasses && Collide_BoxOverlap(a, b, &contact, &normal); ++pass) {
        if (!Collide_PairImpulse(a, b, contact, normal))
            return 1;
        Physics_HitResponse(a);
        Physics_HitResponse(b);
        // Reached only when the eighth repeat still overlapped and took an impulse, the ninth in
        // all; such a jam is broken by throwing both bodies into a tumble.
        if (pass == kRepeatPasses) {
            Collide_CrashTumble(a);
            Collide_CrashTumble(b);
        }
    }
    const int32_t track = GameSetup_gData.track;
    if ((track == 6 || track == 7) && (a->throttleControl || b->throttleControl)) {
        auto reversedInto = [](const carObj *car, const carObj *object) {
            return (car->kindFlags & kCarPlayer) && (object->kindFlags & kCarTrackObject) &&
                   car->signedSpeed < kReversingHitSpeed;
        };
        if (reversedInto(a, b) || reversedInto(b, a))
            Collide_gReversingHit = 1;
    }
    return 1;
}

int32_t Collide_BoxOverlap(carObj *a, carObj *b, Vec3 *contact, Vec3 *normal) {
    CollideContact &c = Collide_gContact;
    c.a = a;
    c.b = b;
    // Entry [i][j] is a's axis i dotted with b's axis j. It is computed once because the passes
    // below change positions, not orientations.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            c.rotation[i][j] = Vec_Dot(row(a->orientation, i), row(b->orientation, j));
    bool overlapped = false;
    Vec3 stepA{}, stepB{};
    for (int32_t pass = 0; pass < kSeparationSteps; ++pass) {
        // A miss leaves contact and normal untouched, so they still hold the last overlapping
        // pass. If passes 0 and 1 overlap and pass 2 does not, the caller gets the contact of pass
        // 1 and bodies moved by two steps. After 32 overlapping passes the result is also true.
        if (!Collide_FindContact(a, b, contact, normal))
            return overlapped;
        if (!overlapped)
            separationSteps(a, b, &stepA, &stepB);
        overlapped = true;
        a->position = Vec_Add(a->position, stepA);
        b->position = Vec_Add(b->position, stepB);
    }
    return overlapped;
}

// Reads the rotation of Collide_gContact, which Collide_BoxOverlap must have set for the same two
// bodies. Contact and normal are written only on a hit.
int32_t Collide_FindContact(carObj *a, carObj *b, Vec3 *contact, Vec3 *normal) {
    CollideContact &c = Collide_gContact;
    c.a = a;
    c.b = b;
    const Vec3 d = Vec_Sub(b->position, a->position);
    for (int k = 0; k < 3; ++k) {
        c.bInA[k] = Vec_Dot(d, row(a->orientation, k));
        c.aInB[k] = -Vec_Dot(d, row(b->orientation, k));
    }
    auto found = [&](const Vec3 &point, const Vec3 &n) {
        c.point = *contact = point;
        c.normal = *normal = n;
        return 1;
    };
    // Face centres go before corners because a face supplies its own normal. A face of b inside a
    // points towards a; a face of a points towards b and is reversed below, which keeps the normal
    // running from b to a.
    for (const auto &s : kFaceSigns)
        if (Collide_FaceOfBInA(s[0], s[1], s[2]))
            return found(boxPoint(b, s), faceDirection(b, s));
    for (const auto &s : kFaceSigns)
        if (Collide_FaceOfAInB(s[0], s[1], s[2]))
            return found(boxPoint(a, s), Vec_Scale(faceDirection(a, s), -kFixOne));
    // The normal depends on lastTested, the corner just found in the other box's frame, so no
    // other point test may come between.
    for (const auto &s : kCornerSigns)
        if (Collide_CornerOfBInA(s[0], s[1], s[2]))
            return found(boxPoint(b, s), cornerNormal(a, b, c.lastTested, true));
    for (const auto &s : kCornerSigns)
        if (Collide_CornerOfAInB(s[0], s[1], s[2]))
            return found(boxPoint(a, s), cornerNormal(b, a, c.lastTested, false));
    return 0;
}

int32_t Collide_CornerOfAInB(int32_t sx, int32_t sy, int32_t sz) { return pointInside(false, sx, sy, sz); }
int32_t Collide_CornerOfBInA(int32_t sx, int32_t sy, int32_t sz) { return pointInside(true, sx, sy, sz); }
int32_t Collide_FaceOfAInB(int32_t sx, int32_t sy, int32_t sz) { return pointInside(false, sx, sy, sz); }
int32_t Collide_FaceOfBInA(int32_t sx, int32_t sy, int32_t sz) { return pointInside(true, sx, sy, sz); }

int32_t Collide_PairImpulse(carObj *a, carObj *b, const Vec3 &contact, const Vec3 &n) {
    const Vec3 ra = Vec_Sub(contact, a->position), rb = Vec_Sub(contact, b->position);
    const Vec3 ua = Vec_Cross(ra, n), ub = Vec_Cross(rb, n);
    // Closing speed of the contact points along n, spin included; positive while the bodies
    // approach, since n points from b to a.
    const Fix16 v = Vec_Dot(Vec_Sub(b->velocity, a->velocity), n) + Vec_Dot(b->angularVelocity, ub) -
                    Vec_Dot(a->angularVelocity, ua);
    // Half of the usual inverse effective mass, so j0 is twice the impulse that would stop the
    // approach. With the share of 0.55 that makes 1.1 times: inverse masses of 1, no lever arm and
    // closing speed 10 give j0 = 10 and j = 5.5, and the bodies part at 1.
    const Fix16 denominator = a->invMass / 2 + b->invMass / 2 + fixmul(a->invInertia, Vec_Dot(ua, ua)) / 2 +
                              fixmul(b->invInertia, Vec_Dot(ub, ub)) / 2;
    const Fix16 j0 = denominator > 0 ? fixdiv(v, denominator) : 0;
    // Must be taken before the velocities change. With closing speed 10, masses 1 and 3 and
    // inverse masses 1 and 1/3, the strengths become 40 and about 13.3, so the lighter body
    // records the harder hit.
    const Fix16 size = fixmul(Vec_Dot(Vec_Sub(a->velocity, b->velocity), n), a->mass + b->mass);
    // Bodies already moving apart are refused before a field is written. A closing speed of
    // exactly zero passes and still records the hit.
    if (j0 < 0)
        return 0;
    const Fix16 j = fixmul(kPairShare, j0);
    const Vec3 impulse = scaled(n, j);
    a->velocity = Vec_Add(a->velocity, scaled(impulse, a->invMass));
    a->impactKind = kPairImpact;
    a->impactStrength = std::abs(fixmul(size, a->invMass));
    a->impactOther = b;
    b->velocity = Vec_Sub(b->velocity, scaled(impulse, b->invMass));
    b->impactKind = kPairImpact;
    b->impactStrength = std::abs(fixmul(size, b->invMass));
    b->impactOther = a;
    a->angularVelocity = Vec_Add(a->angularVelocity, scaled(Vec_Cross(ra, impulse), a->invInertia));
    b->angularVelocity = Vec_Sub(b->angularVelocity, scaled(Vec_Cross(rb, impulse), b->invInertia));
    a->airborneCount = static_cast<uint16_t>(a->airborneCount + 1);
    b->airborneCount = static_cast<uint16_t>(b->airborneCount + 1);
    Vec3 middle;
    // The sum is formed in 64 bits because two large coordinates could overflow 32. The recorded
    // point lies midway between the centres, not at the contact.
    for (int i = 0; i < 3; ++i)
        middle[i] = static_cast<Fix16>((int64_t{a->position[i]} + b->position[i]) / 2);
    a->impactPoint = b->impactPoint = middle;
    Ffb_CarHitJolt(a, b, j);
    return 1;
}

void Collide_ClampSpin(carObj *b) { clamp(b, kImpulseSpinLimit); }

void Collide_Plane(carObj *b, const Vec3 &normal, const Vec3 &planePoint) {
    // A zero normal is taken as level ground.
    Vec3 n = normal;
    if (n.x == 0 && n.y == 0 && n.z == 0)
        n = Vec3{0, kFixOne, 0};
    scaleSpin(b, kTurnsToRadians);
    // Becomes the signed distance of the deepest corner from the plane. On each axis the sign is
    // chosen against the normal, so each term subtracts. A level box with its centre 1.0 above the
    // ground and a half height of 1.2 gives k = -0.2.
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
        // One call removes half of the depth: k = -0.2 moves the body by 0.1 along the normal.
        const Fix16 half = -k / 2;
        b->position = Vec_Add(b->position, Vec_Scale(n, half));
        const Fix16 lift = fixmul(half, n.y);
        const Vec3 r = Vec_Sub(corner, b->position);
        const Vec3 contactVelocity = Vec_Add(b->velocity, Vec_Cross(b->angularVelocity, r));
        // A corner already leaving the plane gets the push-out but no impulse.
        if (Vec_Dot(contactVelocity, n) < 0)
            Collide_PlaneImpulse(b, corner, n, contactVelocity);
        // The push-out lifted the body: the energy of that height comes off
        // its vertical speed.
        if (lift > 0) {
            // A lift of 0.1 costs 1.96 of squared speed: vy = -2 leaves 2.04 and becomes about
            // -1.43, keeping its direction, while vy = 1 has too little and becomes 0.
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
    // This impulse counts the body with half its inverse mass and twice its inverse inertia; the
    // updates at the end use the same factors and must stay in step. Without a lever arm, inverse
    // mass 1 and vn = -10 give 0.25 here, j = 4 / 0.25 = 16 and a change of 8, so the body keeps
    // approaching at 2.
    const Fix16 denominator = b->invMass / 4 + fixmul(2 * b->invInertia, Vec_Dot(u, u)) / 2;
    const Fix16 j = denominator ? fixdiv(fixmul(kNormalShare, -(vn + w)), denominator) : 0;

    // Uses the speed before the impulse. A normal with y below 0.7 leans more than about 45
    // degrees from upright and weighs 6 instead of 4. The impact fields are set even when j turns
    // out not positive and the velocities stay as they are.
    b->impactStrength = (n.y < kWallLike ? 6 : 4) * std::abs(vn);
    b->impactOther = nullptr;
    b->impactKind = b->surfaceKind | 0x30000;
    b->impactPoint = contact;

    Vec3 t{};
    Fix16 length = 0;
    // t becomes the unit vector against the sliding direction at the contact, and length the
    // sliding speed. A raw length of 0 or 1 is not divided by.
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
    // A sliding speed of 2 against a predicted 5 leaves 0.4 of the friction.
    if (predicted > length && predicted != 0)
        f = fixmul(f, fixdiv(length, predicted));
    if (j <= 0)
        return;
    const Vec3 impulse = Vec_Add(Vec_Scale(n, j), Vec_Scale(t, f));
    b->velocity = Vec_Add(b->velocity, Vec_Scale(impulse, b->invMass / 2));
    b->angularVelocity = Vec_Add(b->angularVelocity, Vec_Scale(Vec_Cross(r, impulse), 2 * b->invInertia));
}

void Collide_CrashTumble(carObj *b) {
    // The kick directions come from the tick, so they repeat exactly for the same tick: s1 flips
    // every 4 ticks and s2 every 8. Two bodies tumbling in one tick get the same signs.
    const Fix16 s1 = Sim_gTick & 4 ? -kFixOne : kFixOne;
    const Fix16 s2 = Sim_gTick & 8 ? -kFixOne : kFixOne;
    const bool hard = GameSetup_gData.simLevel != 0 && !(b->kindFlags & kCarTrackObject);
    const TumbleFactors &t = kTumble[hard ? 1 : 0];
    for (int i = 0; i < 3; ++i)
        b->angularVelocity[i] = scaledByte(t.damping, b->angularVelocity[i]);
    // The kicks turn the body about the right and forward axes of the road frame, not its own.
    b->angularVelocity = Vec_Add(b->angularVelocity, Vec_Scale(row(b->roadFrame, 0), fixmul(s1, t.pitch)));
    b->angularVelocity = Vec_Add(b->angularVelocity, Vec_Scale(row(b->roadFrame, 2), fixmul(s2, t.roll)));
    // The extra lift grows with the distance of the speed from 44: speed 12 gives 32 / 64 = 0.5,
    // standstill about 0.69, and it stops at 0.9.
    const Fix16 e = std::min(std::abs(b->horizSpeed - kTumbleSpeedBase) / 64, kTumbleLiftLimit);
    b->velocity = Vec_Add(b->velocity, Vec_Scale(row(b->roadFrame, 1), e + t.lift));
    b->airborneCount = static_cast<uint16_t>(b->airborneCount + 1);
    // Needed because the pitch kick of 3.85 in row 1 alone can exceed the limit of 2.4.
    clamp(b, kTumbleSpinLimit);
}
