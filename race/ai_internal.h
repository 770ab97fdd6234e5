// What the computer-driver modules share among themselves and with their
// tests: the race-wide decision state and the helpers of the vote.
#pragma once

#include <cstdint>

#include "ai.h"
#include "cars.h"
#include "gamesetup.h"

// What the computer-driver modules share: units, flag bits and the race's
// directions.
inline constexpr Fix16 Ai_Fix(double v) { return static_cast<Fix16>(v * 65536.0 + (v < 0 ? -0.5 : 0.5)); }
inline constexpr uint8_t kAiParkedBit = 0x10;  // flags A
inline constexpr uint8_t kAiSeenAheadBit = 0x08;  // flags B
inline constexpr uint8_t kAiAgainstFlowBit = 0x10;  // flags B
// -1 when the race runs against the slices.
inline int32_t Ai_RaceDir() { return GameSetup_gData.reversed ? -1 : 1; }
inline int32_t Ai_PhysicsModel() { return GameSetup_gData.simLevel != 0 ? 1 : 0; }
// The car's travel sign: +1 towards increasing slices.
inline int32_t Ai_TravelSign(const carObj *car) {
    const bool against = car->ai.flagsB & kAiAgainstFlowBit;
    return against == (GameSetup_gData.reversed != 0) ? 1 : -1;
}
inline Angle1024 Ai_WrapAngle(int32_t a) { return ((a + 512) & 1023) - 512; }
inline int32_t Ai_Whole(Fix16 v) { return v / kFixOne; }

struct AiDecisions {
    carObj *leader;  // the leading player car
    int32_t leaderIndex;
    const carObj *ahead[3];  // the nearest car ahead in the left, same and right lane
    Fix16 capA[3], capB[3];
    Fix16 totals[3];
    int32_t laneMask[kRaceObjectLimit];  // lanes each car's body covers
    int32_t chosenLane;
    Angle1024 headingError;  // towards the next slice
    int32_t blockedSide;  // -1 left, 0, +1 right
};
extern AiDecisions Ai_gDecisions;

// a - b on the ring of slices, in (-count/2, count/2].
int32_t Ai_SliceDelta(int32_t a, int32_t b);
// The lane (0..13) of a lateral offset at a slice.
int32_t Ai_LaneOf(Fix16 offset, int32_t slice);
// The lanes the car's body covers (0 when it reaches beyond the lanes).
int32_t Ai_LaneMask(const carObj *car);
// Whether the car is still in the start phase for a rule of the margin.
bool Ai_StartPhase(const carObj *car, int32_t margin);
// The traffic's speed limit of a speed with the car's speed factor.
Fix16 Ai_TrafficLimit(Fix16 v, Fix16 factor);
Fix16 Ai_TargetSpeed(carObj *car);
// The lane the totals of left, stay and right choose.
int32_t Ai_PickLane(int32_t lane, const Fix16 total[3]);
// The drive force below the car's top speeds and the brake force.
Fix16 Ai_DriveForce(const carObj *car);
Fix16 Ai_BrakeForce(const carObj *car);
// The speed of oncoming traffic by its reference car's speed.
Fix16 Ai_OncomingBand(const carObj *reference);
// The catch-up table's entry for a gap to the leading player (slices).
int32_t Ai_CatchUpBucket(int32_t gap);
// The acceleration catch-up of an opponent (1.0 for other cars).
Fix16 Ai_AccelCatchUp(const carObj *car);
