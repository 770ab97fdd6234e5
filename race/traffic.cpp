// Traffic cars: each belongs to a reference player car and lives in a
// window of track around it; out of range it is re-assigned, re-spawned
// near a player or parked out of sight until it may come back.
#include "ai.h"
#include "ai_internal.h"

#include "bworld.h"
#include "cars.h"
#include "display/display.h"
#include "gamesetup.h"
#include "newton.h"
#include "sim.h"

#include <algorithm>

namespace {

// Moves traffic cars between the road and a parked pool. Traffic_Check looks for a new reference
// player once a car has drifted from its old one, then leaves the car where it is, sends it
// through Traffic_Spawn or hands it to Traffic_Park. Traffic_ParkedStep counts a parked car down
// and brings it back through release(). They share the race order, the random generator, where an
// added or dropped draw shifts the later values, and the parked count.
constexpr int32_t kParkingSlice = 5;
constexpr Fix16 kParkingHeight = 400 << 16;
constexpr Fix16 kParkingStep = 10 << 16;

}  // namespace

// Gives bits 8 to 23 of the generator's last product, 0 to 65535, so (draw * n) >> 16 lies in 0 to
// n - 1.
int32_t Ai_Draw() {
    GameSetup_Random();
    return (static_cast<uint32_t>(GameSetup_gRandom.lastProduct) >> 8) & 0xFFFF;
}

void Traffic_Park(carObj *car) {
    const int32_t r = Ai_Draw();
    car->active = 0;
    car->ai.respawnCountdown = ((r * Ai_gRace.respawnDelay) >> 16) + 1;
    const int32_t slice = BWorld_WrapSlice(kParkingSlice);
    Vec3 at = BWorld_SliceCentre(slice);
    at.y += kParkingHeight + kParkingStep * car->objectNumber;
    car->position = at;
    BWorld_ResetPos(&car->trackPos, slice);
    car->progressKey = kParkingSlice;
    car->laps = car->backCrossings = 0;
    car->velocity = car->angularVelocity = Vec3{};
    // Pairs with the decrement in release(); Traffic_ParkedStep works out the cars on the road
    // from this count.
    ++Ai_gRace.parked;
    car->ai.flagsA |= kAiParkedBit;
}

namespace {

constexpr Fix16 kOne = kFixOne;
constexpr Fix16 kNear = 200 << 16;
constexpr Fix16 kInRange = 244 << 16;
constexpr int32_t kFarSlices = 100;
// One slice beyond 60, the farthest spawn distance Traffic_Spawn draws.
constexpr int32_t kSpawnCheckSlices = 61;

const GameSetupData &setup() { return GameSetup_gData; }
bool isPlayer(const carObj *car) { return car->kindFlags & kCarPlayer; }

Fix16 groundDistance(const carObj *a, const carObj *b) {
    return Vec_GroundLength(a->position.x - b->position.x, a->position.z - b->position.z);
}

bool nearAnyPlayer(const carObj *car) {
    for (int32_t i = 0; i < Cars_gPlayerCars.count; ++i)
        if (groundDistance(car, Cars_gPlayerCars.cars[i]) < kNear)
            return true;
    return false;
}

// The % operator keeps the sign of i, hence the second turn: -1 of 8 gives 7. n must not be 0.
int32_t wrapIndex(int32_t i, int32_t n) { return ((i % n) + n) % n; }

}  // namespace

void Traffic_Check(carObj *car) {
    CarAiBlock &ai = car->ai;
    carObj *reference = ai.referenceCar ? ai.referenceCar : car;
    if (reference != car && groundDistance(car, reference) < kInRange)
        return;
    const CarList &order = Cars_gRaceOrder;
    const int32_t n = order.count;
    const bool forward = car->racePlace > reference->racePlace;
    if (forward)
        ai.flagsB &= static_cast<uint8_t>(~kAiSeenAheadBit);
    else
        ai.flagsB |= kAiSeenAheadBit;
    carObj *candidate = nullptr;
    bool far = false;
    const int32_t step = forward ? 1 : -1;
    // Tries the places between the reference and the car and stops at the first player: from 2 to
    // 6 it looks at 3, 4 and 5. A car that is its own reference walks down the whole order, so
    // place 0 of 8 tries 7 down to 1.
    for (int32_t i = reference->racePlace + step; n > 0 && i != car->racePlace; i = wrapIndex(i + step, n)) {
        carObj *other = order.cars[wrapIndex(i, n)];
        if (other == car)
            break;
        if ((other->kindFlags & kCarTrackObject) || !isPlayer(other))
            continue;
        candidate = other;
        const int32_t ahead = Ai_SliceDelta(car->trackPos.slice, other->trackPos.slice) * Ai_RaceDir();
        far = forward ? ahead > kFarSlices : -ahead > kFarSlices;
        break;
    }
    if (!candidate) {
        Traffic_Park(car);
        return;
    }
    const carObj *old = reference;
    ai.referenceCar = candidate;
    // Near a player only the reference changes, so the car does not jump away at close range.
    if (nearAnyPlayer(car))
        return;
    if (groundDistance(candidate, old) < kNear && !far && Cars_gPlayerCars.count >= 2)
        return;
    // The count of 1 from release() allows one respawn here; the next time it drops below zero and
    // the car is parked.
    if (--ai.recycleCount < 0)
        Traffic_Park(car);
    else
        Traffic_Spawn(car);
}

void Traffic_Spawn(carObj *car) {
    CarAiBlock &ai = car->ai;
    const TrafficConfig &config = Ai_gRace.config;
    carObj *reference = ai.referenceCar ? ai.referenceCar : car;
    // When the reference is slow, stopped or going the wrong way, the seen-ahead bit copies the
    // against-flow bit, and a count of 0 makes the next recycling a parking.
    if (reference->ai.trackSpeed * Ai_RaceDir() < 4 * kOne) {
        ai.recycleCount = 0;
        ai.flagsB = static_cast<uint8_t>((ai.flagsB & ~kAiSeenAheadBit) |
                                         ((ai.flagsB & kAiAgainstFlowBit) ? kAiSeenAheadBit : 0));
    }
    if (Ai_gRace.oneWay)
        ai.flagsB &= static_cast<uint8_t>(~kAiAgainstFlowBit);
    const bool seenAhead = ai.flagsB & kAiSeenAheadBit;
    const int32_t c = seenAhead != (setup().reversed != 0) ? 1 : -1;
    const CarList &order = Cars_gRaceOrder;
    const int32_t n = order.count;
    const int32_t r = Ai_Draw();
    int32_t at = reference->racePlace + c + ((r * n) >> 16);
    // A player within 200 units of the point 61 slices from the reference would be close to the
    // new car. That player then becomes the reference and the point is measured from there.
    for (int32_t k = 0; k < n - 1; ++k, at += c) {
        carObj *other = order.cars[wrapIndex(at, n)];
        if (!isPlayer(other))
            continue;
        const Vec3 centre = BWorld_SliceCentre(BWorld_WrapSlice(reference->trackPos.slice + kSpawnCheckSlices * c));
        if (Vec_GroundLength(other->position.x - centre.x, other->position.z - centre.z) >= kNear)
            break;
        reference = other;
    }
    ai.referenceCar = reference;
    int32_t distance = 50 + ((Ai_Draw() * 11) >> 16);
    const bool oncoming = ai.flagsB & kAiAgainstFlowBit;
    if (setup().reversed && !oncoming)
        distance = -distance;
    const int32_t slice = BWorld_WrapSlice(reference->trackPos.slice + c * distance);
    const TrackSlice &s = BWorld_gSlices[slice];
    const bool right = Ai_TravelSign(car) * Ai_gRace.trafficSide == 1;
    const int32_t lanes = right ? (s.laneCounts & 15) : (s.laneCounts >> 4);
    const int32_t k = (Ai_Draw() * lanes) >> 16;
    const Fix16 width = (right ? s.rightLaneWidth : s.leftLaneWidth) * (kOne / 2);
    // The centre of lane k: a stored width of 8 makes a lane of 4.0, so lane 1 on the left lies at
    // -6.0 before the bias. The bias added is the one from before this call; the new one is drawn
    // below.
    ai.targetOffset = (right ? 1 : -1) * (k * width + width / 2) + ai.lateralBias;
    ai.speedFactor = config.speedFactors[(Ai_Draw() >> 8) & 3];
    ai.lateralBias = config.lateralBiases[(Ai_Draw() >> 8) & 3];
    Fix16 target = 0, speed = 0;
    if (oncoming) {
        target = speed = -Ai_OncomingBand(reference);
    } else {
        target = Ai_TrafficLimit((reference->ai.planarSpeed + config.cruiseSpeed) / 2, ai.speedFactor);
        speed = (car->kindFlags & kCarOpponent) ? 0 : target;
    }
    if (setup().reversed)
        target = -target, speed = -speed;
    ai.targetSpeed = target;
    ai.trackSpeed = speed;
    Newton_PlaceOnTrack(car, oncoming != (setup().reversed != 0) ? 1 : 0, slice, Vec3{ai.targetOffset, kOne / 2, 0});
    ai.smoothedOffset = ai.lateralOffset = ai.targetOffset;
    ai.speedFactor = config.speedFactors[(Ai_Draw() >> 8) & 3];
    // Takes only the size of speed, since the orientation row, read after the placement, gives the
    // direction.
    car->velocity = Vec_Scale(Vec3{car->orientation[2][0], car->orientation[2][1], car->orientation[2][2]},
                              speed < 0 ? -speed : speed);
    car->angularVelocity = Vec3{};
    car->crashSlice = 0;
    car->slideState = 0;
    ai.shiftCountdown = 0;
    ai.driveDirection = 1;
}

namespace {

void release(carObj *car) {
    CarAiBlock &ai = car->ai;
    ai.recycleCount = 1;
    ai.flagsA &= static_cast<uint8_t>(~kAiParkedBit);
    ai.flagsB |= kAiSeenAheadBit;
    --Ai_gRace.parked;
    Ai_Draw();
    // This is the top bit of the draw just made, so no other draw may come between.
    const bool oncoming = (static_cast<uint32_t>(GameSetup_gRandom.lastProduct) >> 23) & 1;
    ai.flagsB = static_cast<uint8_t>(oncoming ? (ai.flagsB | kAiAgainstFlowBit) : (ai.flagsB & ~kAiAgainstFlowBit));
    Ai_Draw();  // drawn and not used
    R3DCar_CycleFrame(car);
    const CarList &order = Cars_gRaceOrder;
    for (int32_t i = order.count - 1; i >= 0; --i)
        if (isPlayer(order.cars[i])) {
            ai.referenceCar = order.cars[i];
            break;
        }
    car->active = 1;
    Traffic_Spawn(car);
}

}  // namespace

void Traffic_ParkedStep(carObj *car, int32_t steps) {
    if (car->kindFlags & kCarThirdAi)
        return;  // parked for good
    int32_t p = 0;
    for (int32_t i = 0; i < Cars_gRacers.count; ++i)
        p = std::max<int32_t>(p, Cars_gRacers.cars[i]->progressKey);
    // Past tick 1472 the clock replaces progress below 700, so standing racers do not hold traffic
    // back: tick 1473 gives 961 / 64 = 15, then 450 / 4 = 112.
    if (p < 700 && Sim_gTick > 1472)
        p = (Sim_gTick - 512) / 64 * 30 / 4;
    if (setup().optionBits & 4)
        p += 200;
    if (p < 700 && Cars_gSecondAi.count > 0) {
        const int32_t k = car->objectNumber - Cars_gSecondAi.cars[0]->objectNumber;
        // Staggers the cars by their number: k = 3 with three opponents waits for a progress of
        // 325. The countdown stands still until then.
        if (p < 125 + 50 * (k + (Cars_gOpponents.count > 2 ? 1 : 0)))
            return;
    }
    CarAiBlock &ai = car->ai;
    ai.respawnCountdown -= steps;
    if (ai.respawnCountdown > 0)
        return;
    // Cars neither third-AI nor parked count as on the road. At the limit the countdown is set to
    // 1, so the next step tries again.
    const int32_t active = Cars_gSecondAi.count - Cars_gThirdAi.count - Ai_gRace.parked;
    if (active < Ai_gRace.maxTraffic)
        release(car);
    else
        ai.respawnCountdown = 1;
}
