// Movable track objects: the placement file and records.
#include "props.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "bworld.h"
#include "bworld_internal.h"
#include "canim.h"
#include "cars.h"
#include "collide.h"
#include "frontend/frontend.h"
#include "newton.h"
#include "simhash.h"
#include "trackcheck.h"

PropPlacement Props_gPlacements[kPropsMax];
// Valid entries at the start of Props_gPlacements; the slots beyond it may hold leftovers of a
// failed read.
int32_t Props_gCount;

namespace {

// Vehicle, slice, x, y, z and heading, each a little-endian 32-bit word.
constexpr int32_t kEntryWords = 6;
constexpr int32_t kEntrySize = 4 * kEntryWords;
constexpr size_t kNameSize = 280;

char Props_gName[kNameSize];

constexpr int32_t kKnockableSize = 20;
constexpr int32_t kKnockable = 2;
// The first state byte holds either one of these marks or, below kCanSlots, the animation slot of
// a fall in progress.
constexpr uint8_t kAtRest = 255, kLying = 254;
constexpr int32_t kKnockSpeed = 11, kFastKnockSpeed = 25;
constexpr int32_t kSlowFallPath = 2, kFastFallPath = 3;
constexpr int32_t kPlayOnce = 2;
constexpr int32_t kCarNumberMask = 31;
// Settling: the damping on the ground, and while slow and low above it.
constexpr int32_t kGroundDamping = 230, kLowDamping = 248;
constexpr Fix16 kLowClearance = kFixOne / 2;
constexpr int32_t kNoGround = 0, kOffRoad = 14;

// The division truncates towards zero, so repeated damping brings small values fully to rest.
Fix16 damped(Fix16 v, int32_t factor) { return static_cast<Fix16>(int64_t{v} * factor / 256); }

void damp(Vec3 &v, int32_t factor) {
    for (int k = 0; k < 3; ++k)
        v[k] = damped(v[k], factor);
}

const uint8_t *knockablesOf(const TrackPos *trackPos) {
    // A missing position, chunk or record ends in null, which callers take as no objects.
    const uint8_t *chunk = trackPos ? Stream_FindChunkRecord(BWorld_gState.stream, trackPos->chunk) : nullptr;
    return chunk ? Chunk_FindRecord(chunk, kRecKnockables) : nullptr;
}

}  // namespace

int32_t BWorld_KnockableCount(const TrackPos *trackPos) {
    const uint8_t *record = knockablesOf(trackPos);
    return record ? Rec_Count(record) : 0;
}

int32_t BWorld_KnockableEntry(const TrackPos *trackPos, int32_t i, Vec3 *posOut, int16_t *idOut) {
    const uint8_t *record = knockablesOf(trackPos);
    // On failure the outputs stay untouched.
    if (!record || i < 0 || i >= Rec_Count(record))
        return -1;
    const uint8_t *e = record + 8 + kKnockableSize * i;
    *posOut = {loadles32(e), loadles32(e + 4), loadles32(e + 8)};
    *idOut = loadles16(e + 12);
    return 0;
}

// Returns 0 when there is nothing to hit, including an object already falling or lying, 1 when the
// object stands firm, and -1 when it is knocked over.
int32_t BWorld_KnockObject(carObj *car, int32_t i) {
    const uint8_t *record = knockablesOf(&car->trackPos);
    if (!record || i < 0 || i >= Rec_Count(record))
        return 0;
    const uint8_t *e = record + 8 + kKnockableSize * i;
    // The mask keeps an index from the track data inside the table, which relies on kObjectStates
    // being a power of two.
    uint8_t *state = BWorld_gObjectStates[loadle16(e + 14) & (kObjectStates - 1)];
    if (state[0] != kAtRest)
        return 0;
    // The sum of both parts stands in for the length, so 8 and 6 count as 14, not 10. Computer
    // cars knock objects over at any speed.
    const int32_t speed = (std::abs(car->velocity.x) + std::abs(car->velocity.z)) / kFixOne;
    const int32_t least = car->kindFlags & kCarComputer ? 0 : kKnockSpeed;
    if (e[19] != kKnockable || speed < least)
        return 1;
    const int32_t slot = CanAnim_Start(speed < kFastKnockSpeed ? kSlowFallPath : kFastFallPath);
    // With no animation slot to be had the object drops straight to lying, so the hit still
    // counts.
    if (slot < 0) {
        state[0] = kLying;
        return -1;
    }
    // Turns 1024 steps a turn into a byte: -256 becomes -64 and, masked, 192.
    const int32_t heading = (fixatan2(car->velocity.x, car->velocity.z) / 4) & 0xFF;
    state[0] = static_cast<uint8_t>(slot);
    state[1] = static_cast<uint8_t>(heading);
    state[2] = 0;
    CanAnim_SetParams(slot, kPlayOnce, 0, heading);
    return -1;
}

bool Props_ReadPlacement(const uint8_t *bytes, int64_t size, int32_t limit, PropPlacement *out, int32_t *count,
                         TrackCheck &check) {
    *count = 0;
    if (size < 4)
        return check.fail("%lld bytes hold no object count", static_cast<long long>(size));
    // Objects past the limit are ignored and a negative count reads as none.
    const int32_t n = std::clamp(loadles32(bytes), 0, std::max(limit, 0));
    // Counts whole entries: 100 bytes hold (100 - 4) / 24 = 4.
    if ((size - 4) / kEntrySize < n)
        return check.fail("%lld bytes hold fewer than the %d objects read", static_cast<long long>(size), n);
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t *e = bytes + 4 + int64_t{kEntrySize} * i;
        const int32_t vehicle = loadles32(e);
        // An unknown vehicle rejects the whole file. The count is still 0 then, although earlier
        // entries have been written.
        if (vehicle < 0 || vehicle >= kCarEndMarkerRow)
            return check.fail("object %d is vehicle %d, no row of the car tag table", i, vehicle);
        PropPlacement &p = out[i];
        p = PropPlacement{};
        p.player.car = vehicle;
        p.player.driverKind = kPropsPlayerKind;
        p.slice = loadles32(e + 4);
        p.x = loadles32(e + 8);
        p.y = loadles32(e + 12);
        p.z = loadles32(e + 16);
        p.heading = loadles32(e + 20);
    }
    *count = n;
    return true;
}

const char *Props_FileName() {
    // The name lives in one static buffer, so the next call overwrites it. Track 3 ends in
    // Sm03.dat.
    std::snprintf(Props_gName, sizeof Props_gName, "%sSm%02d.dat", InstallText_Line(kInstallPathFolder),
                  GameSetup_gData.track);
    return Props_gName;
}

void Props_Load() {
    Props_gCount = 0;
    const char *name = Props_FileName();
    int32_t size = 0;
    auto *bytes = static_cast<uint8_t *>(Trvx_loadfileadr(name, &size));
    TrackCheck check;
    const int32_t limit = std::min(GameSetup_gData.movableObjects, kPropsMax);
    // A file that could not be loaded is no error: the track simply has no movable objects. Only a
    // damaged one stops the game.
    const bool sound = !bytes || Props_ReadPlacement(bytes, size, limit, Props_gPlacements, &Props_gCount, check);
    BWorld_Free(bytes);
    if (!sound)
        FATALERROR("Track file %s is damaged: %s\n", name, check.why);
    // The setup's count is replaced by the number actually read, which may be lower.
    GameSetup_gData.movableObjects = Props_gCount;
    Cars_gTrackObjectHooks = {Props_Record, Props_Place, Props_Physics, Props_Settle};
}

void BWorld_EndFalls() {
    for (auto &state : BWorld_gObjectStates) {
        if (state[0] >= kCanSlots)
            continue;
        Vec3 p;
        Mat3 m;
        // Falls still playing are left alone. The others stop their slot first, because the next
        // line overwrites the only place its number is kept.
        if (CanAnim_Peek(state[0], &p, &m) == 1)
            continue;
        CanAnim_Stop(state[0]);
        state[0] = kLying;
    }
}

void Props_HashState(SimHash *hash) {
    for (const auto &state : BWorld_gObjectStates) {
        // For a fall the slot's contents are hashed instead of its number, so equal falls in
        // different slots hash alike.
        if (state[0] < kCanSlots) {
            const CanAnimSlot &slot = CanAnim_gSlots[state[0]];
            for (int32_t word : {slot.path, slot.startTick, slot.extra})
                SimHash_Add32(hash, word);
        } else {
            SimHash_Add32(hash, state[0]);
        }
        SimHash_Add32(hash, state[1] | state[2] << 8);
    }
}

GameSetupPlayer *Props_Record(int32_t i) { return i >= 0 && i < Props_gCount ? &Props_gPlacements[i].player : nullptr; }

void Props_Place(carObj *car) {
    // Objects are numbered after the cars: with 8 cars, body 10 is placement 2.
    const int32_t i = (car->bodyNumber & kCarNumberMask) - GameSetup_gData.carCount;
    if (i < 0 || i >= Props_gCount)
        FATALERROR("Props_Place: object %d has no placement record", car->bodyNumber & kCarNumberMask);
    const PropPlacement &p = Props_gPlacements[i];
    BWorld_ResetPos(&car->trackPos, BWorld_WrapSlice(p.slice));
    car->position = {p.x, p.y, p.z};
    // A frozen object is skipped by both Props_Physics and Props_Settle.
    car->frozen = 1;
    rotatey(car->orientation, static_cast<Angle16>(p.heading));
    // The road under it as placing a car on the track finds it: the
    // update alone keeps no road point while the slice stays the same.
    Newton_UpdateRoadInfo(car);
    Newton_RefreshRoad(car);
}

void Props_Physics(carObj *car, ScheduleEntry *) {
    if (car->frozen)
        return;
    // An object has no drive or tyres; only its velocity along its own axes, the rows of the
    // orientation, is refreshed.
    const Mat3 &m = car->orientation;
    for (int r = 0; r < 3; ++r)
        car->localVelocity[r] = Vec_Dot(Vec3{m[r][0], m[r][1], m[r][2]}, car->velocity);
}

void Props_Reseat(carObj *car) {
    car->velocity = car->angularVelocity = Vec3{};
    const Fix16 ground = Newton_GroundHeight(car->position, car->roadNormal, car->roadPoint);
    // The lowest corner's height against the centre (negative).
    const Fix16 lowest = Newton_BoxClearance(car, car->roadNormal, car->position);
    // With the ground at 10.0 and the lowest corner at -0.5 the centre goes to 10.5, so that
    // corner just touches.
    car->position.y = ground - lowest;
    car->clearance = 0;
}

void Props_Settle(carObj *car, ScheduleEntry *) {
    if (car->frozen)
        return;
    // On the ground an object loses about a tenth of its motion per call, low above it about 3
    // percent, and higher up none.
    if (car->airborneCount == 0) {
        damp(car->velocity, kGroundDamping);
        damp(car->angularVelocity, kGroundDamping);
    } else if (car->clearance < kLowClearance) {
        damp(car->velocity, kLowDamping);
        damp(car->angularVelocity, kLowDamping);
    }
    bool counting = car->crashRespawn > 0;
    // A hard hit tumbles the object and restarts the countdown, even if one is already running.
    if (car->impactStrength > Cars_Tune().impactLimit) {
        Collide_CrashTumble(car);
        car->crashRespawn = kPropsSettleTicks;
        counting = true;
    }
    // No status task runs for an object: the hit is taken here, once.
    car->impactStrength = 0;
    car->impactOther = nullptr;
    car->impactKind = 0;
    // When the countdown ends the object is stopped and set on the ground.
    if (counting && --car->crashRespawn == 0)
        Props_Reseat(car);
    // An object still off the road, or with crashSlice set, starts a new countdown, which first
    // drops on the next call.
    if (car->crashRespawn == 0 &&
        (car->surfaceKind == kNoGround || car->surfaceKind == kOffRoad || car->crashSlice != 0))
        car->crashRespawn = kPropsSettleTicks;
}
