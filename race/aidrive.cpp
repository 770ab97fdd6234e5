// Computer drivers: the driving model. Computer cars do not run the full
// car physics: a simpler force model steers them at a point ahead on their
// line, holds their lateral offset and drives or brakes them towards the
// target speed, with gears and engine speed kept for sound and display.
// Cars far from every viewer run on rails; a car stuck at a wall or off the
// road reverses out.
#include "ai.h"
#include "ai_internal.h"

#include <algorithm>
#include <cstdlib>

#include "bworld.h"
#include "cars.h"
#include "gamesetup.h"
#include "newton.h"
#include "physics.h"
#include "schedule.h"
#include "sim.h"
#include "standings.h"

namespace {

// Turns a car's target speed and target offset into velocities and turning rates. Ai_ControlCar
// runs when the schedule says a car is due, hands parked traffic over, updates the gears, and then
// moves the car either on rails or through a full step. The full step first deals with tipping,
// finishing, crashes and contact with the road edge, then measures the car against its line and
// chooses between the cruise and manoeuvre controllers. Both return an Outputs record, which
// integrate applies. Working state lives in the car's ai block, and the race tables must be loaded
// before the first call.
constexpr Fix16 kOne = kFixOne;

constexpr int32_t kModelClass = 1;
// Applied once per due update, not per elapsed step, so a car that is updated less often drifts to
// a new line more slowly.
constexpr Fix16 kOffsetStep = Ai_Fix(0.2);
constexpr int32_t kEngineBase = 3000;

const GameSetupData &setup() { return GameSetup_gData; }
bool isOpponent(const carObj *car) { return car->kindFlags & kCarOpponent; }
bool crashing(const carObj *car) { return car->crashSlice != 0; }

// Row 0 of an orientation is right, row 1 up and row 2 forward; the code below depends on that
// order.
Vec3 rowOf(const Mat3 &m, int r) { return Vec3{m[r][0], m[r][1], m[r][2]}; }

Vec3 fromFrame(const Vec3 &right, const Vec3 &up, const Vec3 &forward, const Vec3 &v) {
    return Vec_Add(Vec_Add(Vec_Scale(right, v.x), Vec_Scale(up, v.y)), Vec_Scale(forward, v.z));
}

// Estimates the length without a square root: 3 and 4 give 4.75 instead of 5, while 10 and 10 give
// 12.5 instead of about 14.1.
Fix16 planarSpeed(const Vec3 &v) {
    const Fix16 a = std::abs(v.x), b = std::abs(v.z);
    return std::max(a, b) + std::min(a, b) / 4;
}

void smoothOffset(CarAiBlock &ai) {
    const Fix16 lo = std::min(ai.targetOffset, ai.smoothedOffset), hi = std::max(ai.targetOffset, ai.smoothedOffset);
    if (ai.lateralOffset > lo && ai.lateralOffset < hi)
        ai.smoothedOffset = ai.lateralOffset;
    ai.smoothedOffset += std::clamp(ai.targetOffset - ai.smoothedOffset, -kOffsetStep, kOffsetStep);
}

// 0 means that no cap is known, and Ai_DriveForce then skips its speed tests.
Fix16 topSpeedOf(const carObj *car) {
    const int32_t row = car->driverRecord ? car->driverRecord->car : -1;
    return row >= 0 && row < kAiCarModels ? Standings_gTopSpeedCaps[row] : 0;
}

// The gear and the engine speed the sounds and the dashboard show.
void gearAndEngine(carObj *car, int32_t steps) {
    CarAiBlock &ai = car->ai;
    const Fix16 speed = std::abs(ai.trackSpeed);
    int32_t gear = std::clamp<int32_t>(car->gear, 0, 6);
    int32_t target = kEngineBase;
    // During a shift the gear is held and the engine falls towards the base speed; Ai_DriveForce
    // gives no force for the same period.
    if (ai.shiftCountdown > 0) {
        ai.shiftCountdown = std::max(ai.shiftCountdown - steps, 0);
    } else {
        const int32_t before = gear;
        // Several gears can be passed in one update, which matters when steps were skipped. A next
        // gear with speed 0 does not exist and ends the climb.
        while (gear < 6 && speed > ai.gearSpeeds[gear] && ai.gearSpeeds[gear + 1] != 0)
            ++gear;
        while (gear > 0 && speed < ai.gearSpeeds[gear - 1])
            --gear;
        if (gear != before)
            ai.shiftCountdown = ai.shiftDelay;
        // The engine speed follows the position within the gear's range. Gear 0 starts from 0 and
        // higher gears from 3000: with a range of 20 to 30, speed 25 and a top of 7000, the target
        // is 0.5 * 4000 + 3000 = 5000.
        const Fix16 bottom = gear == 0 ? 0 : ai.gearSpeeds[gear - 1];
        const int32_t base = gear == 0 ? 0 : kEngineBase;
        const Fix16 share = fixmul(speed - bottom, ai.gearSpans[gear]);
        target = Ai_Whole(fixmul(share, ai.topEngineSpeed - base * kOne)) + base;
    }
    car->gear = static_cast<uint8_t>(gear);
    // Closes an eighth of the gap per update, so 800 short adds 100. Integer division stops the
    // change once the gap is under 8.
    car->engineSpeed += (target - car->engineSpeed) / 8;
}

}  // namespace

// Looks up the driver's factor for the gap to the leader, widens it by the race strength and,
// outside race kinds 1 and 2, scales it by row. Without a leader, a personality or the catch-up
// setting, the factor is 1.0.
Fix16 Ai_AccelCatchUp(const carObj *car) {
    const AiDecisions &d = Ai_gDecisions;
    const Personality *p = car->ai.personality;
    if (!isOpponent(car) || setup().catchUp == 0 || !p || !d.leader)
        return kOne;
    const int32_t gap = car->progressKey - d.leader->progressKey;
    Fix16 g = p->accelCatchUp[Ai_CatchUpBucket(gap)];
    // Boosts are multiplied by the strength and reductions by its inverse, so a strength above 1
    // pushes both further from 1.0.
    g = g >= kOne ? fixmul(g, Ai_gRace.accelStrength) : fixmul(g, Ai_gRace.accelStrengthInverse);
    if (setup().raceKind != 1 && setup().raceKind != 2)
        g = fixmul(g, Ai_gRowAccelFactor[Ai_PersonalityIndex(car)][setup().seriesOption != 0 ? 1 : 0]);
    const bool leaderCrashed = d.leader->crashSlice != 0 || d.leader->crashRespawn > 0;
    const bool leaderFast = d.leader->ai.trackSpeed * Ai_RaceDir() >= 2 * kOne;
    // The factor is withheld while an uncrashed leader is slower than 2 in the race direction, and
    // a car behind gets no boost while the leader is out with a crash.
    if (!(leaderFast || leaderCrashed) || (leaderCrashed && gap < 0 && g > kOne))
        return kOne;
    return g;
}

// Gives a magnitude that callers sign themselves. Shifting and the speed ceilings return 0, so a
// car above its ceiling coasts until the caller brakes.
Fix16 Ai_DriveForce(const carObj *car) {
    const CarAiBlock &ai = car->ai;
    if (ai.shiftCountdown > 0)
        return 0;
    const Fix16 speed = std::abs(ai.trackSpeed);
    const Fix16 top = topSpeedOf(car);
    if (top > 0) {
        // With catch-up on, the ceiling is lower for higher rows: row 1 without a series stops
        // pushing at 97 % of the top speed.
        if (Ai_gRace.catchUpOn &&
            speed > fixmul(top, Ai_gRowSpeedFactor[Ai_PersonalityIndex(car)][setup().seriesOption != 0 ? 1 : 0]))
            return 0;
        if (speed > fixmul(top, ai.speedScale) || speed > top)
            return 0;
    }
    // The curve has one point for each whole unit of speed, so 25.7 reads entry 25, and faster
    // cars stay on the last of the 112. The factor 256 lifts the entries to 16.16.
    Fix16 f = ai.accelCurve[std::clamp(Ai_Whole(speed), 0, 111)] * 256;
    if (isOpponent(car)) {
        const AiDecisions &d = Ai_gDecisions;
        if (!d.leader || (d.leader->crashSlice == 0 && d.leader->crashRespawn <= 0))
            f = fixmul(f, Ai_AccelCatchUp(car));
        // An opponent more than 100 in progress keeps 75 % of its force outside a series. In
        // pursuit it gets 1.3 as well, 0.975 in total.
        if (setup().seriesOption == 0 && car->progressKey > 100)
            f = fixmul(f, Ai_Fix(0.75));
        if (ai.pursuitTimer > 0)
            f = fixmul(f, Ai_Fix(1.3));
    }
    return f;
}

// A positive magnitude, 15 for opponents and 12 for other cars, doubled by physics model 1 to 30
// and 24. A speed scale below 1 does not weaken the brakes.
Fix16 Ai_BrakeForce(const carObj *car) {
    Fix16 f = isOpponent(car) ? 15 * kOne : 12 * kOne;
    if (Ai_PhysicsModel() == 1)
        f *= 2;
    if (car->ai.speedScale > kOne)
        f = fixmul(f, car->ai.speedScale);
    return f;
}

// Switches between forwards and backwards, but not before more than half of the current phase has
// passed, so a contact repeated on each update cannot flip the car back and forth. After a length
// of 64, that means more than 32 ticks. Turning to reverse also needs a speed below 20.
void Ai_Reverse(carObj *car, int32_t length) {
    CarAiBlock &ai = car->ai;
    const bool halfGone = Sim_gTick - ai.phaseStart > ai.reverseLength / 2;
    if (ai.driveDirection < 0) {
        if (halfGone) {
            ai.driveDirection = 1;
            ai.reverseLength = length;
            ai.phaseStart = Sim_gTick;
        }
    } else if (halfGone && std::abs(ai.trackSpeed) < 20 * kOne) {
        ai.driveDirection = -1;
        ai.reverseLength = length;
        ai.phaseStart = Sim_gTick;
    }
}

// Records the impact on the car, then may turn it away from the edge by rebuilding its
// orientation. Velocity is not touched here.
void Ai_EdgeResponse(carObj *car, Fix16 strength, const Vec3 &normal, int32_t wallKind) {
    car->impactStrength = 6 * strength;
    car->impactOther = nullptr;
    car->impactKind = wallKind | 0x40000;
    // A hard hit at speed keeps its heading; only the impact is noted.
    const Fix16 forwardSpeed = car->localVelocity.z;
    if (strength >= 15 * kOne && forwardSpeed > 20 * kOne)
        return;
    Vec3 forward = rowOf(car->orientation, 2);
    const Vec3 right = rowOf(car->orientation, 0), up = rowOf(car->orientation, 1);
    const Fix16 k = Vec_Dot(normal, rowOf(car->roadFrame, 2));
    // The normal lies largely along the road frame's forward axis, so the wall stands across the
    // way. The normal is flipped when needed to agree with that axis before the car turns towards
    // it.
    if (std::abs(k) > Cars_Tune().aiEdgeAlignment) {
        const Vec3 towards = k < 0 ? Vec_Scale(normal, -kOne) : normal;
        // The share of the turn grows with speed: 8 gives 0.5, and from 12 upwards it stays at
        // 0.75.
        const Fix16 f = std::clamp(std::abs(forwardSpeed) / 16, Ai_Fix(0.2), Ai_Fix(0.75));
        forward = Vec_Add(forward, Vec_Scale(Vec_Sub(towards, forward), f));
    } else if (car->throttle >= 51) {
        // With enough throttle the steering nudges the heading instead; a steering value of 128
        // adds a sixteenth of the right vector.
        forward = Vec_Add(forward, Vec_Scale(right, car->steering * kOne / 16 / 128));
    }
    Fix_Normalize(forward);
    // Right is derived again from up and the new forward; changing forward alone would leave the
    // two axes out of square.
    const Vec3 r = Vec_Cross(up, forward);
    for (int i = 0; i < 3; ++i) {
        car->orientation[2][i] = forward[i];
        car->orientation[0][i] = r[i];
    }
}

namespace {

struct Step {
    int32_t steps;
    // Elapsed steps in thirty-seconds, as 16.16: two steps give 4096, or 0.0625.
    Fix16 dt;
};

// The steering point: the pursued car, or the line k slices ahead.
void steeringPoint(carObj *car) {
    CarAiBlock &ai = car->ai;
    const TrafficConfig &c = Ai_gRace.config;
    const carObj *prey = ai.pursuitTarget;
    // A pursuit steers straight at the prey while it is 0 to 30 slices ahead in the car's own
    // travel direction. Otherwise, or when reversing, the car follows its line.
    if (ai.pursuitTimer > 0 && prey && ai.driveDirection > 0) {
        const int32_t gap = Ai_SliceDelta(prey->trackPos.slice, car->trackPos.slice) * Ai_TravelSign(car);
        if (gap >= 0 && gap <= 30) {
            ai.steerVector = Vec_Sub(prey->position, car->position);
            // Taking over the prey's offset means the line continues from there once the pursuit
            // ends.
            ai.smoothedOffset = prey->ai.lateralOffset;
            return;
        }
    }
    // The look-ahead grows with speed: a quarter-gain of 0.25 at speed 40 looks 10 slices ahead.
    // The minimum is applied first, so the maximum wins if the two conflict.
    int32_t k = Ai_Whole(fixmul(std::abs(ai.trackSpeed), c.lookAheadGain[Ai_PhysicsModel()] / 4));
    if (k >= 0 && k < c.minSteerLookAhead)
        k = c.minSteerLookAhead;
    k = std::min(k, c.maxSteerLookAhead[Ai_PhysicsModel()]);
    // When reversing, the point lies behind the car; the travel sign then turns the count into a
    // slice direction.
    if (ai.driveDirection < 0)
        k = -k;
    k *= Ai_TravelSign(car);
    const int32_t slice = BWorld_WrapSlice(car->trackPos.slice + k);
    const Vec3 point = Vec_Add(BWorld_SliceCentre(slice), Vec_Scale(car->roadRight, ai.smoothedOffset));
    ai.steerVector = Vec_Sub(point, car->position);
}

// Positive when the road bends right three slices ahead.
Fix16 curvatureTest(const carObj *car) {
    const int32_t ahead = BWorld_WrapSlice(car->trackPos.slice + 3 * Ai_RaceDir());
    // Zero on a straight, since the forward direction ahead is then square to the right direction
    // here. The caller tests only the sign, so the factor 4 does not affect it.
    const Fix16 bend = 4 * Vec_Dot(Newton_SliceForward(ahead), Newton_SliceRight(car->trackPos.slice));
    return Ai_TravelSign(car) < 0 ? -bend : bend;
}

// Refreshes the local velocities, headings and sideways speed that both controllers read, so it
// has to run before them and after a change of drive direction.
void frameUpdate(carObj *car) {
    CarAiBlock &ai = car->ai;
    const Vec3 right = rowOf(car->orientation, 0), up = rowOf(car->orientation, 1), fwd = rowOf(car->orientation, 2);
    car->localVelocity = Vec3{Vec_Dot(car->velocity, right), Vec_Dot(car->velocity, up), Vec_Dot(car->velocity, fwd)};
    car->bodyAngularVelocity = Vec3{Vec_Dot(car->angularVelocity, right), Vec_Dot(car->angularVelocity, up),
                                    Vec_Dot(car->angularVelocity, fwd)};
    // In reverse the heading error is measured from the tail, which lets the same steering rule
    // back the car towards its point.
    const Vec3 facing = ai.driveDirection < 0 ? Vec_Scale(fwd, -kOne) : fwd;
    steeringPoint(car);
    ai.steeringHeading = fixatan2(ai.steerVector.x, ai.steerVector.z);
    // Wrapped to -512..511 units of a 1024-unit turn, so the car turns the shorter way.
    ai.headingError = Ai_WrapAngle(fixatan2(facing.x, facing.z) - ai.steeringHeading);
    ai.velocityHeading = fixatan2(car->velocity.x, car->velocity.z);
    int32_t a = Ai_gRace.config.roadLookAhead * Ai_TravelSign(car);
    const Fix16 bend = curvatureTest(car);
    // When the bend goes one way and the car still has to move the other way to reach its line,
    // the look-ahead is halved and the coming bend counts later.
    if ((bend > 0 && ai.smoothedOffset < ai.lateralOffset) || (bend < 0 && ai.smoothedOffset > ai.lateralOffset))
        a /= 2;
    const bool slowTraffic = (car->kindFlags & kCarSecondAi) && std::abs(ai.trackSpeed) < 20 * kOne;
    const int32_t slice = slowTraffic ? car->trackPos.slice : BWorld_WrapSlice(car->trackPos.slice + a);
    // Despite its name this is a speed: how fast the car moves sideways relative to the road at
    // the chosen slice. It is 0 when the car runs parallel to that slice.
    ai.roadCurvature = Vec_Dot(car->velocity, Newton_SliceRight(slice));
}

// Below the controller's speed limit, sideways speed and turning rate are held to a share of the
// car's own speed, so a standing car neither slides nor spins. The absolute values keep the lower
// bound of the clamp under the upper.
void lowSpeedCaps(const carObj *car, const AiController &c, Fix16 *lateral, Fix16 *yaw) {
    if (std::abs(car->ai.trackSpeed) >= c.lowSpeedLimit)
        return;
    const Fix16 l = std::abs(fixmul(car->ai.planarSpeed, c.lowSpeedLateralCap));
    const Fix16 y = std::abs(fixmul(car->ai.planarSpeed, c.lowSpeedYawCap));
    *lateral = std::clamp(*lateral, -l, l);
    *yaw = std::clamp(*yaw, -y, y);
}

Fix16 yawTarget(const carObj *car, const AiController &c) {
    // Scales the gain down with rounding: 51200 becomes 100, so an error of 20 asks for a turning
    // rate of -2000 before the limit.
    const Fix16 gain = (c.headingGain + 256) / 512;
    return std::clamp(gain * -car->ai.headingError, -c.headingRateLimit, c.headingRateLimit);
}

struct Outputs {
    // Local is along the car's axes and road along the road's; integrate adds the two, so a
    // controller may fill either. Torque is along the car's axes.
    Vec3 local, road, torque;
    // 0 means no damping, not a full stop.
    Fix16 damping;
};

// Normal driving: one term turns the car to its steering point, one brings its sideways speed to
// what the line needs, and one drives or brakes along the road. A target speed of 0 gives neither
// drive nor braking.
Outputs cruise(carObj *car) {
    const AiController &c = Ai_gRace.config.cruise;
    CarAiBlock &ai = car->ai;
    Outputs out{};
    const int32_t s = Ai_TravelSign(car);
    // Grip grows slightly with speed: at 40 the factor is about 1.06, and it raises both the
    // sideways gain and its limit.
    const Fix16 f = kOne + car->localVelocity.z * 98 / 65536 * 1;
    Fix16 r = fixmul(c.lateralGain, f), t = fixmul(ai.lateralLimit, f);
    if (ai.speedScale > kOne)
        r = fixmul(r, ai.speedScale), t = fixmul(t, ai.speedScale);
    Fix16 yaw = yawTarget(car, c);
    // The wanted sideways speed towards the line, in proportion to the distance from it and capped
    // by the offset rate limit and the car's own speed.
    Fix16 g = std::clamp(fixmul(-(ai.lateralOffset - ai.smoothedOffset), c.offsetGain), -c.offsetRateLimit,
                         c.offsetRateLimit);
    g = std::clamp(g, -ai.planarSpeed, ai.planarSpeed);
    lowSpeedCaps(car, c, &g, &yaw);
    const Fix16 torque = std::clamp(fixmul(-(car->bodyAngularVelocity.y - yaw), c.yawGain), -ai.yawLimit, ai.yawLimit);
    const Fix16 n = std::clamp(fixmul(-s * (ai.roadCurvature - g), r), -t, t);
    Fix16 longitudinal = 0;
    if (ai.targetSpeed != 0) {
        // Multiplying both sides by the travel sign makes the comparison hold for cars running
        // against the slices, whose speeds are negative.
        if (s * ai.trackSpeed < s * ai.targetSpeed) {
            longitudinal = Ai_DriveForce(car);
            car->brake = 0;
        } else {
            longitudinal = Ai_BrakeForce(car);
            car->brake = 255;
            // Braking acts against the car's motion, forwards or backwards.
            if (car->localVelocity.z >= 0)
                longitudinal = -longitudinal;
        }
    }
    car->frontSkid = car->rearSkid = std::max(0, std::abs(ai.roadCurvature) - Ai_gRace.config.slideThreshold);
    // For road axes the forces are multiplied by the travel sign again, which cancels the sign
    // already inside n; cars against the flow use their own axes instead.
    if (ai.flagsB & kAiAgainstFlowBit)
        out.local = Vec3{n, 0, longitudinal};
    else
        out.road = Vec3{s * n, 0, s * longitudinal};
    out.torque = Vec3{0, torque, 0};
    return out;
}

// Low-speed control for sharp turns, reversing and setting off. It works in the car's own axes and
// does not use the road ahead for its sideways force.
Outputs manoeuvre(carObj *car) {
    const AiController &c = Ai_gRace.config.manoeuvre;
    CarAiBlock &ai = car->ai;
    Outputs out{};
    const Fix16 speed = std::abs(ai.trackSpeed);
    Fix16 k = kOne;
    if (speed >= 2 * kOne) {
        const int32_t g = std::abs(Ai_WrapAngle(ai.velocityHeading - fixatan2(car->velocity.x, car->velocity.z)));
        Fix16 sine = 0, cosine = 0;
        fixsincos1024(g, &sine, &cosine);
        k = kOne - sine;
    }
    if (speed > 18 * kOne)
        out.damping = kOne - fixmul(kOne - k, Ai_Fix(0.05));
    Fix16 yaw = yawTarget(car, c);
    // The sideways speed follows from the wanted turning rate, not from the distance to the line
    // as in cruise.
    Fix16 lat = std::clamp(yaw * 10, -c.offsetRateLimit, c.offsetRateLimit);
    lat = std::clamp(lat, -ai.planarSpeed, ai.planarSpeed);
    lowSpeedCaps(car, c, &lat, &yaw);
    Fix16 torque = fixmul(-(car->bodyAngularVelocity.y - yaw), c.yawGain);
    if (speed > 18 * kOne)
        torque /= 2;
    torque = std::clamp(torque, -ai.yawLimit, ai.yawLimit);
    const Fix16 lateral =
        std::clamp(fixmul(-(car->localVelocity.x - lat), c.lateralGain), -ai.lateralLimit, ai.lateralLimit);
    // The target is flipped in reverse so that it can be compared with q, which carries the travel
    // sign.
    const Fix16 target = ai.driveDirection < 0 ? -ai.targetSpeed : ai.targetSpeed;
    const Fix16 q = Ai_TravelSign(car) * car->localVelocity.z, limit = c.lowSpeedLimit;
    Fix16 p = 0;
    if (target != 0) {
        // Drives only while slower than both the target and the low-speed limit; above that limit
        // the car brakes, so a badly misaligned car sheds speed before it turns.
        if ((q > -limit && q <= 0 && target < q) || (q >= 0 && q < limit && q < target)) {
            p = Ai_DriveForce(car) * ai.driveDirection;
            car->brake = 0;
        } else if (ai.trackSpeed != 0) {
            p = Ai_BrakeForce(car);
            car->brake = 255;
            if (car->localVelocity.z >= 0)
                p = -p;
        }
    }
    out.local = Vec3{fixmul(lateral, k), 0, fixmul(p, k)};
    // Below speed 2 there is no torque, which stops the car turning on the spot.
    out.torque = Vec3{0, speed < 2 * kOne ? 0 : fixmul(torque, std::max(k, kOne / 2)), 0};
    car->frontSkid = car->rearSkid = speed > 15 * kOne ? speed : 0;
    return out;
}

// Converts the forces to world axes and adds them to the velocities over the elapsed time. They
// act directly as accelerations, with no mass involved, and the position is not changed here.
void integrate(carObj *car, const Outputs &out, const Step &step) {
    const Vec3 right = rowOf(car->orientation, 0), up = rowOf(car->orientation, 1), fwd = rowOf(car->orientation, 2);
    const Vec3 a = Vec_Add(fromFrame(right, up, fwd, out.local),
                           fromFrame(car->roadRight, car->roadNormal, car->roadForward, out.road));
    car->localForce = out.local;
    car->roadForce = out.road;
    car->angularIncrement = out.torque;
    car->velocity = Vec_Add(car->velocity, Vec_Scale(a, step.dt));
    // Applied once for each elapsed step, so a car updated less often loses the same share of
    // speed.
    if (out.damping != 0)
        for (int32_t i = 0; i < step.steps; ++i)
            car->velocity = Vec_Scale(car->velocity, out.damping);
    car->angularVelocity = Vec_Add(car->angularVelocity, Vec_Scale(fromFrame(right, up, fwd, out.torque), step.dt));
    car->localForce.z = 0;
}

// Off the lanes on ground that tips the car: it cannot drive out forwards.
bool stuckOffLanes(carObj *car, int32_t steps) {
    CarAiBlock &ai = car->ai;
    const TrackSlice &s = BWorld_gSlices[BWorld_WrapSlice(car->trackPos.slice)];
    // Lane 7 is the first to the right of the middle. Lane counts of 0x23 mean two lanes left and
    // three right, so lanes 5 to 9 are on the road.
    const bool inLanes = ai.lane >= 7 - (s.laneCounts >> 4) && ai.lane <= (s.laneCounts & 15) + 6;
    if (inLanes) {
        ai.offLaneSteps = 0;
        return false;
    }
    ai.offLaneSteps += steps;
    // True only during the first four steps off the lanes, and only on ground tilted about 32
    // degrees or more.
    return ai.offLaneSteps <= 4 && car->roadNormal.y <= Ai_Fix(0.85);
}

// The early exits come in order: a tipped car and a finished car at crawling speed are settled,
// and a crashing car is left alone. Edge handling precedes frameUpdate because it may turn the car
// or change its drive direction.
void fullStep(carObj *car, const Step &step) {
    CarAiBlock &ai = car->ai;
    if (!crashing(car) && car->orientation[1][1] < Ai_Fix(0.3)) {
        Physics_Settle(car);
        return;
    }
    if (car->finishState == kStateFinished && std::abs(ai.trackSpeed) < 2 * kOne) {
        car->angularVelocity = Vec3{};
        Physics_Settle(car);
        return;
    }
    if (crashing(car))
        return;
    if (ai.driveDirection < 0) {
        const Fix16 apart = ai.smoothedOffset - ai.lateralOffset;
        // Puts the elapsed phase at 24 ticks while the car is more than 10 off its line and the
        // sideways speed has the matching sign. With a length of 64 it then reverses for more than
        // 40 further ticks.
        if ((apart > 10 * kOne && ai.roadCurvature > 0) || (apart < -10 * kOne && ai.roadCurvature < 0))
            ai.phaseStart = Sim_gTick - 24;
        if (Sim_gTick - ai.phaseStart > ai.reverseLength) {
            ai.driveDirection = 1;
            ai.phaseStart = Sim_gTick;
        }
        ai.targetSpeed = std::clamp(ai.targetSpeed, -20 * kOne, 20 * kOne);
        // A reversing car heads for the middle of the road and is held to speed 20.
        ai.smoothedOffset = 0;
    }
    const EdgeContact contact = Physics_EdgeTest(car);
    if (contact.side != 0)
        Physics_EdgeResponse(car);
    if (contact.side != 0 || stuckOffLanes(car, step.steps))
        Ai_Reverse(car, 64);
    frameUpdate(car);
    const AiController &m = Ai_gRace.config.manoeuvre;
    // 115 units are about 40 degrees. Larger errors, reversing, and speeds more than 3 below the
    // low-speed limit go to the manoeuvre controller.
    const bool manoeuvring = std::abs(ai.headingError) > 115 || ai.driveDirection < 0 ||
                             std::abs(ai.trackSpeed) < m.lowSpeedLimit - 3 * kOne;
    integrate(car, manoeuvring ? manoeuvre(car) : cruise(car), step);
}

// Far from every viewer: along the track at the target speed.
void onRails(carObj *car, const Step &step) {
    CarAiBlock &ai = car->ai;
    // The sideways speed is eight times the distance to the line, so 0.5 off gives 4.
    const Fix16 correction = (ai.smoothedOffset - ai.lateralOffset) * 8;
    const int32_t s = Ai_TravelSign(car);
    Fix16 speed = ai.trackSpeed;
    if (s * speed < s * ai.targetSpeed) {
        const Fix16 f = fixmul(Ai_DriveForce(car), step.dt);
        // Clamped at the target, so a long time step cannot carry the speed past it.
        speed = s > 0 ? std::min(speed + f, ai.targetSpeed) : std::max(speed - f, ai.targetSpeed);
        car->localForce.z = Ai_DriveForce(car);
        car->brake = 0;
    } else {
        const Fix16 f = fixmul(Ai_BrakeForce(car), step.dt);
        speed = s > 0 ? std::max(speed - f, ai.targetSpeed) : std::min(speed + f, ai.targetSpeed);
        car->brake = 255;
    }
    ai.trackSpeed = speed;
    const Vec3 forward = Vec_Scale(car->roadForward, s * kOne);
    car->velocity = Vec_Add(Vec_Scale(forward, std::abs(speed)), Vec_Scale(car->roadRight, correction));
    car->angularVelocity = Vec3{};
    car->localVelocity.z = ai.planarSpeed;
    // Right is flipped together with forward for cars against the slices, which keeps the axes
    // consistent while up stays the road normal.
    const Vec3 right = Vec_Scale(car->roadRight, s * kOne);
    for (int i = 0; i < 3; ++i) {
        car->orientation[0][i] = right[i];
        car->orientation[1][i] = car->roadNormal[i];
        car->orientation[2][i] = forward[i];
    }
    // Aligned with the road, its road frame is the road's too: a frame left
    // from before the car went on rails would turn its heading away from
    // the road and slow it for a corner that is not there.
    car->roadFrame = car->orientation;
}

}  // namespace

// Entry point for one computer car. Skipped updates are made up by the step count the schedule
// returns, which sets the time step. Planar speed and the smoothed line are refreshed before the
// branches, because the controllers and the rails read them.
void Ai_ControlCar(carObj *car, ScheduleEntry *) {
    CarAiBlock &ai = car->ai;
    int32_t updates = 0, steps = 0, reciprocal = 0;
    if (!Schedule_Due(1, kModelClass, car->lodDistance, car->bodyNumber, &updates, &steps, &reciprocal))
        return;
    const Step step{steps, steps * (kOne / 32)};
    ai.planarSpeed = planarSpeed(car->velocity);
    smoothOffset(ai);
    // Sampled before Traffic_Check, so a change that call makes to the flag takes effect here on
    // the next update.
    const bool parked = ai.flagsA & kAiParkedBit;
    if (!parked && !isOpponent(car))
        Traffic_Check(car);
    if (parked) {
        Traffic_ParkedStep(car, steps);
        return;
    }
    if (!car->active)
        return;
    if (!Sim_gStarted) {
        // Before the start, opponents are held still unless they are crashing; other cars just
        // wait.
        if (isOpponent(car) && !crashing(car))
            car->velocity = car->angularVelocity = Vec3{};
        return;
    }
    // Must come before the movement: a shift begun here cuts the drive force in the same update.
    gearAndEngine(car, steps);
    if (car->frozen)
        onRails(car, step);
    else
        fullStep(car, step);
}
