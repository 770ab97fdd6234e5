// Rigid bodies and road contact.
#include "newton.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "ai.h"
#include "collide.h"
#include "ffb.h"
#include "physics.h"
#include "schedule.h"
#include "sim.h"

namespace {

// Moves rigid bodies in 16.16 fixed point and keeps them on the road, working on state held in
// each carObj. Road information comes first: the body is located on the track, and its road point
// and axes are taken from the polygon or slice found there. Integration and rotation advance the
// position and orientation, and ground contact compares them with the road plane to choose between
// flight, landing and tilt alignment. The road frame built there gives the corner points, which
// the wall test probes for ground of kind 0. Distant bodies are frozen and follow cheaper paths
// through the same functions.
constexpr Fix16 kSpinRecord = 100 << 16;
constexpr Fix16 kSpinClamp = 157286;  // 2.4
constexpr Fix16 kSoftImpactFloor = 5 << 16;
constexpr Fix16 kSoftImpactRaised = 20 << 16;
constexpr Fix16 kCrashClearance = 100 << 16;
constexpr Fix16 kFallAway = -(50 << 16);
constexpr Fix16 kSteepFall = -(120 << 16);
constexpr Fix16 kFallClearance = 314573;  // 4.8
constexpr Fix16 kRiseLimit = 16 << 16;
constexpr Fix16 kCatchUpDivide = 67502;  // 1.03
constexpr Fix16 kBounceClearance = 3932;  // 0.06
constexpr Fix16 kTouchClearance = 1311;  // 0.02
constexpr Fix16 kSettleRate = 13107;  // 0.2
constexpr Fix16 kUpright = 58982;  // 0.9
constexpr Fix16 kStanding = 63242;  // 0.965
constexpr Fix16 kLying = 2294;  // 0.035
constexpr Fix16 kSkidWhileSpinning = 20 << 16;
constexpr Fix16 kLowNormal = 6554;  // 0.1: a wall-like road normal
constexpr Fix16 kCornerAlignment = 52429;  // 0.8
constexpr Fix16 kHalf = 32768;
constexpr Fix16 kTiltTolerancePlayer = 1966;  // 0.03
constexpr Fix16 kTiltToleranceOther = 2621;  // 0.04
constexpr Fix16 kTiltDamping = 6554;  // 0.1
constexpr Fix16 kTiltScrape = 13107;  // 0.2
constexpr Fix16 kTiltClamp = 19661;  // 0.3
constexpr Fix16 kTiltSlowCar = 64552;  // 0.985
constexpr Fix16 kTiltSlowObject = 62259;  // 0.95
constexpr Fix16 kScrapeLimit = 40 << 16;
constexpr Fix16 kRoofHeight = 10 << 16;
constexpr Fix16 kLookAheadSpeed = 40 << 16;
constexpr Fix16 kWallAxisAlignment = 32768;  // 0.5
constexpr Fix16 kLeastWallPush = -1966;  // -0.03
constexpr int32_t kGroundClass = 3;
constexpr int32_t kFineCountdown = 16;
constexpr int32_t kCoarseCountdown = 32;
constexpr int32_t kForcedOrthonormal = 4096;
constexpr int32_t kLeastTilt = 13;
constexpr int32_t kLeastYaw = 19;

// Brings a signed byte to 16.16: 127 becomes 65024, about 0.992, and -128 becomes exactly -1.0.
// Axes read this way are therefore only nearly of unit length.
Fix16 slicePartOf(int8_t byte) { return byte * 512; }

Vec3 sliceAxis(const int8_t (&bytes)[3]) {
    return Vec3{slicePartOf(bytes[0]), slicePartOf(bytes[1]), slicePartOf(bytes[2])};
}

const TrackSlice &sliceOf(int32_t slice) { return BWorld_gSlices[BWorld_WrapSlice(slice)]; }

Vec3 row(const Mat3 &m, int r) { return Vec3{m[r][0], m[r][1], m[r][2]}; }
void setRow(Mat3 &m, int r, const Vec3 &v) { m[r][0] = v.x, m[r][1] = v.y, m[r][2] = v.z; }

Vec3 normalised(Vec3 v) {
    Fix_NormalizeSmall(v);
    return v;
}

bool isPlayer(const carObj *b) { return b->kindFlags & kCarPlayer; }
bool isTrackObject(const carObj *b) { return b->kindFlags & kCarTrackObject; }
bool onPolygon(const TrackPos &tp) { return tp.locateState == kLocatePolygon; }

// Moves the body against the road normal by its box clearance, so that its
// lowest corner touches the road plane.
void lowerOntoRoad(carObj *b) {
    // The clearance is signed, so a body sunk into the road is lifted by the same subtraction. The
    // orientation must be set beforehand, since the box clearance depends on it.
    const Fix16 c = Newton_BoxClearance(b, b->roadNormal, b->roadPoint);
    b->position = Vec_Sub(b->position, Vec_Scale(b->roadNormal, c));
    b->clearance = 0;
}

void clampSpin(carObj *b, Fix16 limit) {
    for (int i = 0; i < 3; ++i)
        b->angularVelocity[i] = std::clamp(b->angularVelocity[i], -limit, limit);
}

void setSurface(carObj *b, int32_t byte) {
    b->surfaceByte = byte;
    // The low six bits are the kind: a byte of 0x45 gives kind 5. Setting both fields here keeps
    // them in step.
    b->surfaceKind = byte & 0x3f;
}

// The road axes as rows right, normal, forward; right and forward turned
// round when reversed.
Mat3 roadAxes(const carObj *b, int32_t reversed) {
    // Negating two of the three rows is a half turn about the normal, so the frame keeps its
    // handedness. Negating one alone would mirror it.
    const Fix16 s = reversed ? -kFixOne : kFixOne;
    Mat3 m;
    setRow(m, 0, Vec_Scale(b->roadRight, s));
    setRow(m, 1, b->roadNormal);
    setRow(m, 2, Vec_Scale(b->roadForward, s));
    return m;
}

void landingSettle(carObj *b, Fix16 nUp) {
    Vec3 &w = b->angularVelocity;
    // A body still rolling or pitching at 0.2 or more is not settled yet, and its airborne count
    // stays as it is.
    if (std::abs(w.x) >= kSettleRate || std::abs(w.z) >= kSettleRate)
        return;
    if (std::abs(w.y) >= kSettleRate && nUp > kUpright) {
        b->spinRecord = w.y;
        // An upright body that is still spinning loses 1/32 of its yaw rate per call. If that
        // brings it below 0.2, the tests below can settle it in the same call.
        w.y -= w.y / 32;
        b->frontSkid = b->rearSkid = kSkidWhileSpinning;
    }
    if (std::abs(w.y) >= kSettleRate)
        return;
    // The absolute value accepts a body on its roof as well as on its wheels. A count of 0 moves
    // it from the landing path to tilt alignment at the next ground contact.
    if (std::abs(nUp) > kStanding) {
        b->airborneCount = 0;
    } else if (std::abs(nUp) < kLying) {
        // Here the up axis lies almost in the road plane, so the body rests on a side if its right
        // axis follows the normal. Track objects may also come to rest on an end, tested with the
        // forward axis.
        const Vec3 n = b->roadNormal;
        b->normalDotRight = Vec_Dot(n, row(b->orientation, 0));
        if (std::abs(b->normalDotRight) > kStanding)
            b->airborneCount = 0;
        if (isTrackObject(b)) {
            b->normalDotForward = Vec_Dot(n, row(b->orientation, 2));
            if (std::abs(b->normalDotForward) > kStanding)
                b->airborneCount = 0;
        }
    }
}

void landing(carObj *b, const Vec3 &n, Fix16 nUp) {
    const SimTune &tune = Cars_Tune();
    if (isPlayer(b))
        Physics_Resync(b);
    // Positive while the body and the ground approach each other: ground at 0 and a body falling
    // at 6.0 close at 6.0.
    const Fix16 closing = b->groundSpeedY - b->velocity.y;
    // A badly aligned body, or one that left the ground fewer than 10 steps ago, gets the full
    // plane collision. Only a well-aligned landing after a longer flight takes the simple bounce
    // below.
    if (nUp < tune.landingAlignment || b->airborneCount < 10) {
        Collide_Plane(b, n, b->roadPoint);
        clampSpin(b, kSpinClamp);
        // Strengths up to 5.0 stay as they are; anything above is raised to at least 20.0, so 8.0
        // becomes 20.0.
        if (b->impactStrength > kSoftImpactFloor)
            b->impactStrength = std::max(b->impactStrength, kSoftImpactRaised);
    } else {
        const Fix16 bounce = fixmul(std::max(0, closing - tune.bounceThreshold), tune.bounceFactor);
        b->velocity.y = b->groundSpeedY >= 0 ? bounce : b->groundSpeedY + bounce;
        b->landedCount = 5;
        // The count stays nonzero, so unless landingSettle clears it the next contact comes
        // through landing again. Being below 10, it then takes the plane collision.
        b->airborneCount = 1;
        b->position.y -= b->clearance - kBounceClearance;
        b->clearance = kBounceClearance;
        b->impactStrength = 2 * closing < (10 << 16) ? kSoftImpactRaised : 2 * closing;
        b->impactOther = nullptr;
        b->impactKind = 0x10000;
        b->impactPoint = b->position;
    }
    landingSettle(b, nUp);
}

}  // namespace

// --- vector helpers --------------------------------------------------------------

Fix16 Vec_Dot(const Vec3 &a, const Vec3 &b) { return fixmul(a.x, b.x) + fixmul(a.y, b.y) + fixmul(a.z, b.z); }

// The order of the operands matters: normal x forward gives right, and right x normal gives
// forward. Swapping them turns the result round.
Vec3 Vec_Cross(const Vec3 &a, const Vec3 &b) {
    return Vec3{fixmul(a.y, b.z) - fixmul(a.z, b.y), fixmul(a.z, b.x) - fixmul(a.x, b.z),
                fixmul(a.x, b.y) - fixmul(a.y, b.x)};
}

Vec3 Vec_Add(const Vec3 &a, const Vec3 &b) { return Vec3{a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 Vec_Sub(const Vec3 &a, const Vec3 &b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Vec_Scale(const Vec3 &v, Fix16 s) { return Vec3{fixmul(v.x, s), fixmul(v.y, s), fixmul(v.z, s)}; }

Fix16 Vec_GroundLength(Fix16 x, Fix16 z) {
    const Fix16 ax = std::abs(x), az = std::abs(z);
    return std::max(ax, az) + std::min(ax, az) / 4;
}

// --- the slice ring ------------------------------------------------------------

Vec3 Newton_SliceUp(int32_t slice) { return sliceAxis(sliceOf(slice).up); }
Vec3 Newton_SliceForward(int32_t slice) { return sliceAxis(sliceOf(slice).forward); }
Vec3 Newton_SliceRight(int32_t slice) { return sliceAxis(sliceOf(slice).right); }

Vec3 Newton_TrackPosPoint(const TrackPos &tp) {
    // A position not on a polygon has no corners to average, so the slice centre is used.
    if (!onPolygon(tp))
        return BWorld_SliceCentre(tp.slice);
    // The sums are 64 bits wide because four 16.16 coordinates can exceed 32 bits before the
    // division by 4.
    int64_t sum[3] = {};
    for (const Vec3 &c : tp.corners)
        for (int i = 0; i < 3; ++i)
            sum[i] += c[i];
    return Vec3{static_cast<Fix16>(sum[0] / 4), static_cast<Fix16>(sum[1] / 4), static_cast<Fix16>(sum[2] / 4)};
}

Angle1024 Newton_SliceHeading(int32_t slice) {
    // The next index is wrapped, so the last slice heads towards the first. The height difference
    // plays no part.
    const Vec3 a = BWorld_SliceCentre(slice), b = BWorld_SliceCentre(BWorld_WrapSlice(slice + 1));
    return fixatan2(b.x - a.x, b.z - a.z);
}

int32_t Newton_SliceDistance(int32_t a, int32_t b) {
    if (a > b)
        std::swap(a, b);
    // Takes the shorter way round the ring: with 1000 slices, 10 and 990 are 20 apart, not 980.
    // Both arguments must already lie within the ring.
    return std::min(b - a, a + BWorld_gSliceCount - b);
}

Fix16 Newton_LateralOffset(const carObj *body) {
    // Positive when the body is to the right of the slice centre, going by the body's own road
    // axes, which must be up to date.
    return Vec_Dot(Vec_Sub(body->position, BWorld_SliceCentre(body->trackPos.slice)), body->roadRight);
}

// --- body set-up and placement ---------------------------------------------------

void Newton_InitBody(carObj *b, int32_t id, Fix16 mass, Fix16 inertia, Fix16 halfWidth, Fix16 halfHeight,
                     Fix16 halfLength) {
    // Mass, inertia and their inverses survive the clearing below. The arguments are therefore
    // used only where the kept value is 0, and a body that already has a mass ignores a new one.
    const Fix16 keptMass = b->mass, keptInvMass = b->invMass, keptInertia = b->inertia, keptInvInertia = b->invInertia;
    std::memset(reinterpret_cast<char *>(b) + kCarBodyBegin, 0, kCarBodyEnd - kCarBodyBegin);
    // -1 marks the body as not located yet; 0 would name a real slice.
    b->trackPos.slice = -1;
    b->trackPos.chunkSlot = -1;
    b->mass = keptMass, b->invMass = keptInvMass, b->inertia = keptInertia, b->invInertia = keptInvInertia;
    b->frozen = 0;
    b->active = 1;
    b->bodyNumber = id;
    if (b->mass == 0 && mass != 0) {
        b->mass = mass;
        b->invMass = fixdiv(kFixOne, mass);
    }
    if (b->inertia == 0 && inertia != 0) {
        b->inertia = inertia;
        b->invInertia = fixdiv(kFixOne, inertia);
    }
    b->halfExtents = Vec3{halfWidth, halfHeight, halfLength};
    // Dividing by 256 first makes each square a 16.16 number that is less likely to overflow. Half
    // extents of 3.0, 4.0 and 12.0 give 768, 1024 and 3072; the first two combine to 5.0, and that
    // with 12.0 gives a radius of 13.0.
    const Fix16 w = halfWidth / 256, h = halfHeight / 256, l = halfLength / 256;
    const Fix16 across = Fix_Sqrt(static_cast<uint32_t>(w * w + h * h)) / 256;
    b->radius = Fix_Sqrt(static_cast<uint32_t>(across * across + l * l));
    b->normalDotUp = kFixOne;
    b->gravityScale = kFixOne;
    b->spinRecord = kSpinRecord;
    setSurface(b, 1);
}

void Newton_PlaceOnTrack(carObj *b, int32_t reversed, int32_t slice, const Vec3 &offset) {
    slice = BWorld_WrapSlice(slice);
    BWorld_ResetPos(&b->trackPos, slice);
    // The slice bytes give axes slightly off unit length, which would shorten the offsets applied
    // along them.
    b->roadRight = normalised(Newton_SliceRight(slice));
    b->roadNormal = normalised(Newton_SliceUp(slice));
    b->roadForward = normalised(Newton_SliceForward(slice));
    const Vec3 centre = BWorld_SliceCentre(slice);
    // The offset is measured along the road axes and is not turned round for a reversed race; only
    // the orientation and the road frame are.
    b->position =
        Vec_Add(Vec_Add(Vec_Add(centre, Vec_Scale(b->roadRight, offset.x)), Vec_Scale(b->roadNormal, offset.y)),
                Vec_Scale(b->roadForward, offset.z));
    Newton_UpdateRoadInfo(b);
    // Newton_UpdateRoadInfo refreshes the axes only when the relocation reports a change, so they
    // are refreshed again here before the orientation is built from them.
    Newton_RefreshRoad(b);
    b->orientation = roadAxes(b, reversed);
    b->roadFrame = roadAxes(b, reversed);
    b->groundHeight = centre.y;
    lowerOntoRoad(b);
    setSurface(b, b->frozen ? 1 : BWorld_GroundKind(&b->trackPos, 1));
}

// --- road information ------------------------------------------------------------

int32_t Newton_Relocate(carObj *b) { return BWorld_FindSlice(b->position, &b->trackPos, b->frozen ? 0 : 1); }

void Newton_RefreshRoad(carObj *b) {
    if (!b->active)
        return;
    const TrackPos &tp = b->trackPos;
    const int32_t slice = tp.slice;
    // Both conditions are needed: the normal and forward axis are read through surfaceDesc, which
    // may be null.
    const bool polygon = onPolygon(tp) && tp.surfaceDesc;
    b->roadPoint = !b->frozen && polygon ? Newton_TrackPosPoint(tp) : BWorld_SliceCentre(slice);
    if (!b->frozen) {
        if (polygon) {
            const uint8_t *d = tp.surfaceDesc;
            // Doubling a signed 16-bit fraction gives 16.16: 32767 becomes 65534, just under 1.0.
            b->roadNormal = Vec3{2 * loadles16(d), 2 * loadles16(d + 2), 2 * loadles16(d + 4)};
            b->roadForward = Vec3{2 * loadles16(d + 6), 2 * loadles16(d + 8), 2 * loadles16(d + 10)};
        } else {
            b->roadNormal = Newton_SliceUp(slice);
            b->roadForward = Newton_SliceForward(slice);
        }
        b->roadRight = Vec_Cross(b->roadNormal, b->roadForward);
    } else {
        b->roadRight = Newton_SliceRight(slice);
        b->roadNormal = Newton_SliceUp(slice);
        b->roadForward = Newton_SliceForward(slice);
    }
    b->roadHeading = Newton_SliceHeading(slice);
}

void Newton_Reseat(carObj *b) {
    // Nothing more is done unless the edge response reports a change. The impact is then cleared,
    // and the relocation runs before the refresh because the refresh reads trackPos.
    if (!Physics_EdgeResponse(b))
        return;
    b->impactStrength = 0;
    b->impactOther = nullptr;
    Newton_Relocate(b);
    Newton_RefreshRoad(b);
}

void Newton_DistanceLod(carObj *b) {
    const CarList &players = Cars_gPlayerCars;
    // With no player cars, or more than two, no body is frozen and the distance counts as 0.
    if (players.count > 2 || players.count == 0) {
        b->frozen = 0;
        b->lodDistance = 0;
        return;
    }
    const int32_t local = std::clamp(GameSetup_gData.localPlayer, 0, players.count - 1);
    Fix16 d = INT32_MAX;
    int32_t s = INT32_MAX;
    for (int32_t p = 0; p < players.count; ++p) {
        // With two player cars the nearer one decides, so a body close to either stays active.
        const carObj *player = players.cars[players.count == 2 ? p : local];
        d = std::min(d, Vec_GroundLength(player->position.x - b->position.x, player->position.z - b->position.z));
        s = std::min(s, Newton_SliceDistance(player->trackPos.slice, b->trackPos.slice));
    }
    // The larger measure wins, with a slice counted as 4.0: a body 50.0 away in a straight line
    // but 30 slices along the track is at 120.0.
    b->lodDistance = std::max(d, s * (4 << 16));
    if (b->lodDistance > kFreezeDistance) {
        if (!b->frozen)
            setSurface(b, 1);
        // Only the tilt rates are dropped; the yaw rate is left alone.
        b->angularVelocity.x = b->angularVelocity.z = 0;
        b->frozen = 1;
        return;
    }
    if (b->frozen) {
        // Cleared before the calls below, because the relocation and the road refresh both take
        // the simpler path while the body is frozen.
        b->frozen = 0;
        Newton_Relocate(b);
        Newton_RefreshRoad(b);
        Newton_Reseat(b);
        Vec3 n;
        // The stored height is renewed here. Otherwise the next ground contact would take the
        // whole height change since freezing for a sudden climb or fall.
        b->groundHeight = Newton_BodyGroundHeight(b, &n);
        setSurface(b, 1);
        b->groundSpeedY = 0;
        b->impactStrength = 0;
        b->impactOther = nullptr;
        // Sets the body upright above the ground first; lowerOntoRoad then corrects for its
        // orientation, so the lowest corner touches.
        b->position.y = b->groundHeight + b->halfExtents.y;
        lowerOntoRoad(b);
        Cars_ClearCrash(b);
    }
    b->frozen = 0;
}

void Newton_UpdateRoadInfo(carObj *b, ScheduleEntry *) {
    if (!b->active)
        return;
    Newton_DistanceLod(b);
    // A crashed body that has left the polygons keeps its last road point and axes.
    if (b->crashSlice > 0 && !onPolygon(b->trackPos))
        return;
    if (Newton_Relocate(b))
        Newton_RefreshRoad(b);
    if (!b->frozen)
        setSurface(b, BWorld_GroundKind(&b->trackPos, 1));
}

// --- heights and clearances ----------------------------------------------------------

Fix16 Newton_GroundHeight(const Vec3 &p, const Vec3 &n, const Vec3 &rp) {
    Fix16 ny = n.y;
    // Keeps the divisor away from 0 without changing its sign, so a vertical plane still gives a
    // result instead of a division by zero.
    if (std::abs(ny) < 10)
        ny = ny < 0 ? -10 : 10;
    // Solves the plane equation for the height: with a normal of (0.6, 0.8, 0) and a point 4.0
    // along x, the ground lies 0.6 x 4.0 / 0.8 = 3.0 below rp.
    return rp.y - fixdiv(fixmul(n.x, p.x - rp.x) + fixmul(n.z, p.z - rp.z), ny);
}

Fix16 Newton_BodyGroundHeight(const carObj *b, Vec3 *normal) {
    *normal = b->roadNormal;
    // The normal is returned in both cases. On a wall-like road the height would be meaningless,
    // so callers get kNoGroundHeight.
    if (normal->y > kLowNormal)
        return Newton_GroundHeight(b->position, *normal, b->roadPoint);
    return kNoGroundHeight;
}

Fix16 Newton_BoxClearance(const carObj *b, const Vec3 &n, const Vec3 &p) {
    // Takes the centre's distance from the plane and subtracts the box's reach towards it along
    // its three axes. A level box of half height 0.5 with its centre 0.7 up has 0.2 left; a
    // negative result means it has sunk in.
    Fix16 c = Vec_Dot(Vec_Sub(b->position, p), n);
    for (int i = 0; i < 3; ++i)
        c -= std::abs(fixmul(b->halfExtents[i], Vec_Dot(row(b->orientation, i), n)));
    return c;
}

Fix16 Newton_CentreClearance(const carObj *b, const Vec3 &n, const Vec3 &p) {
    // Ignores the orientation, so the result does not change as the body pitches or rolls.
    // Newton_BoxClearance does follow the orientation.
    return Vec_Dot(Vec_Sub(b->position, p), n) - b->halfExtents.y;
}

// --- integration -------------------------------------------------------------------

void Newton_Integrate(carObj *b, ScheduleEntry *) {
    if (!b->active)
        return;
    // One call covers 1/64 of the velocity: 32.0 moves the body by 0.5.
    for (int i = 0; i < 3; ++i)
        b->position[i] += b->velocity[i] / 64;
}

bool Newton_ApplyRotation(carObj *b, Angle16 ax, Angle16 ay, Angle16 az, int32_t countdown, bool coarse) {
    // Tilt steps of 13 or less are left out of the matrix. When yaw is at most 19 as well, the
    // orientation is not touched and nothing is counted.
    const bool tiltX = std::abs(ax) > kLeastTilt, tiltZ = std::abs(az) > kLeastTilt;
    if (!tiltX && !tiltZ && std::abs(ay) <= kLeastYaw)
        return false;
    Mat3 r, step;
    rotatey(r, ay);
    if (tiltX) {
        rotatex(step, ax);
        matmul3(step, r, r);
    }
    if (tiltZ) {
        rotatez(step, az);
        matmul3(r, step, r);
    }
    // Sums the size of the turns since the last clean-up. Repeated fixed-point products slowly
    // pull the rows off unit length and right angles, and large turns force the correction early.
    b->rotationSum += std::abs(ax) + std::abs(ay) + std::abs(az);
    const bool forced = b->rotationSum > kForcedOrthonormal;
    matmul3(b->orientation, r, b->orientation);
    // A fresh body's countdown of 0 counts as run out. The coarse step
    // tests the forced flag first and then leaves the countdown alone.
    bool due = forced;
    if (!(coarse && forced)) {
        // The test keeps a countdown of 0 from wrapping below zero. Starting from 16, the matrix
        // is corrected on the 16th call unless the angle sum forces it sooner.
        if (b->orientCountdown > 0)
            --b->orientCountdown;
        due = due || b->orientCountdown == 0;
    }
    if (due) {
        orthonormalize3(b->orientation);
        b->orientCountdown = static_cast<uint8_t>(countdown);
        b->rotationSum = 0;
    }
    return true;
}

void Newton_Rotate(carObj *b, ScheduleEntry *) {
    if (!b->active)
        return;
    const Vec3 &w = b->angularVelocity;
    Newton_ApplyRotation(b, w.x / 64, w.y / 64, w.z / 64, kFineCountdown, false);
}

void Newton_RotateCoarse(carObj *b, ScheduleEntry *) {
    if (!b->active)
        return;
    // The divisor is half that of Newton_Rotate, so one coarse call turns the body as far as two
    // fine ones.
    const Vec3 &w = b->angularVelocity;
    Newton_ApplyRotation(b, w.x / 32, w.y / 32, w.z / 32, kCoarseCountdown, true);
}

// --- the road frame, tilt and roofs ----------------------------------------------------

void Newton_BuildRoadFrame(carObj *b, const Vec3 &n, Fix16 a) {
    // For an upright body that is not a player's, it is enough to replace the up row. The three
    // rows are then only nearly at right angles.
    if (!isPlayer(b) && a > kUpright) {
        b->roadFrame = b->orientation;
        setRow(b->roadFrame, 1, n);
        return;
    }
    const Vec3 right = row(b->orientation, 0);
    Vec3 r, f;
    // The right axis serves as the base unless the body lies on its side. There it nearly follows
    // the normal and the cross product would shrink towards zero, so the forward axis is used
    // instead.
    if (a >= kHalf || std::abs(Vec_Dot(right, n)) <= kHalf) {
        f = normalised(Vec_Cross(right, n));
        r = normalised(Vec_Cross(n, f));
    } else {
        r = normalised(Vec_Cross(n, row(b->orientation, 2)));
        f = normalised(Vec_Cross(r, n));
    }
    setRow(b->roadFrame, 0, r);
    setRow(b->roadFrame, 1, n);
    setRow(b->roadFrame, 2, f);
}

void Newton_TiltAlign(carObj *b, const Vec3 &n) {
    const Vec3 up = row(b->orientation, 1);
    const Fix16 nUp = Vec_Dot(n, up);
    // An overturned body is aligned by its roof: the flipped up axis is compared with the normal,
    // so it is not rolled back onto its wheels.
    const Fix16 s = nUp > 0 ? kFixOne : -kFixOne;
    // For small angles these are the parts of up x normal: ez is the turn needed about x and ex
    // the turn needed about z. That is why they are assigned crosswise below.
    Fix16 ex = fixmul(s, up.x) - n.x, ez = n.z - fixmul(s, up.z);
    const Fix16 t = isPlayer(b) ? kTiltTolerancePlayer : kTiltToleranceOther;
    Vec3 &w = b->angularVelocity;
    if (std::abs(nUp) > kUpright && std::abs(ex) <= t && std::abs(ez) <= t) {
        // Within tolerance the tilt rates are zeroed, so the body rests instead of trembling about
        // the normal. Yaw is kept.
        w.x = w.z = 0;
        return;
    }
    if (std::abs(ex) > kTiltDamping || std::abs(ez) > kTiltDamping) {
        // An error above 0.1 costs 1.5 % of the speed per call, and one above 0.2 also records a
        // scrape. An ex of 0.25 does both and sets w.z to 0.25.
        b->velocity = Vec_Scale(b->velocity, kTiltSlowCar);
        if (std::abs(ex) > kTiltScrape || std::abs(ez) > kTiltScrape) {
            b->impactStrength = std::min(std::abs(b->velocity.x) + std::abs(b->velocity.z), kScrapeLimit);
            b->impactKind = 0x20003;
            Ffb_ScrapeJolt(b, b->impactStrength);
        }
    }
    w.x = std::clamp(ez, -kTiltClamp, kTiltClamp);
    w.z = std::clamp(ex, -kTiltClamp, kTiltClamp);
}

void Newton_TiltAlignObject(carObj *b, const Vec3 &n) {
    // The body axis most aligned with the normal stands in for up.
    Fix16 d[3];
    for (int i = 0; i < 3; ++i)
        d[i] = Vec_Dot(row(b->orientation, i), n);
    // The forward axis is the default and also takes ties, since the other two must be strictly
    // larger to win.
    int axis = 2;
    if (std::abs(d[1]) > std::abs(d[0]) && std::abs(d[1]) > std::abs(d[2]))
        axis = 1;
    else if (std::abs(d[0]) > std::abs(d[1]) && std::abs(d[0]) > std::abs(d[2]))
        axis = 0;
    const Vec3 up = row(b->orientation, axis);
    const Fix16 s = d[axis] > 0 ? kFixOne : -kFixOne;
    Fix16 ex = fixmul(s, up.x) - n.x, ez = n.z - fixmul(s, up.z);
    Vec3 &w = b->angularVelocity;
    if (std::abs(d[axis]) > kUpright && std::abs(ex) <= kTiltToleranceOther && std::abs(ez) <= kTiltToleranceOther) {
        w.x = w.z = 0;
        return;
    }
    // Objects lose 5 % of their velocity here, more than cars, and record no scrape.
    if (std::abs(ex) > kTiltDamping || std::abs(ez) > kTiltDamping)
        b->velocity = Vec_Scale(b->velocity, kTiltSlowObject);
    w.x = std::clamp(ez, -kTiltClamp, kTiltClamp);
    w.z = std::clamp(ex, -kTiltClamp, kTiltClamp);
}

void Newton_RoofContact(carObj *b, Fix16 h) {
    const int32_t slice = b->trackPos.slice;
    if (slice < 0)
        return;
    // Each half of the byte describes one side of the slice; a roof is looked for when either side
    // is covered.
    const uint8_t sides = sliceOf(slice).sideFlags;
    if ((sides >> 4) != kSideCovered && (sides & 15) != kSideCovered)
        return;
    Fix16 above = kRoofHeight;
    const int32_t track = GameSetup_gData.track;
    // Stretches with a higher roof: on track 4, slice 1400 uses 24.0 and slice 1030 uses 14.0,
    // while its other slices keep 10.0.
    if (track == 4 && slice >= 1395 && slice <= 1439)
        above = 24 << 16;
    else if (track == 4 && slice >= 1005 && slice <= 1065)
        above = 14 << 16;
    else if (track == 8)
        above = 20 << 16;
    if (b->position.y <= h + above)
        return;
    // The roof plane lies the roof's height above the ground under the body.
    Collide_Plane(b, Vec_Scale(b->roadNormal, -kFixOne), Vec3{b->position.x, h + above, b->position.z});
    clampSpin(b, kSpinClamp);
}

// --- ground contact ----------------------------------------------------------------

void Newton_GroundContact(carObj *b, ScheduleEntry *) {
    if (!b->active)
        return;
    if (b->frozen) {
        Vec3 n;
        // A frozen body is set straight on the ground each call, with no gravity, tilt or landing.
        // Track objects sit on the road point itself.
        b->position.y = isTrackObject(b) ? b->roadPoint.y : Newton_BodyGroundHeight(b, &n) + b->halfExtents.y;
        b->airborneCount = 0;
        b->tookOff = 0;
        b->velocity.y = 0;
        return;
    }
    int32_t steps = 0, rate = 0;
    // Distant bodies may be due less often. steps then scales gravity and the airborne count, and
    // rate turns a height difference into a speed, so both must come from this call.
    if (!Schedule_Due(1, kGroundClass, b->lodDistance, b->bodyNumber, &rate, &steps, nullptr))
        return;
    const SimTune &tune = Cars_Tune();
    Fix16 g = b->gravityScale;
    const int32_t slice = b->trackPos.slice;
    // Player cars alone fall at three times the gravity on this stretch of track 7.
    if (isPlayer(b) && GameSetup_gData.track == 7 && slice >= 325 && slice <= 559)
        g *= 3;
    // Reset on each due pass; landingSettle overwrites it while the body is spinning.
    b->spinRecord = kSpinRecord;
    b->velocity.y -= fixmul(steps * kGravityStep, g);

    Vec3 n;
    const Fix16 h = Newton_BodyGroundHeight(b, &n);
    Newton_RoofContact(b, h);
    b->clearance =
        isTrackObject(b) ? Newton_BoxClearance(b, n, b->roadPoint) : Newton_CentreClearance(b, n, b->roadPoint);
    // Only the local value is replaced for a crashed body off the polygons; b->clearance keeps
    // what was measured.
    Fix16 clearance = b->crashSlice > 0 && !onPolygon(b->trackPos) ? kCrashClearance : b->clearance;

    // The ground's vertical speed under the body. It needs the height of the previous pass, so
    // b->groundHeight may be replaced only afterwards.
    Fix16 gv = (h - b->groundHeight) * rate;
    if (b->catchUp > kCatchUpDivide)
        gv = fixdiv(gv, g);
    b->groundHeight = h;

    // The adjusted normal serves the road frame and the tilt. Clearance, landing and the final
    // push out of the road use the unadjusted one.
    Vec3 adjusted = n;
    if (isPlayer(b) && b->airborneCount == 0)
        Cars_AdjustGroundNormal(b, &adjusted);
    const Fix16 nUp = Vec_Dot(n, row(b->orientation, 1));
    b->normalDotUp = nUp;
    Newton_BuildRoadFrame(b, adjusted, nUp);

    b->horizSpeed = Vec_GroundLength(b->velocity.x, b->velocity.z);
    // When the ground drops away too quickly to follow, 4.8 of clearance is added to help the body
    // leave the road. From a smoothed 10.0, a ground speed of -45.0 is a change of -55.0 and
    // passes the -50.0 limit.
    if (gv - b->groundSpeedY < kFallAway || gv < kSteepFall) {
        b->angularVelocity.x = b->angularVelocity.z = 0;
        b->clearance += kFallClearance;
        clearance += kFallClearance;
    }
    // A rise this abrupt is treated as a jump in height, not as a slope to climb. The limit is
    // 16.0 at a speed of 20.0 and 30.0 at a speed of 60.0.
    if (gv - b->groundSpeedY > std::max(b->horizSpeed / 2, kRiseLimit)) {
        b->groundSpeedY = 0;
        gv = 0;
    }
    b->groundSpeedY += fixmul(gv - b->groundSpeedY, gv > 0 ? tune.riseSmoothing : tune.fallSmoothing);
    b->tookOff = 0;

    if (clearance >= kAirborneClearance) {
        // Set only on the pass in which the body leaves the ground, while the count is still 0.
        if (b->airborneCount == 0)
            b->tookOff = 1;
        b->airborneCount = static_cast<uint16_t>(b->airborneCount + steps);
        b->velocity.y -= fixmul(fixmul(steps * kGravityStep, tune.airGravity), g);
        return;
    }
    // A count of 0 means the body was already on the ground; any other value means it is coming
    // down or has not settled.
    if (b->airborneCount == 0) {
        if (isTrackObject(b))
            Newton_TiltAlignObject(b, adjusted);
        else
            Newton_TiltAlign(b, adjusted);
    } else {
        landing(b, n, nUp);
    }
    // Includes negative clearances, so a body below the plane is pushed out. It then takes the
    // ground's smoothed vertical speed, which lets it ride up and down slopes.
    if (b->clearance <= kTouchClearance) {
        if (b->kindFlags & kCarSecondAi)
            b->position.y -= b->clearance;
        else
            b->position = Vec_Sub(b->position, Vec_Scale(n, b->clearance));
        b->clearance = 0;
        b->velocity.y = b->groundSpeedY;
    }
}

// --- corners and walls ---------------------------------------------------------------

void Newton_CornerPoints(carObj *b) {
    Vec3 base;
    // When well aligned, the base is found by going down the normal to the road plane. For a
    // tilted or overturned body that would miss, so the ground height under the centre is used.
    if (b->normalDotUp > kCornerAlignment)
        base = Vec_Sub(b->position, Vec_Scale(b->roadNormal, b->halfExtents.y + b->clearance));
    else
        base = Vec3{b->position.x, b->groundHeight, b->position.z};
    const Vec3 f = row(b->roadFrame, 2), r = row(b->roadFrame, 0);
    // The half extents lose 8 fraction bits here and the products another 8 below. That gives
    // 16.16 again without a 64-bit product.
    const Fix16 l = b->halfExtents.z / 256, w = b->halfExtents.x / 256;
    Vec3 along, across;
    for (int i = 0; i < 3; ++i) {
        along[i] = l * f[i] / 256;
        across[i] = w * r[i] / 256;
    }
    const Vec3 front = Vec_Add(base, along), rear = Vec_Sub(base, along);
    // The order is front left, front right, rear left, rear right. Newton_WallTest relies on it to
    // pick the front or rear pair by index.
    b->corners[0] = Vec_Sub(front, across);
    b->corners[1] = Vec_Add(front, across);
    b->corners[2] = Vec_Sub(rear, across);
    b->corners[3] = Vec_Add(rear, across);
}

void Newton_WallTest(carObj *b) {
    int32_t first = 0, last = 2;
    // Normally only the leading pair is tested: front when moving forwards, rear when reversing.
    // An airborne body, or a track object on track 0, has all four tested.
    if (b->airborneCount > 0 || (isTrackObject(b) && GameSetup_gData.track == 0))
        last = 4;
    else if (b->signedSpeed < 0)
        first = 2, last = 4;
    for (int32_t i = first; i < last; ++i) {
        Vec3 corner = b->corners[i];
        // Fast bodies are probed ahead by 5/256 of their velocity, so they meet the wall before
        // passing it: 64.0 looks 1.25 ahead.
        if (b->horizSpeed > kLookAheadSpeed)
            for (int k = 0; k < 3; ++k)
                corner[k] += static_cast<Fix16>(int64_t{b->velocity[k]} * 5 / 256);
        // A copy, so the search for the corner does not change the body's own track position.
        TrackPos probe = b->trackPos;
        BWorld_FindSlice(corner, &probe, 1);
        // Kind 0 is what counts as a wall; any other kind lets the corner pass.
        if (BWorld_GroundKind(&probe, 1) & 0x3f)
            continue;
        const Vec3 wall = Newton_TrackPosPoint(probe);
        // Points from the wall towards the road point, with the height left out, so the push stays
        // level before it is matched to the slice axis.
        Vec3 d{b->roadPoint.x - wall.x, 0, b->roadPoint.z - wall.z};
        Fix_NormalizeSmall(d);
        const Fix16 across = Vec_Dot(Vec_Sub(wall, b->position), b->roadRight);
        Ffb_WallJolt(b, across > 0 ? 1 : across < 0 ? -1 : 0);
        Newton_WallPush(b, d);
        // Records the corner itself, not the point probed ahead of it.
        b->impactPoint = b->corners[i];
        Ai_OnWallHit(b);
        // One corner is enough: the remaining ones are not tested in this call, so the body is
        // pushed once.
        return;
    }
}

void Newton_WallPush(carObj *b, const Vec3 &direction) {
    Vec3 d = direction;
    const Vec3 across = Newton_SliceRight(b->trackPos.slice);
    const Fix16 along = Vec_Dot(across, d);
    // If the push lies within about 60 degrees of the slice's right axis, that axis replaces it
    // with the matching sign. The push then runs square to the track and does not depend on where
    // the wall polygon's centre is.
    if (std::abs(along) > kWallAxisAlignment)
        d = along < 0 ? Vec_Scale(across, -kFixOne) : across;
    const Fix16 v = std::abs(Vec_Dot(b->velocity, d));
    // Both values are negative, so the minimum is the stronger push: a speed of 32.0 into the wall
    // gives -2.0, and a resting body still gets -0.03.
    const Fix16 push = std::min(-v / 16, kLeastWallPush);
    const Vec3 tangent{-d.z, 0, d.x};
    // The rows are the push direction, world up and the tangent, which is the push direction
    // turned a quarter in the ground plane.
    const Mat3 frame{{{d.x, d.y, d.z}, {0, kFixOne, 0}, {tangent.x, tangent.y, tangent.z}}};
    const Fix16 bounce = Physics_WallBounce(b, push, frame);
    Physics_SetWallKind(4);
    Physics_WallTorque(b, bounce, tangent);
}
