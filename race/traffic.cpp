// Traffic cars: each belongs to a reference player car and lives in a
// window of track around it; out of range it is re-assigned, re-spawned
// near a player or parked out of sight until it may come back.
#include "ai.h"

#include "bworld.h"
#include "cars.h"
#include "gamesetup.h"
#include "newton.h"

namespace {

constexpr uint8_t kParkedBit = 0x10;
constexpr int32_t kParkingSlice = 5;
constexpr Fix16 kParkingHeight = 400 << 16;
constexpr Fix16 kParkingStep = 10 << 16;

}  // namespace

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
    ++Ai_gRace.parked;
    car->ai.flagsA |= kParkedBit;
}
