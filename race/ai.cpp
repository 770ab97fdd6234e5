// Computer drivers: the target speed and the lane. Several times a second
// every computer car works out how fast it wants to go (the track's speed
// table scaled by catch-up and corners, or the traffic's own speeds) and
// which lane to take: 18 rules vote on moving one lane left, staying or
// moving one lane right, and the winner gives the target offset; the cars
// ahead cap the target speed.
#include "ai.h"
#include "ai_internal.h"

#include <algorithm>
#include <cstdlib>

#include "audio/audio.h"
#include "bworld.h"
#include "cars.h"
#include "gamesetup.h"
#include "newton.h"
#include "schedule.h"
#include "sim.h"
#include "standings.h"

// Apart from the leader and the lane masks, which are kept across cars, these are working values
// of the car handled last. Ai_UpdateTargets stores headingError, read by racingSpeed and
// playerLine; Ai_ChooseLane fills the cars ahead, their speed caps, blockedSide, the totals and
// the chosen lane.
AiDecisions Ai_gDecisions;

namespace {

constexpr Fix16 kOne = kFixOne;

// Lanes 0 to 6 lie left of the centre line and 7 to 13 right of it, so 6 and 7 are the two inner
// lanes.
constexpr int32_t kLanes = 14;
constexpr int32_t kDriverClass = 0;

// The values index Vote::table, so a new row also needs a larger table. All rows are summed with
// equal weight; a rule's strength lies in the amounts it adds.
enum Row : int32_t {
    kRowSpeedA,
    kRowTargetA,
    kRowSpeedB,
    kRowTargetB,
    kRowLaneEnds,
    kRowFinished,
    kRowClosesAhead,
    kRowObjects,
    kRowClosedHere,
    kRowTraffic,
    kRowTrafficStay,
    kRowMargins,
    kRowAlongside,
    kRowFreeLanes,
    kRowSpeedLine,
    kRowPlayerLine,
    kRowKeepSide,
    kRowPursuit,
};
// Column c stands for the lane car->ai.lane - 1 + c, a relation the rules below rely on.
enum Column : int32_t { kLeft, kStay, kRight };

// Bits of the set-up's second option byte (+0x21).
constexpr uint32_t kOptionLeaderDuel = 0x100;  // bit 0: opponents duel the leading player
constexpr uint32_t kOptionTrafficHorns = 0x400;  // bit 2: traffic sounds its horn at the car ahead

const GameSetupData &setup() { return GameSetup_gData; }
bool isOpponent(const carObj *car) { return car->kindFlags & kCarOpponent; }
bool isPlayer(const carObj *car) { return car->kindFlags & kCarPlayer; }
// A player's car that its player drives (not one the computer drives).
bool humanDriven(const carObj *car) { return isPlayer(car) && !(car->kindFlags & kCarComputer); }
bool crashed(const carObj *car) { return car->crashSlice != 0 || car->crashRespawn > 0; }
bool trafficPresent() { return Cars_gSecondAi.count > 0 && Ai_gRace.maxTraffic > 0; }

// A horn request to the car sounds (heard only when the car is one of the
// nearest cars of a view): the blasts, their on ticks and their gap.
void requestSound(const carObj *car, int32_t blasts, int32_t onTicks, int32_t gapTicks) {
    CarSnd_RequestSpecial(car->objectNumber, blasts, onTicks, gapTicks);
}

// The index is wrapped here, so callers may pass slices beyond either end of the track.
const TrackSlice &sliceOf(int32_t slice) { return BWorld_gSlices[BWorld_WrapSlice(slice)]; }

// Both counts share one byte: 0x23 means two lanes on the left and three on the right.
int32_t leftLanes(const TrackSlice &s) { return s.laneCounts >> 4; }
int32_t rightLanes(const TrackSlice &s) { return s.laneCounts & 15; }
// The byte counts half units, so 7 stands for a width of 3.5.
Fix16 laneWidth(uint8_t byte) { return byte * (kOne / 2); }
Fix16 halfWidthOf(uint16_t w) { return static_cast<Fix16>(w) * 256; }

// With two left and three right lanes, lanes 5 to 9 exist, and outsideLane holds for 4 and 10, the
// strips just beside them.
bool laneExists(const TrackSlice &s, int32_t lane) { return lane >= 7 - leftLanes(s) && lane <= rightLanes(s) + 6; }
bool outsideLane(const TrackSlice &s, int32_t lane) { return lane == 6 - leftLanes(s) || lane == rightLanes(s) + 7; }

// Whether the lane is open in the slice's mask.
bool laneOpen(const TrackSlice &s, int32_t lane) {
    // The mask runs from the left: lane 0 is bit 14 and lane 13 is bit 1. Bit 15 answers for
    // anything further left and bit 0 for anything further right, so a candidate lane of -1 or 14
    // can be asked about too.
    const int32_t bit = lane >= 14 ? 0 : lane < 0 ? 15 : 14 - lane;
    return (s.laneMask >> bit) & 1;
}

Fix16 progressOf(const carObj *car) { return car->progressKey; }

Fix16 raceSpeed(const carObj *car) { return car->ai.trackSpeed * Ai_RaceDir(); }

int32_t startMargin() {
    const int32_t opponents = Cars_gOpponents.count;
    // One opponent gives 50, two to four give 200 and more give 400; on a reversed track each is
    // 26 less, such as 374.
    int32_t k = opponents <= 1 ? 50 : opponents <= 4 ? 200 : 400;
    return setup().reversed ? k - 26 : k;
}

}  // namespace

// --- helpers the other computer-driver modules share ----------------------------------------

int32_t Ai_SliceDelta(int32_t a, int32_t b) {
    // At least 1, so the remainder below does not divide by zero when there are no slices.
    const int32_t n = std::max(BWorld_gSliceCount, 1);
    int32_t d = (a - b) % n;
    // Brings the difference to the shorter way round the loop. With 100 slices, slice 2 against
    // slice 98 gives -96, which becomes 4: two slices past the start are four ahead, not 96
    // behind.
    if (d <= -n / 2)
        d += n;
    if (d > n / 2)
        d -= n;
    return d;
}

int32_t Ai_LaneOf(Fix16 offset, int32_t slice) {
    const TrackSlice &s = sliceOf(slice);
    const bool left = offset < 0;
    const int32_t base = left ? 6 : 7;
    // The doubled width byte picks the reciprocal from the table; the clamp keeps the index within
    // 0 to 79.
    const int32_t widthIndex = std::clamp(2 * (left ? s.leftLaneWidth : s.rightLaneWidth), 0, 79);
    // The product needs 64 bits. Division truncates towards zero, so an offset within the first
    // lane on either side gives 0 and the base lane; one lane further left gives -1 and lane 5.
    const int32_t units = static_cast<int32_t>((int64_t{offset} * Ai_gRace.reciprocal[widthIndex]) / kOne / kOne);
    return std::clamp(base + units, 0, kLanes - 1);
}

int32_t Ai_LaneMask(const carObj *car) {
    const int32_t slice = car->trackPos.slice;
    const Fix16 hw = car->halfExtents.x, offset = car->ai.lateralOffset;
    // The body is taken half a unit narrower on each side, so a car that merely brushes the next
    // lane does not occupy it.
    const Fix16 a = offset - hw + kOne / 2, b = offset + hw - kOne / 2;
    const TrackSlice &s = sliceOf(slice);
    const Fix16 leftEdge = -halfWidthOf(s.leftHalfWidth), rightEdge = halfWidthOf(s.rightHalfWidth);
    // A car more than a lane's width beyond the road edge occupies no lane, and the lane searches
    // of other cars then pass it over.
    if (a < leftEdge - laneWidth(s.leftLaneWidth) || b > rightEdge + laneWidth(s.rightLaneWidth))
        return 0;
    int32_t mask = 0;
    // Sets a bit for each lane the body touches: lanes 7 and 8 give 0x180.
    for (int32_t lane = Ai_LaneOf(a, slice); lane <= Ai_LaneOf(b, slice); ++lane)
        mask |= 1 << lane;
    return mask;
}

bool Ai_StartPhase(const carObj *car, int32_t margin) {
    const TrackSlice &s = sliceOf(car->trackPos.slice);
    if (outsideLane(s, car->ai.lane))
        return false;
    // The 14 per place offsets the grid position. With five or more opponents, margin 0 and place
    // 3, the phase lasts while progress is at most 400 - 42 = 358.
    return progressOf(car) + 14 * car->racePlace <= margin + startMargin();
}

// --- the leader and the catch-up -------------------------------------------------------------

int32_t Ai_CatchUpBucket(int32_t gap) { return std::clamp(gap / 15, -10, 10) + 10; }

void Ai_ResetDecisions() { Ai_gDecisions = AiDecisions{}; }

void Ai_FindLeader() {
    AiDecisions &d = Ai_gDecisions;
    d.leader = nullptr;
    for (int32_t i = 0; i < Cars_gPlayerCars.count; ++i) {
        carObj *car = Cars_gPlayerCars.cars[i];
        // The strict comparison leaves a tie with the car listed first. Only player cars can lead;
        // without one the leader is null and its index -1.
        if (!d.leader || progressOf(car) > progressOf(d.leader))
            d.leader = car;
    }
    d.leaderIndex = d.leader ? d.leader->objectNumber : -1;
}

namespace {

const carObj *leader() { return Ai_gDecisions.leader; }

int32_t bucketOf(const carObj *car) {
    // A bucket covers 15 units of progress: a car 50 behind the leader gives -50 / 15 = -3 and
    // bucket 7. Without a leader the gap is 0, which is the middle bucket, 10.
    return Ai_CatchUpBucket(progressOf(car) - (leader() ? progressOf(leader()) : progressOf(car)));
}

Fix16 rampIn(Fix16 f, int32_t progress) {
    const int32_t *t = Ai_gRampThresholds[Ai_RampRow(setup().laps)];
    // Only the deviation from 1 is phased in, so boosts and brakes grow alike. A factor of 1.2
    // gives 1 up to the first threshold, then 1.05, 1.1, 1.15 and finally 1.2.
    const Fix16 deviation = f - kOne;
    if (progress > t[3])
        return f;
    if (progress > t[2])
        return kOne + fixmul(deviation, Ai_Fix(0.75));
    if (progress > t[1])
        return kOne + deviation / 2;
    if (progress > t[0])
        return kOne + deviation / 4;
    return kOne;
}

Fix16 distanceCatchUp(const carObj *car) {
    const Personality *p = car->ai.personality;
    const carObj *lead = leader();
    if (!p || !lead)
        return kOne;
    const int32_t gap = progressOf(car) - progressOf(lead);
    Fix16 f = p->catchUp[bucketOf(car)];
    // More than 30 away from the leader, the race's strength is applied in opposite directions: as
    // it is to a factor of at least 1, inverted to one below.
    if (std::abs(gap) > 30)
        f = f >= kOne ? fixmul(f, Ai_gRace.strength) : fixmul(f, Ai_gRace.strengthInverse);
    const bool leaderSlow = raceSpeed(lead) < 2 * kOne;
    // The catch-up is dropped when the leader stands crashed, when a car behind a crashed leader
    // would be sped up, and when a car is ahead of a slow leader.
    if ((leaderSlow && crashed(lead)) || (gap < 0 && crashed(lead) && f > kOne) || (leaderSlow && gap > 0))
        return kOne;
    return rampIn(f, progressOf(car));
}

bool playerNear(const carObj *car, int32_t slices) {
    for (int32_t i = 0; i < Cars_gPlayerCars.count; ++i)
        if (std::abs(Ai_SliceDelta(Cars_gPlayerCars.cars[i]->trackPos.slice, car->trackPos.slice)) <= slices)
            return true;
    return false;
}

// Whether the whole body lies between the outermost lanes.
bool betweenOutermostLanes(const carObj *car) {
    const TrackSlice &s = sliceOf(car->trackPos.slice);
    const Fix16 left = -leftLanes(s) * laneWidth(s.leftLaneWidth), right = rightLanes(s) * laneWidth(s.rightLaneWidth);
    const Fix16 o = car->ai.lateralOffset, hw = car->halfExtents.x;
    return o - hw >= left && o + hw <= right;
}

Fix16 racingSpeed(carObj *car) {
    const int32_t slice = car->trackPos.slice;
    int32_t table = 50;
    Ai_SpeedTarget(slice, &table);
    const int32_t row = car->driverRecord ? car->driverRecord->car : -1;
    // The result is this table speed times corners (c2), catch-up (c3), the car's and track's
    // factors (c1) and a late-race factor (c4). The model's top speed caps the base only, so the
    // factors can still lift the result above it.
    Fix16 base = table * kOne;
    if (row >= 0 && row < kAiCarModels)
        base = std::min(base, Standings_gTopSpeedCaps[row]);
    const int32_t progress = progressOf(car);
    const int32_t column = setup().seriesOption != 0 ? 1 : 0;
    const int32_t personality = Ai_PersonalityIndex(car);
    Fix16 c1 = kOne;
    const carObj *first = Cars_gObjects.count > 0 ? Cars_gObjects.cars[0] : nullptr;
    const bool firstDrivesModel0 = first && first->driverRecord && first->driverRecord->car == 0;
    if ((setup().raceKind == 1 || setup().raceKind == 2) && setup().track == 0 && setup().commMode == kCommSingle &&
        row == 0 && !firstDrivesModel0 && table * kOne < Standings_gTopSpeedCaps[0] - 10 * kOne)
        c1 = Ai_Fix(0.95);
    if (Ai_gRace.catchUpOn) {
        c1 = fixmul(c1, Ai_gRowSpeedFactor[personality][column]);
        // The track's factor waits until progress passes 100 and covers only tracks that have a
        // row in the table.
        if (progress > 100 && setup().track >= 0 && setup().track < kBehaviourTracks)
            c1 = fixmul(c1, Ai_gTrackFactor[setup().track][column]);
    }
    const Personality *p = car->ai.personality;
    const CarAiBlock &ai = car->ai;
    // An error below the lower limit costs nothing, and one above the upper limit costs no more
    // than the limit. With limits of 10 and 50, an error of 30 counts as 20 steps of the slope and
    // one of 80 as 40. The personality weighs the loss.
    const int32_t angle = std::clamp(std::abs(Ai_gDecisions.headingError), ai.cornerMinAngle, ai.cornerMaxAngle);
    const Fix16 c2 = kOne - fixmul((angle - ai.cornerMinAngle) * ai.cornerSlope, p ? p->cornerWeight : kOne);
    const Fix16 c3 = distanceCatchUp(car);
    Fix16 c4 = kOne;
    const AiBehaviour &b = Ai_gRace.behaviour;
    if (setup().track >= 0 && setup().track <= 9 && progress >= b.lateProgress)
        c4 = b.lateFactor[Ai_PhysicsModel()];
    Fix16 scale = fixmul(fixmul(fixmul(c2, c3), c1), c4);
    // The stored scale is the bare product, before the limits near players and the boost at the
    // start.
    car->ai.speedScale = scale;
    if (playerNear(car, 20))
        scale = std::clamp(scale, Ai_Fix(0.6), Ai_Fix(1.3));
    // The start boost shrinks to nothing at progress 65; at 15 it adds 50 * 1008 raw fixed-point
    // units to the factor. It follows the clamp, so it can go past the 1.3 allowed near players.
    if (progress < 65)
        scale = fixmul(scale, kOne + (65 - progress) * 1008);
    car->ai.corneringFactor = std::max(scale, kOne);
    Fix16 speed = fixmul(base, scale);
    if (car->finishState == kStateFinished) {
        // A finished car rolls on at 11 for up to 60 slices past slice 0 while its body is within
        // the lanes. Otherwise the 1 is a raw fixed-point unit, not kOne, and amounts to standing
        // still.
        const int32_t after = Ai_SliceDelta(slice, 0) * Ai_RaceDir();
        speed = betweenOutermostLanes(car) && after >= 0 && after <= 60 ? 11 * kOne : 1;
    }
    // The sign comes last; everything above works with speeds that are positive in the race
    // direction.
    return speed * Ai_RaceDir();
}

}  // namespace

// The oncoming traffic's speed by how fast its reference car drives.
Fix16 Ai_OncomingBand(const carObj *reference) {
    // The faster the reference car goes, the slower the traffic comes: 10 gives 19.4, 50 gives
    // 6.9, 60 gives 4.16 and 75 gives 2.77.
    const Fix16 v = raceSpeed(reference);
    if (v < Ai_Fix(13.8))
        return Ai_Fix(19.4);
    if (v < Ai_Fix(27.8))
        return Ai_Fix(13.9);
    if (v < Ai_Fix(41.7))
        return Ai_Fix(11.1);
    if (v < Ai_Fix(55.5))
        return Ai_Fix(6.9);
    if (v > Ai_Fix(69.4))
        return Ai_Fix(2.77);
    return Ai_Fix(4.16);
}

namespace {

// The pursuit: an opponent that chases a car (a grudge, a duel, a
// challenge at the start) drives at its pace.
void pursue(carObj *car, Fix16 *target) {
    CarAiBlock &ai = car->ai;
    const carObj *prey = ai.pursuitTarget;
    // Positive while this car is ahead of its prey in the race direction. Being more than 75
    // slices ahead ends the pursuit, as do a freeze, the finish and a race that has not started.
    const int32_t g = prey ? Ai_SliceDelta(car->trackPos.slice, prey->trackPos.slice) * Ai_RaceDir() : 0;
    if (!prey || g > 75 || car->frozen || car->finishState == kStateFinished || !Sim_gStarted) {
        ai.pursuitTimer = 0;
        return;
    }
    const Fix16 v = raceSpeed(prey);
    // A pursuer that is ahead of a slow prey turns to drive back towards it; the next test turns
    // it round again once it is behind.
    if (g > 100 || (g > 0 && v < 30 * kOne))
        ai.flagsB |= kAiAgainstFlowBit;
    if (g < -100 || (g < 0 && v > -30 * kOne))
        ai.flagsB &= static_cast<uint8_t>(~kAiAgainstFlowBit);
    // From here the speed is counted in the race direction; the travel sign is put back when it is
    // stored.
    Fix16 u = *target * Ai_RaceDir();
    // Ahead of its prey, the car drives 8 slower and lets itself be caught: a prey at 40 gives 32.
    // In the mirrored case, against the race direction, the difference is 2.
    if (Ai_TravelSign(car) > 0 && g > 0 && g < 100 && v >= 0)
        u = v - 8 * kOne;
    else if (Ai_TravelSign(car) < 0 && g > -100 && g < 0 && v < -2 * kOne)
        u = v + 2 * kOne;
    *target = Ai_TravelSign(car) < 0 ? -u : u;
    static constexpr int32_t kPursuitSounds[4][3] = {{2, 10, 5}, {1, 50, 4}, {2, 30, 2}, {3, 1, 40}};
    // The lowest two bits of the slice choose the pattern, so it changes as the car moves along
    // the track.
    const int32_t(&sound)[3] = kPursuitSounds[car->trackPos.slice & 3];
    requestSound(car, sound[0], sound[1], sound[2]);
    // Counts target updates, not ticks. At the end the hits are forgotten too, so a new grudge has
    // to build up from nothing.
    if (--ai.pursuitTimer <= 0) {
        ai.pursuitTimer = 0;
        ai.hitCount = 0;
        ai.flagsB &= static_cast<uint8_t>(~kAiAgainstFlowBit);
    }
}

}  // namespace

Fix16 Ai_TrafficLimit(Fix16 v, Fix16 factor) {
    if (v <= 0)
        return fixmul(v, factor);
    // Slows by the factor but by no more than 13.4, and never to less than 8.9. With a factor of
    // 0.5, a speed of 50 gives 36.6 instead of 25, and 10 gives 8.9 instead of 5. Zero and
    // negative speeds have left above and get the factor alone.
    const Fix16 limited = std::max(fixmul(v, factor), v - Ai_Fix(13.4));
    return limited <= Ai_Fix(8.9) ? Ai_Fix(8.9) : limited;
}

Fix16 Ai_TargetSpeed(carObj *car) {
    if (humanDriven(car))
        return 0;
    CarAiBlock &ai = car->ai;
    if (isOpponent(car)) {
        // The pursuit starts from the racing speed and changes it in place, so a pursuer outside
        // the two special cases keeps its normal pace.
        Fix16 target = racingSpeed(car);
        if (ai.pursuitTimer > 0)
            pursue(car, &target);
        return target;
    }
    // Traffic without a reference car goes by its own speed.
    const carObj *reference = ai.referenceCar ? ai.referenceCar : car;
    Fix16 target;
    if (ai.flagsB & kAiAgainstFlowBit) {
        target = -fixmul(fixmul(Ai_OncomingBand(reference), ai.speedFactor), ai.targetSpeedFactor);
    } else {
        const Fix16 lead = leader() ? leader()->ai.trackSpeed : 0;
        // Traffic going with the race takes the lower of two limits: the mean of the leader's
        // speed and the cruising speed, and 40 % of the track's table speed. After the car's own
        // factor it still drives at least 10.
        const Fix16 a = Ai_TrafficLimit((lead + Ai_gRace.config.cruiseSpeed) / 2, ai.speedFactor);
        int32_t table = 50;
        Ai_SpeedTarget(car->trackPos.slice, &table);
        const Fix16 b = Ai_TrafficLimit(fixmul(Ai_Fix(0.4), table * kOne), ai.speedFactor);
        target = std::max(fixmul(std::min(a, b), ai.targetSpeedFactor), 10 * kOne);
    }
    return setup().reversed ? -target : target;
}

namespace {

void wobble(carObj *car) {
    if (humanDriven(car))
        return;
    // Each car's slice is shifted by twice its object number, so cars that are close together do
    // not all reach their drawing slices at once.
    const int32_t slice = BWorld_WrapSlice(car->trackPos.slice + 2 * car->objectNumber * Ai_RaceDir());
    const bool opponent = isOpponent(car);
    if (opponent ? slice % 16 != 0 : slice % 2 != 0)
        return;
    const Personality *p = car->ai.personality;
    const int32_t n = opponent ? (p ? p->wobbleDivisor : 0) : car->ai.wobbleDivisor;
    const int32_t d = Ai_Draw();
    // Passes only when the product lies from 65536 up to 131071: with n = 4 that is a draw from
    // 16384 to 32767. An n of 0 never passes, which is how a car without a personality keeps its
    // bias.
    if (((d * n) >> 16) != 1)
        return;
    // Two bits of a second draw choose one of four offsets, which stays until the next successful
    // draw.
    const int32_t pick = (Ai_Draw() >> 8) & 3;
    car->ai.lateralBias = opponent && p ? p->wobbleOffsets[pick] : Ai_gRace.config.lateralBiases[pick];
}

}  // namespace

void Ai_UpdateTargets(carObj *car) {
    if ((car->kindFlags & kCarTrackObject) || (car->ai.flagsA & kAiParkedBit))
        return;
    int32_t updates = 0, steps = 0;
    if (!Schedule_Due(1, kDriverClass, car->lodDistance, car->bodyNumber, &updates, &steps, nullptr))
        return;
    // On a reversed track the slice before this one is used, and 512, half of the 1024-step
    // circle, turns its heading round to the driving direction.
    const Angle1024 next = Newton_SliceHeading(BWorld_WrapSlice(car->trackPos.slice + (setup().reversed ? -1 : 0)));
    Ai_gDecisions.headingError =
        isOpponent(car) ? Ai_WrapAngle(next + (setup().reversed ? 512 : 0) - car->carHeading) : 0;
    // The heading error has to be stored first, as racingSpeed takes its corner loss from it.
    car->ai.targetSpeed = Ai_TargetSpeed(car);
    car->ai.lane = Ai_LaneOf(car->ai.lateralOffset, car->trackPos.slice);
    // Other cars read this mask when they look for occupied lanes. It is refreshed only when this
    // car is due, so it can be some ticks old.
    if (car->objectNumber >= 0 && car->objectNumber < kRaceObjectLimit)
        Ai_gDecisions.laneMask[car->objectNumber] = Ai_LaneMask(car);
    wobble(car);
}

// --- the vote -----------------------------------------------------------------------------------

namespace {

struct Vote {
    Fix16 table[18][3];
    // Amounts add up within a cell, so a rule may vote several times for the same column.
    void add(int32_t row, int32_t column, Fix16 v) { table[row][column] += v; }
};

int32_t maskOf(const carObj *other) {
    // An object number without a slot in the table counts as occupying no lane.
    return other->objectNumber >= 0 && other->objectNumber < kRaceObjectLimit
               ? Ai_gDecisions.laneMask[other->objectNumber]
               : 0;
}

Fix16 alongRoad(const carObj *a, const carObj *b) {
    // The ground distance from a to b measured along a's road direction, positive when b lies
    // ahead; height plays no part.
    return fixmul(b->position.x - a->position.x, a->roadForward.x) +
           fixmul(b->position.z - a->position.z, a->roadForward.z);
}

// Rows 16 and 9/10: keep to the side of the road the traffic drives on.
void keepToSide(const carObj *car, Vote &vote, bool trafficRows) {
    const int32_t lane = car->ai.lane;
    const bool right = Ai_TravelSign(car) * Ai_gRace.trafficSide == 1;
    // Row 16 pulls towards the proper side with 1 and charges 1 for moving away from it. The
    // traffic rows charge 3 instead, for moving away and for staying on the wrong side. On a
    // right-hand side, lane 5 gets left -1 and right +1 in the first form, left -3 and stay -3 in
    // the second.
    const Fix16 kick = trafficRows ? -3 * kOne : kOne;
    if (right) {
        if (lane >= 1 && lane <= 7)
            vote.add(trafficRows ? kRowTraffic : kRowKeepSide, kLeft, trafficRows ? kick : -kOne);
        if (lane < 7)
            vote.add(trafficRows ? kRowTrafficStay : kRowKeepSide, trafficRows ? kStay : kRight, kick);
    } else {
        if (lane > 6)
            vote.add(trafficRows ? kRowTrafficStay : kRowKeepSide, trafficRows ? kStay : kLeft, kick);
        if (lane >= 6)
            vote.add(trafficRows ? kRowTraffic : kRowKeepSide, kRight, trafficRows ? kick : -kOne);
    }
}

// Rows 8 and 6: closed lanes here and ahead.
void laneClosures(carObj *car, Vote &vote, int32_t steps) {
    AiDecisions &d = Ai_gDecisions;
    const int32_t s = Ai_TravelSign(car), lane = car->ai.lane, slice = car->trackPos.slice;
    const TrackSlice &here = sliceOf(slice);
    // A lane closed at this very slice costs 10, less than one that closes ahead, since the car is
    // already beside it.
    for (int32_t c = 0; c < 3; ++c)
        if (!laneOpen(here, lane - 1 + c))
            vote.add(kRowClosedHere, c, -10 * kOne);
    // Looks ahead two slices per unit of speed: 80 slices at a speed of 40.
    const int32_t l = 2 * std::abs(Ai_Whole(car->ai.trackSpeed));
    // A change of the mask at the far end of the view starts a spell of finer scanning, so that a
    // short closure is not stepped over.
    if (sliceOf(slice + s * l).laneMask != here.laneMask || sliceOf(slice + s * (l + 1)).laneMask != here.laneMask)
        car->ai.laneHold = 73;
    // With 80 slices in view the step is 16 normally and 1 during the hold.
    int32_t step = car->ai.laneHold > 0 ? l / 50 : l / 5;
    car->ai.laneHold = std::max(car->ai.laneHold - steps, 0);
    // Without this a slow car would get a step of 0 and the loop would not advance.
    step = std::max(step, 1);
    bool closed[3] = {};
    for (int32_t k = step; k <= l; k += step) {
        const TrackSlice &ahead = sliceOf(slice + s * k);
        for (int32_t c = 0; c < 3; ++c) {
            if (closed[c] || laneOpen(ahead, lane - 1 + c))
                continue;
            // A column is charged once, however many of the scanned slices are closed.
            closed[c] = true;
            vote.add(kRowClosesAhead, c, -40 * kOne);
            if (c == kLeft)
                d.blockedSide = -1;
            if (c == kRight)
                d.blockedSide = 1;
        }
    }
    // When the car's own lane is closed here, no side counts as blocked, and targetOffset uses the
    // lateral bias instead of moving away.
    if (!laneOpen(here, lane))
        d.blockedSide = 0;
}

// Row 4: lanes that end ahead.
void lanesEnding(const carObj *car, Vote &vote) {
    // Looks at one slice only, 25 ahead at a speed of 40 and at least 5. A lane that exists here
    // and not there costs 40.
    const int32_t k = std::max(5, Ai_Whole(fixmul(std::abs(car->ai.trackSpeed), Ai_Fix(0.625))));
    const TrackSlice &here = sliceOf(car->trackPos.slice),
                     &ahead = sliceOf(car->trackPos.slice + Ai_TravelSign(car) * k);
    for (int32_t c = 0; c < 3; ++c) {
        const int32_t lane = car->ai.lane - 1 + c;
        if (laneExists(here, lane) && !laneExists(ahead, lane))
            vote.add(kRowLaneEnds, c, -40 * kOne);
    }
}

// Row 11: the margins of the road beside the outermost lanes.
void roadMargins(const carObj *car, Vote &vote) {
    const TrackSlice &s = sliceOf(car->trackPos.slice);
    const int32_t nL = leftLanes(s), nR = rightLanes(s), L = car->ai.lane;
    const Fix16 w = isOpponent(car) ? -12 * kOne : -38 * kOne, hw = car->halfExtents.x;
    // The width of the strip between the outermost left lane and the road edge; when it is
    // narrower than half the car, using it costs 100 more.
    const Fix16 ml = halfWidthOf(s.leftHalfWidth) - nL * laneWidth(s.leftLaneWidth);
    const Fix16 mr = halfWidthOf(s.rightHalfWidth) - nR * laneWidth(s.rightLaneWidth);
    if (outsideLane(s, L - 1)) {
        vote.add(kRowMargins, kLeft, w);
        if (ml < hw)
            vote.add(kRowMargins, kLeft, -100 * kOne);
    }
    if (outsideLane(s, L)) {
        vote.add(kRowMargins, kStay, w);
        if ((L < 7 && ml < hw) || (L >= 7 && mr < hw))
            vote.add(kRowMargins, kStay, -100 * kOne);
    }
    if ((L < 7 && (L + 1 == 6 - nL || L == nR + 6)) || (L >= 7 && (L == 7 - nL || L == nR + 8))) {
        vote.add(kRowMargins, kStay, -100 * kOne);
        vote.add(kRowMargins, kLeft, -100 * kOne);
    }
    if (outsideLane(s, L + 1)) {
        vote.add(kRowMargins, kRight, w);
        if (mr < hw)
            vote.add(kRowMargins, kRight, -100 * kOne);
    }
    for (int32_t c = 0; c < 3; ++c) {
        const int32_t to = L - 1 + c;
        // Anything beyond the two strips beside the lanes is in effect ruled out: with two left
        // and three right lanes, that is below 4 or above 10.
        if (to < 6 - nL || to > nR + 7)
            vote.add(kRowMargins, c, -1000 * kOne);
    }
}

// Step 9: the nearest car ahead in each candidate lane and the speed caps
// it sets.
void carsAhead(const carObj *car) {
    AiDecisions &d = Ai_gDecisions;
    for (int32_t c = 0; c < 3; ++c) {
        d.ahead[c] = nullptr;
        // The car's own target stands in as the cap, so a lane with nobody ahead does not slow it.
        d.capA[c] = d.capB[c] = car->ai.targetSpeed;
    }
    const CarList &order = Cars_gRaceOrder;
    const int32_t n = order.count, s = Ai_TravelSign(car), lane = car->ai.lane;
    const bool against = car->ai.flagsB & kAiAgainstFlowBit;
    int32_t filled = 0;
    for (int32_t k = 1; k < n && filled < 3; ++k) {
        // Walks the race order outwards from the car's own place, the other way round when driving
        // against the flow or on a reversed track, but not for both. The double remainder wraps
        // negative places: -1 of 8 becomes 7.
        const int32_t i = ((car->racePlace + (against != (setup().reversed != 0) ? -k : k)) % n + n) % n;
        const carObj *other = order.cars[i];
        if (other == car || !other->active || (other->kindFlags & kCarTrackObject))
            continue;
        const int32_t gap = Ai_SliceDelta(other->trackPos.slice, car->trackPos.slice) * s;
        // Close up, where a slice is too coarse, the distance is measured along the road; further
        // away it is the number of slices.
        Fix16 distance = std::abs(gap) <= 2 ? alongRoad(car, other) * s : gap * kOne;
        if (against)
            distance = (gap + 2) * kOne;
        Fix16 reach = 30 * kOne;
        if (isOpponent(car) && (other->ai.flagsB & kAiAgainstFlowBit) && car->ai.personality) {
            // An opponent looks for oncoming cars as far as its personality says, and five times
            // as far when the speeds differ by more than 25.
            reach = car->ai.personality->oncomingLookAhead * kOne;
            if (std::abs(other->ai.trackSpeed - car->ai.trackSpeed) > 25 * kOne)
                reach *= 5;
        }
        // The list is in race order, so the first car beyond reach ends the search.
        if (distance > reach)
            break;
        if (distance <= car->halfExtents.z)
            continue;
        int32_t units = Ai_Whole(distance);
        // Turns the distance into room for the speed caps: 10 leaves 8. An opponent keeps at least
        // 1 when close, where traffic goes down to 0.
        units = isOpponent(car) && units <= 3 ? 1 : units <= 1 ? 0 : units - 2;
        const int32_t mask = maskOf(other);
        for (int32_t c = 0; c < 3; ++c) {
            const int32_t l = lane - 1 + c;
            // The first car found in a lane holds it. A car whose mask spans two candidate lanes
            // fills both.
            if (d.ahead[c] || l < 0 || l >= kLanes || !((mask >> l) & 1))
                continue;
            d.ahead[c] = other;
            // Both caps are the other car's speed plus an allowance that grows with the room: with
            // 4 units, 20 for capA and about 6.9 for capB.
            d.capA[c] = other->ai.trackSpeed + Ai_RaceDir() * units * 5 * kOne;
            d.capB[c] = other->ai.trackSpeed + Ai_RaceDir() * units * Ai_Fix(1.7167);
            ++filled;
        }
    }
}

// Rows 0..3: what following the car ahead in a lane would cost.
void speedLoss(const carObj *car, Vote &vote) {
    const AiDecisions &d = Ai_gDecisions;
    const int32_t s = Ai_TravelSign(car);
    // The target speed joins the vote only from progress 150 on, or when driving against the flow;
    // before that the actual speed decides alone.
    const bool late = progressOf(car) >= 150 || (car->ai.flagsB & kAiAgainstFlowBit);
    for (int32_t c = 0; c < 3; ++c) {
        if (!d.ahead[c])
            continue;
        // The travel sign makes the result positive when the car is faster than the cap in its own
        // direction.
        auto excess = [s](Fix16 x, Fix16 cap) { return s * (x - cap); };
        // This row can only punish: 10 above the cap costs 13. In the other rows a car below the
        // cap gains votes, which favours lanes whose traffic is faster.
        if (const Fix16 e = excess(car->ai.trackSpeed, d.capA[c]); e > 0)
            vote.add(kRowSpeedA, c, -fixmul(Ai_Fix(1.3), e));
        if (late)
            vote.add(kRowTargetA, c, -excess(car->ai.targetSpeed, d.capA[c]) / 2);
        vote.add(kRowSpeedB, c, -excess(car->ai.trackSpeed, d.capB[c]) / 2);
        if (late)
            vote.add(kRowTargetB, c, -fixmul(Ai_Fix(0.1), excess(car->ai.targetSpeed, d.capB[c])));
    }
}

// Row 13: free lanes ahead draw the opponents.
void freeLanes(const carObj *car, Vote &vote) {
    if (Ai_StartPhase(car, 0))
        return;
    bool taken[3] = {};
    for (int32_t i = 0; i < Cars_gObjects.count; ++i) {
        const carObj *other = Cars_gObjects.cars[i];
        if (other == car || !other->active || (other->kindFlags & kCarTrackObject))
            continue;
        const int32_t gap = Ai_SliceDelta(other->trackPos.slice, car->trackPos.slice) * Ai_TravelSign(car);
        // Within three slices the distance is measured along the road; beyond that a slice counts
        // as 4 units.
        const Fix16 distance = std::abs(gap) <= 3 ? alongRoad(car, other) * Ai_TravelSign(car) : gap * 4 * kOne;
        // Cars from 4 behind to 106 ahead take up their lanes: 26 slices ahead is 104 and counts,
        // 27 is 108 and does not.
        if (distance < -4 * kOne || distance > 106 * kOne)
            continue;
        for (int32_t c = 0; c < 3; ++c) {
            const int32_t l = car->ai.lane - 1 + c;
            if (l >= 0 && l < kLanes && ((maskOf(other) >> l) & 1))
                taken[c] = true;
        }
    }
    for (int32_t c = 0; c < 3; ++c)
        if (!taken[c])
            vote.add(kRowFreeLanes, c, 5 * kOne);
}

// Row 7: a movable track object ahead weighs on the lane it stands in, the
// more the nearer it is.
void trackObjects(const carObj *car, Vote &vote) {
    const Fix16 speed = std::abs(car->ai.trackSpeed);
    const int32_t reach = Ai_Whole(speed);
    for (int32_t i = 0; i < Cars_gTrackObjects.count; ++i) {
        const carObj *object = Cars_gTrackObjects.cars[i];
        const int32_t slices = Ai_SliceDelta(object->trackPos.slice, car->trackPos.slice) * Ai_TravelSign(car);
        if (slices < 0 || slices > reach)
            continue;
        // At a speed of 40, an object 10 slices ahead weighs (40 - 17.167) / 2, about 11.4. Past
        // the distance where this would turn negative it weighs nothing.
        const Fix16 p = std::max(0, speed - slices * Ai_Fix(1.7167)) / 2;
        const int32_t lane = Ai_LaneOf(Newton_LateralOffset(object), object->trackPos.slice);
        const int32_t c = lane - car->ai.lane + 1;
        if (c >= kLeft && c <= kRight)
            vote.add(kRowObjects, c, -p);
    }
}

// Row 14: the line the speed files prefer.
void speedLine(const carObj *car, Vote &vote) {
    const int32_t ahead = Ai_Whole(fixmul(Ai_Fix(0.3), std::abs(car->ai.trackSpeed)));
    const int32_t preferred = Ai_LineLane(BWorld_WrapSlice(car->trackPos.slice + Ai_TravelSign(car) * ahead));
    // A 0 means no preference here, so the table cannot ask for lane 0.
    if (preferred == 0)
        return;
    const int32_t lane = car->ai.lane;
    vote.add(kRowSpeedLine, preferred < lane ? kLeft : preferred > lane ? kRight : kStay, 2 * kOne);
}

// Row 12: a car alongside blocks that side.
void carsAlongside(const carObj *car, Vote &vote) {
    for (int32_t i = 0; i < Cars_gObjects.count; ++i) {
        const carObj *other = Cars_gObjects.cars[i];
        if (other == car || !other->active || (other->kindFlags & kCarTrackObject))
            continue;
        // The cheap slice test comes first; the distance along the road is worked out only for
        // cars within two slices.
        if (std::abs(Ai_SliceDelta(other->trackPos.slice, car->trackPos.slice)) > 2)
            continue;
        if (std::abs(alongRoad(car, other)) >= fixmul(Ai_Fix(2.5), car->halfExtents.z))
            continue;
        if (other->ai.lane == car->ai.lane - 1)
            vote.add(kRowAlongside, kLeft, -5 * kOne);
        if (other->ai.lane == car->ai.lane + 1)
            vote.add(kRowAlongside, kRight, -5 * kOne);
    }
}

// Row 15: an opponent follows a fast player's line to overtake him.
void playerLine(const carObj *car, const carObj *player, Vote &vote) {
    // The rule rests without the series option, early in the race, and while the car is 5 or more
    // angle steps off the road's heading.
    if (setup().seriesOption == 0 || Ai_StartPhase(car, 100) || std::abs(Ai_gDecisions.headingError) >= 5)
        return;
    const Personality *p = car->ai.personality;
    if (!p)
        return;
    const int32_t gap = Ai_SliceDelta(player->trackPos.slice, car->trackPos.slice) * Ai_RaceDir();
    const Fix16 d = gap >= -1 && gap <= 3 ? alongRoad(car, player) * Ai_RaceDir() : -gap * 4 * kOne;
    if (d < -4 * kOne || d >= p->overtakeReach * 4 * kOne || d < p->minimumGap)
        return;
    // A player who is off the lanes or no faster than 20 is not worth following.
    if (!laneExists(sliceOf(player->trackPos.slice), player->ai.lane) || raceSpeed(player) <= 20 * kOne)
        return;
    const int32_t lane = car->ai.lane, target = player->ai.lane;
    vote.add(kRowPlayerLine, target < lane ? kLeft : target > lane ? kRight : kStay, Ai_Fix(4.5));
}

// The target offset: a gap beside the car ahead or the lane's centre.
Fix16 targetOffset(const carObj *car, int32_t chosen) {
    const AiDecisions &d = Ai_gDecisions;
    const TrackSlice &s = sliceOf(car->trackPos.slice);
    const Fix16 wL = laneWidth(s.leftLaneWidth), wR = laneWidth(s.rightLaneWidth), hw = car->halfExtents.x;
    const int32_t lane = car->ai.lane;
    // The car ahead in the column that leads to the chosen lane, as found by carsAhead for this
    // same car.
    const carObj *ahead = d.ahead[chosen < lane ? kLeft : chosen > lane ? kRight : kStay];
    Fix16 target;
    if (chosen >= 7)
        target = outsideLane(s, chosen) ? (chosen - 7) * wR + hw : (chosen - 7) * wR + wR / 2;
    else
        target = outsideLane(s, chosen) ? (chosen - 6) * wL - hw : (chosen - 6) * wL - wL / 2;
    if (ahead && std::abs(Ai_SliceDelta(ahead->trackPos.slice, car->trackPos.slice)) <= 5 && !Ai_StartPhase(car, 250)) {
        const Fix16 laneLeft = chosen >= 7 ? (chosen - 7) * wR : (chosen - 7) * wL;
        const Fix16 laneRight = laneLeft + (chosen >= 7 ? wR : wL);
        const Fix16 leftSpace = ahead->ai.lateralOffset - ahead->halfExtents.x - laneLeft;
        const Fix16 rightSpace = laneRight - (ahead->ai.lateralOffset + ahead->halfExtents.x);
        // With a lane from 0 to 8 and the car ahead covering 1 to 4, the free spaces are 1 and 4.
        // A car of half width 2 needs more than 3, so it aims at 6, the middle of the right-hand
        // space. When neither side is wide enough, the lane's centre stands.
        if (std::max(leftSpace, rightSpace) > fixmul(Ai_Fix(1.5), hw))
            target = leftSpace > rightSpace ? laneLeft + leftSpace / 2 : laneRight - rightSpace / 2;
    }
    const Fix16 leftLimit = -(halfWidthOf(s.leftHalfWidth) - hw), rightLimit = halfWidthOf(s.rightHalfWidth) - hw;
    // Keeps the whole body on the road. Taking 0 into both limits keeps them in order when the
    // road is narrower than the car, which std::clamp requires.
    target = std::clamp(target, std::min(leftLimit, 0), std::max(rightLimit, 0));
    if (d.blockedSide != 0)
        target -= d.blockedSide * hw;
    else
        target += Ai_TravelSign(car) > 0 ? -car->ai.lateralBias : car->ai.lateralBias;
    return target;
}

// The target speed behind the car ahead in the lane the car keeps or takes.
void followSpeed(carObj *car, int32_t chosen) {
    const AiDecisions &d = Ai_gDecisions;
    CarAiBlock &ai = car->ai;
    const int32_t lane = ai.lane, s = Ai_TravelSign(car);
    int32_t slot = kStay;
    const int32_t destination = chosen < lane ? kLeft : chosen > lane ? kRight : kStay;
    if (destination != kStay && d.ahead[destination]) {
        const carObj *other = d.ahead[destination];
        const int32_t gap = std::abs(Ai_SliceDelta(other->trackPos.slice, car->trackPos.slice));
        const Fix16 lateral = ai.personality ? ai.personality->maxLateralSpeed : 6 * kOne;
        // Asks whether the sideways move will be done before the car ahead is reached, with 20 %
        // to spare. Moving 4 at a closing speed of 20 gives 96; a lateral speed of 6 with a gap of
        // 5 slices gives 120, so the destination lane's car sets the speed. With a gap of 4 both
        // are 96, and the car in the present lane does. The products need 64 bits.
        const int64_t change = int64_t{std::abs(ai.targetOffset - ai.lateralOffset)} *
                               std::abs(ai.trackSpeed - other->ai.trackSpeed) / kOne * 12 / 10;
        if (change < int64_t{lateral} * gap * 4)
            slot = destination;
    }
    const carObj *ahead = d.ahead[slot];
    if (!ahead)
        return;
    Fix16 cap = d.capA[slot];
    if (isOpponent(car) && slot == kStay) {
        const Fix16 lengths = car->halfExtents.z + ahead->halfExtents.z;
        // The close range grows with speed from the two half lengths to twice that, reached at a
        // speed of 10.
        const Fix16 close = std::min(fixmul(lengths, kOne + std::abs(ai.trackSpeed) / 10), 2 * lengths);
        if (std::abs(alongRoad(car, ahead)) < close) {
            // Too close behind, the cap drops by a fifth so that the gap opens; the horn sounds
            // only when the target is still more than 15 above it.
            cap = fixmul(cap, Ai_Fix(0.8));
            if (!Ai_StartPhase(car, 0) && int64_t{s} * (ai.targetSpeed - cap) > 15 * kOne)
                requestSound(car, 1, 16, 5);
        }
    }
    if (s > 0)
        ai.targetSpeed = std::min(ai.targetSpeed, std::max(cap, -Ai_Fix(1.3)));
    else
        ai.targetSpeed = std::max(ai.targetSpeed, std::min(cap, Ai_Fix(1.3)));
    // While pulling out behind a nearly standing car, a speed of at least 4 is kept, as the car
    // needs to roll to change lanes.
    if (destination != kStay && std::abs(ahead->ai.trackSpeed) < 10 * kOne) {
        if (s > 0)
            ai.targetSpeed = std::max(ai.targetSpeed, 4 * kOne);
        else
            ai.targetSpeed = std::min(ai.targetSpeed, -4 * kOne);
    }
}

void startLineChallenges(carObj *car) {
    CarAiBlock &ai = car->ai;
    const carObj *first = Cars_gObjects.count > 0 ? Cars_gObjects.cars[0] : nullptr;
    if (first && Sim_gTick > 1153 && Sim_gTick < 1215 && first->action && isPlayer(first)) {
        // The slices still left to slice 0. A player in the first object slot with the action
        // held, one or two slices before the line in ticks 1154 to 1214, sets the deciding car on
        // the first player for 50000 target updates.
        const int32_t before = Ai_SliceDelta(0, first->trackPos.slice) * Ai_RaceDir();
        if (before >= 1 && before <= 2 && Cars_gPlayerCars.count > 0) {
            ai.pursuitTimer = 50000;
            ai.pursuitTarget = Cars_gPlayerCars.cars[0];
        }
    }
    if ((setup().optionBits & kOptionLeaderDuel) && isOpponent(car) && leader()) {
        const int32_t gap = progressOf(leader()) - progressOf(car);
        if (gap >= -1 && gap <= 4) {
            // The gap itself is the time: 3 behind the leader gives 3 updates, level with him
            // gives 0 and no pursuit. It is set anew at each lane decision, so the duel lasts
            // while the cars stay close.
            ai.pursuitTimer = std::abs(gap);
            ai.pursuitTarget = const_cast<carObj *>(leader());
        }
    }
}

// An opponent closing fast on a player ahead in its lane sounds its horn;
// the draw is made whether it sounds or not.
void closeApproach(const carObj *car, const carObj *player) {
    if (!trafficPresent() || progressOf(car) <= 100)
        return;
    Ai_Draw();
    const int32_t slices = Ai_SliceDelta(player->trackPos.slice, car->trackPos.slice) * Ai_RaceDir();
    // The needed speed grows with the distance: 3 slices away the car must do more than 39.99.
    if (slices >= 1 && slices <= 49 && player->ai.lane == car->ai.lane &&
        std::abs(car->ai.trackSpeed) > slices * Ai_Fix(13.33))
        requestSound(car, 3, 24, 8);
}

// Traffic sounds its horn at the car ahead in its lane (when the set-up
// asks for it), and oncoming traffic near a player now and then.
void trafficHorn(const carObj *car) {
    if (!(car->kindFlags & kCarSecondAi) || isOpponent(car))
        return;
    if ((setup().optionBits & kOptionTrafficHorns) && Ai_gDecisions.ahead[kStay])
        requestSound(car, 2, 32, 8);
    if (!(car->ai.flagsB & kAiAgainstFlowBit))
        return;
    bool near = false;
    for (int32_t i = 0; i < Cars_gPlayerCars.count; ++i) {
        const carObj *p = Cars_gPlayerCars.cars[i];
        // Taken as straight ground distance, not along the track, so a player on a nearby stretch
        // counts too.
        near = near || Vec_GroundLength(p->position.x - car->position.x, p->position.z - car->position.z) < 200 * kOne;
    }
    if (!near || Ai_gDecisions.capA[kStay] <= -3 * kOne)
        return;
    const int32_t d = Ai_Draw();
    // Ten of the 256 values of these bits pass, about one decision in 25 if the draws are even.
    if (((d >> 8) & 0xFF) <= 9 && car->ai.trackSpeed != 0 && setup().commMode != kCommSplitScreen)
        requestSound(car, 2, 32, 8);
}

}  // namespace

void Ai_ChooseLane(carObj *car) {
    if (!car->active || humanDriven(car) || (car->kindFlags & kCarTrackObject) || crashed(car) ||
        (car->ai.flagsA & kAiParkedBit))
        return;
    // Uses the same schedule class and arguments as Ai_UpdateTargets.
    int32_t updates = 0, steps = 0;
    if (!Schedule_Due(1, kDriverClass, car->lodDistance, car->bodyNumber, &updates, &steps, nullptr))
        return;
    AiDecisions &d = Ai_gDecisions;
    d.chosenLane = -1;
    startLineChallenges(car);
    Vote vote{};
    const bool start = Ai_StartPhase(car, 0);
    if (!start)
        keepToSide(car, vote, false);
    if (isOpponent(car))
        for (int32_t i = 0; i < Cars_gPlayerCars.count; ++i)
            if (const carObj *player = Cars_gPlayerCars.cars[i]; player->active) {
                playerLine(car, player, vote);
                closeApproach(car, player);
            }
    // Cleared for each car before laneClosures, which only sets it when it finds a closure;
    // otherwise the last car's side would carry over.
    d.blockedSide = 0;
    laneClosures(car, vote, steps);
    if (trafficPresent() && !Ai_StartPhase(car, 15))
        keepToSide(car, vote, true);
    lanesEnding(car, vote);
    roadMargins(car, vote);
    // Has to come before speedLoss, trafficHorn, targetOffset and followSpeed, which read the cars
    // and caps it stores.
    carsAhead(car);
    speedLoss(car, vote);
    if (car->finishState == kStateFinished) {
        const TrackSlice &s = sliceOf(car->trackPos.slice);
        // A finished car is drawn towards the outer edge of its half and held there once it is
        // beside the lanes; the 150 outweighs most other votes.
        vote.add(kRowFinished, outsideLane(s, car->ai.lane) ? kStay : car->ai.lane > 6 ? kRight : kLeft, 150 * kOne);
    }
    if (isOpponent(car))
        freeLanes(car, vote);
    trackObjects(car, vote);
    if (!car->frozen && isOpponent(car))
        speedLine(car, vote);
    if (!car->frozen)
        trafficHorn(car);
    if (isOpponent(car))
        carsAlongside(car, vote);
    // An oncoming car with a moving car ahead in its lane is kept from pulling out to the traffic
    // side: a side of 1 charges the right column, -1 the left.
    if ((car->ai.flagsB & kAiAgainstFlowBit) && d.ahead[kStay] && std::abs(d.ahead[kStay]->ai.trackSpeed) > 10 * kOne)
        vote.add(kRowPursuit, std::clamp(1 + Ai_gRace.trafficSide, 0, 2), -30 * kOne);
    Fix16 total[3] = {};
    for (const auto &row : vote.table)
        for (int32_t c = 0; c < 3; ++c)
            total[c] += row[c];
    d.totals[0] = total[0], d.totals[1] = total[1], d.totals[2] = total[2];
    int32_t chosen = Ai_PickLane(car->ai.lane, total);
    d.chosenLane = chosen;
    // followSpeed needs this offset to judge how long the lane change takes, so the order of the
    // two calls matters.
    car->ai.targetOffset = targetOffset(car, chosen);
    followSpeed(car, chosen);
}

int32_t Ai_PickLane(int32_t lane, const Fix16 total[3]) {
    int32_t chosen = lane;
    Fix16 best = total[kStay];
    // The strict comparisons make staying win a tie, and left win a tie with right: 7, 5, 7 goes
    // left, while 5, 5, 5 stays.
    if (best < total[kLeft]) {
        chosen = lane - 1;
        best = total[kLeft];
    }
    if (best < total[kRight])
        chosen = lane + 1;
    // In lane 0 or 13 a vote for moving off the table ends as staying.
    return std::clamp(chosen, 0, kLanes - 1);
}

// --- hits ------------------------------------------------------------------------------------------

void Ai_OnHit(carObj *car) {
    const carObj *hitter = car->impactOther;
    if (!hitter)
        return;
    CarAiBlock &ai = car->ai;
    // A car that is nearly standing after the hit backs off; this happens even when the hit starts
    // no grudge.
    if (std::abs(ai.trackSpeed) < 10 * kOne)
        Ai_Reverse(car, 96);
    // A pursuit under way is not restarted, retargeted or prolonged by further hits.
    if (ai.pursuitTimer > 0)
        return;
    if (!isPlayer(hitter) || !isOpponent(car) || setup().seriesOption == 0)
        return;
    ai.pursuitTimer = 0;
    // Hits are counted per hitter: a different player starts again from 0.
    if (hitter != ai.pursuitTarget)
        ai.hitCount = 0;
    ai.pursuitTarget = const_cast<carObj *>(hitter);
    ++ai.hitCount;
    // Patience is the number of hits let pass: with 2, the third hit from the same player starts
    // the pursuit.
    if (ai.personality && ai.hitCount > ai.personality->patience)
        ai.pursuitTimer = ai.personality->grudgeLength;
}

void Ai_OnWallHit(carObj *car) {
    // A wall has no driver to hold a grudge against, so only the backing off of Ai_OnHit applies.
    if (std::abs(car->ai.trackSpeed) < 10 * kOne)
        Ai_Reverse(car, 96);
}
