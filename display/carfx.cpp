// Wheel marks, smoke and wheel particles.
#include "carfx.h"

#include "fxsources.h"
#include "particles.h"
#include "race/race.h"
#include "risk.h"
#include "skidmark.h"

// Turns wheel reports into skid segments and particles, with clocks per wheel so that reports
// arriving too soon are dropped. CarFx_Reset sets those clocks to Sim_gTick and has to follow a
// restart of the tick count, because a clock ahead of it would block effects. A mark opens on a
// sliding report, grows as the contact point moves and closes on a stopped one. Smoke has a single
// clock for all cars.
CarFxState CarFx_gState;

namespace {

constexpr Fix16 kMoveLimit = kFixOne / 2;  // 0.5
constexpr Fix16 kStopLimit = 13107;  // 0.2
constexpr Fix16 kSegmentLimit = 14 * kFixOne;
constexpr int32_t kMaxSplitDepth = 3;
constexpr int32_t kSmokeGap = 4;
constexpr Fix16 kSmokeLift = 0x0F5C;  // 0.06
constexpr int32_t kFastParticleGap = 2;
constexpr int32_t kParticleGap = 5;

CarFxWheel &wheelOf(int32_t car, int32_t wheel) {
    return CarFx_gState.wheels[car & (kCarFxCars - 1)][wheel & (kCarFxWheels - 1)];
}

Fix16 midpoint(Fix16 a, Fix16 b) { return static_cast<Fix16>((int64_t{a} + b) >> 1); }

void lift(Particle *p) {
    if (p)
        p->velocity.y += kSmokeLift;
}

}  // namespace

void CarFx_Reset() {
    for (auto &car : CarFx_gState.wheels)
        for (CarFxWheel &w : car)
            w = {Sim_gTick, 0, {0, 0, 0}, Sim_gTick};
    CarFx_gState.lastSmoke = Sim_gTick;
    Fx_SeedRandom();
}

void CarFx_WheelMark(int32_t car, int32_t wheel, const Vec3 &point, int32_t stopped) {
    CarFxWheel &w = wheelOf(car, wheel);
    // A stop report passes even in the tick of a slide report, so the rate limit can't leave a
    // mark open.
    if (!stopped && Sim_gTick <= w.lastMark)
        return;
    w.lastMark = Sim_gTick;
    if (!w.markOpen) {
        if (!stopped) {
            w.markOpen = 1;
            w.lastPoint = point;
        }
        return;
    }
    if (!stopped) {
        // Keeping lastPoint here lets slow sliding add up to 0.5 over several ticks.
        if (Risk_Near2D(point, w.lastPoint, kMoveLimit))
            return;
        CarFx_MarkSegment(w.lastPoint, point, 1, 0);
        w.lastPoint = point;
        return;
    }
    if (!Risk_Near2D(point, w.lastPoint, kStopLimit))
        CarFx_MarkSegment(w.lastPoint, point, 2, 0);
    w.markOpen = 0;
}

// Ends 40.0 apart split into 20.0 and then 10.0, giving four pieces. First halves take flag 1, so
// the caller's flag reaches only the last piece.
void CarFx_MarkSegment(const Vec3 &from, const Vec3 &to, int32_t flag, int32_t depth) {
    if (Risk_Near2D(from, to, kSegmentLimit) || depth >= kMaxSplitDepth) {
        SkidMark_Add(0, 0, from, to, flag);
        return;
    }
    const Vec3 m = {midpoint(from.x, to.x), midpoint(from.y, to.y), midpoint(from.z, to.z)};
    CarFx_MarkSegment(from, m, 1, depth + 1);
    CarFx_MarkSegment(m, to, flag, depth + 1);
}

void CarFx_Smoke(const Vec3 &position) {
    if (Sim_gTick - CarFx_gState.lastSmoke <= kSmokeGap)
        return;
    CarFx_gState.lastSmoke = Sim_gTick;
    if (Fx_Random() & 7)
        lift(Particles_Spawn(position, 2, nullptr));
    lift(Particles_Spawn(position, 3, nullptr));
}

void CarFx_WheelParticle(int32_t car, int32_t wheel, const Vec3 &position, int32_t kind, const Vec3 *velocity) {
    CarFxWheel &w = wheelOf(car, wheel);
    const int32_t gap = kind >= 7 && kind <= 9 ? kFastParticleGap : kParticleGap;
    // After a particle at tick 100, kinds 7 to 9 are accepted from 103 and others from 106.
    if (Sim_gTick - w.lastParticle <= gap)
        return;
    w.lastParticle = Sim_gTick;
    Particles_Spawn(position, kind, velocity);
}
