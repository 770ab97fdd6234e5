// The racing-line driver of the headless runner.
#include "linedriver.h"

#include <algorithm>
#include <cmath>

namespace racerunner {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Fixed-point values have 16 fractional bits, so 65536 stands for 1.0.
constexpr double kUnit = 65536.0;
constexpr double kLineMargin = 1.4;  // metres kept from the road's edge: the car's half-width and a little
constexpr double kTopSpeed = 140.0;
constexpr int32_t kStuckInputTicks = 96;  // three seconds
constexpr double kStuckSpeed = 1.0;

double metres(Fix16 v) { return v / kUnit; }

// The cornering and braking a driver takes in each model when not told.
double defaultGrip(int32_t model) { return model ? 13.0 : 9.5; }
double defaultBraking(int32_t model) { return model ? 16.0 : 9.0; }

struct Flat {
    double x, z;
};

// The slice's right-hand direction on the ground, scaled to length one so that an offset along it
// is in metres. The fixed-point scale of the vector cancels out in the division. A vector without
// ground length gives the x axis, which avoids dividing by zero.
Flat sliceRight(int32_t i) {
    const TrackSlice &s = BWorld_gSlices[i];
    const double x = s.right[0], z = s.right[2];
    const double length = std::hypot(x, z);
    return length > 0 ? Flat{x / length, z / length} : Flat{1, 0};
}

}  // namespace

// Works in three steps: find a sideways offset for each slice, take a cornering speed from the
// bend of the resulting line, then lower the speeds so that each can be reached by braking. The
// track is treated as a closed loop throughout. frameFor calls this once, after it has checked
// that there are slices.
void LineDriver::buildLine() {
    const int32_t n = BWorld_gSliceCount;
    const size_t count = static_cast<size_t>(n);
    std::vector<Flat> centre(count), right(count);
    std::vector<double> left(count), rightEdge(count), offset(count, 0.0);
    for (int32_t i = 0; i < n; ++i) {
        const TrackSlice &s = BWorld_gSlices[i];
        centre[size_t(i)] = {s.x / kUnit, s.z / kUnit};
        right[size_t(i)] = sliceRight(i);
        // Offsets count positive to the right, so the left limit is negative. A half-width of 1280
        // is 5 m and gives a limit of -3.6.
        left[size_t(i)] = -(s.leftHalfWidth / 256.0 - kLineMargin);
        rightEdge[size_t(i)] = s.rightHalfWidth / 256.0 - kLineMargin;
    }
    // Reads the offsets as they stand, so a slice moved earlier in a pass already pulls on those
    // after it.
    auto point = [&](int32_t i) {
        const size_t k = size_t(BWorld_WrapSlice(i));
        return Flat{centre[k].x + offset[k] * right[k].x, centre[k].z + offset[k] * right[k].z};
    };
    // An elastic band pulled straight between the road's edges, from long
    // spans down to neighbouring slices: the line that bends least.
    for (int32_t span : {24, 12, 6, 3, 1}) {
        for (int32_t pass = 0; pass < 120; ++pass) {
            for (int32_t i = 0; i < n; ++i) {
                const Flat a = point(i - span), b = point(i + span);
                const size_t k = size_t(i);
                // The way from the centre to the midpoint of the two neighbours, measured along
                // the slice's right: a point can move across the road but not along it.
                const double wanted =
                    ((a.x + b.x) / 2 - centre[k].x) * right[k].x + ((a.z + b.z) / 2 - centre[k].z) * right[k].z;
                // On a road narrower than the margins the limits would cross, and std::clamp needs
                // them in order. With half-widths of 1 m they are 0.4 and -0.4, and both become
                // 0.4.
                const double clamped = std::clamp(wanted, left[k], std::max(left[k], rightEdge[k]));
                offset[k] += 0.6 * (clamped - offset[k]);
            }
        }
    }
    const double grip = settings_.cornerGrip > 0 ? settings_.cornerGrip : defaultGrip(GameSetup_gData.simLevel);
    const double braking = settings_.braking > 0 ? settings_.braking : defaultBraking(GameSetup_gData.simLevel);
    line_.assign(count, Point{});
    std::vector<double> curvature(count);
    for (int32_t i = 0; i < n; ++i) {
        const Flat p = point(i), a = point(i - 3), b = point(i + 3);
        const double ax = p.x - a.x, az = p.z - a.z, bx = b.x - p.x, bz = b.z - p.z;
        const double cross = ax * bz - az * bx;
        const double la = std::hypot(ax, az), lb = std::hypot(bx, bz), lc = std::hypot(ax + bx, az + bz);
        // One over the radius of the circle through the three points: twice the cross product over
        // the product of the three side lengths. The points (-1,0), (0,1) and (1,0) give 2 * 2 /
        // (2 * 2) = 1. Points that coincide count as straight.
        curvature[size_t(i)] = la * lb * lc > 0 ? std::abs(2 * cross / (la * lb * lc)) : 0;
        line_[size_t(i)] = {p.x, p.z, 0};
    }
    for (int32_t i = 0; i < n; ++i) {
        double k = 0;
        for (int32_t d = -2; d <= 2; ++d)
            k = std::max(k, curvature[size_t(BWorld_WrapSlice(i + d))]);
        // Sideways acceleration is speed squared times curvature, so the limit is the root of grip
        // over curvature. The sharpest of five slices is used. With a grip of 9.5, a radius of 50
        // m (0.02) allows about 21.8 m/s.
        line_[size_t(i)].speed = k > 1e-6 ? std::min(kTopSpeed, std::sqrt(grip / k)) : kTopSpeed;
    }
    // Braking in time for every bend: twice round, so the lap's end brakes
    // for its start.
    for (int32_t round = 0; round < 2; ++round) {
        // Goes backwards because a slice's limit depends on the one after it. With 20 m/s at the
        // next point, 8 m away, and braking at 9, the car may come in at the root of 400 + 144,
        // about 23.3 m/s.
        for (int32_t i = n - 1; i >= 0; --i) {
            Point &here = line_[size_t(i)];
            const Point &next = line_[size_t(BWorld_WrapSlice(i + 1))];
            const double ds = std::hypot(next.x - here.x, next.z - here.z);
            here.speed = std::min(here.speed, std::sqrt(next.speed * next.speed + 2 * braking * ds));
        }
    }
}

// Gives 0 until the first call of frameFor has built the line.
double LineDriver::lineSpeed(int32_t slice) const {
    return line_.empty() ? 0 : line_[size_t(BWorld_WrapSlice(slice))].speed;
}

int32_t LineDriver::nearestPoint(const carObj &car) const {
    const double x = metres(car.position.x), z = metres(car.position.z);
    int32_t best = BWorld_WrapSlice(car.trackPos.slice);
    double bestDistance = 1e18;
    // Looks at eight slices either way and no farther, so another stretch of road that passes
    // close by isn't taken for this one. The line must have been built.
    for (int32_t d = -8; d <= 8; ++d) {
        const int32_t i = BWorld_WrapSlice(car.trackPos.slice + d);
        const Point &p = line_[size_t(i)];
        const double distance = std::hypot(p.x - x, p.z - z);
        if (distance < bestDistance)
            best = i, bestDistance = distance;
    }
    return best;
}

// The steering control that gives the car the wanted curvature of its path,
// from how each model turns the steering into a turn.
double LineDriver::steerFor(const carObj &car, double curvature) const {
    const carSpecs &s = *car.specs;
    const double v = metres(car.localVelocity.z);
    if (GameSetup_gData.simLevel != 0) {
        // The turn rate at full steering, which varies with speed. It is flat from 5 to 20 m/s,
        // falls off above, and shrinks below 5 in step with the speed, meeting the flat part at 5.
        // The floor of 1 m/s keeps a standing car from dividing by zero.
        double e = s.steeringGain / 64 / kUnit;
        if (std::abs(v) > 5) {
            if (v > 20)
                e /= v * metres(s.steerFalloffThrottle) + 1;
        } else {
            e *= 0.2 * std::max(std::abs(v), 1.0);
        }
        // Speed times curvature is radians per second; dividing by a full circle gives turns per
        // second, the measure used for the rate above.
        const double yaw = v * curvature / (2 * kPi);
        return yaw / e * 128;
    }
    // The wheel angle that makes a car of this wheelbase follow the curve, with 16777216 to a full
    // turn. A curvature of 0.02 and a wheelbase of 2.5 m give about 133,400.
    const double angle = std::atan(curvature * metres(s.wheelbase)) / (2 * kPi) * 16777216.0;
    double steer = angle * 128 / std::max(1, s.steeringGain);
    if (v > 60)
        steer *= v / 60;
    return steer;
}

// Steers first, then picks the pedals, then watches for a stuck car. Without specs or slices the
// frame stays neutral. The line is built on the first call and kept, so a driver serves one track
// and one physics model.
InputFrame LineDriver::frameFor(const carObj &car) {
    InputFrame frame{};
    if (!car.specs || BWorld_gSliceCount <= 0)
        return frame;
    if (line_.empty())
        buildLine();
    const int32_t n = BWorld_gSliceCount;
    const double x = metres(car.position.x), z = metres(car.position.z);
    const double v = metres(car.localVelocity.z);
    const int32_t here = nearestPoint(car);
    // Pursue the point of the line a little ahead, farther at speed.
    const double reach = std::clamp(7 + 0.3 * std::abs(v), 7.0, 32.0);
    int32_t ahead = here;
    // The count ends the search after one lap, in case no point of the line is as far away as the
    // reach.
    for (int32_t k = 0; k < n; ++k) {
        const Point &p = line_[size_t(ahead)];
        if (std::hypot(p.x - x, p.z - z) >= reach)
            break;
        ahead = BWorld_WrapSlice(ahead + 1);
    }
    const Point &target = line_[size_t(ahead)];
    const double fx = metres(car.orientation[2][0]), fz = metres(car.orientation[2][2]);
    const double rx = metres(car.orientation[0][0]), rz = metres(car.orientation[0][2]);
    const double dx = target.x - x, dz = target.z - z;
    const double along = dx * fx + dz * fz, across = dx * rx + dz * rz;
    const double angle = std::atan2(across, along);
    const double distance = std::max(1.0, std::hypot(dx, dz));
    // The circle that starts along the car's heading and passes through the target. A target 20 m
    // away at 30 degrees gives 2 * 0.5 / 20 = 0.05, a radius of 20 m.
    const double curvature = 2 * std::sin(angle) / distance;
    frame.steer = static_cast<int8_t>(std::clamp(std::lround(steerFor(car, curvature)), -127L, 127L));
    // The speed of the line a moment ahead, for the delay of the controls.
    double wanted = kTopSpeed;
    // At 50 m/s this is 2 + 3 = 5 slices, and the lowest speed among them counts.
    const int32_t lookAhead = 2 + static_cast<int32_t>(std::abs(v) * 0.3 / 4);
    for (int32_t k = 0; k <= lookAhead; ++k)
        wanted = std::min(wanted, line_[size_t(BWorld_WrapSlice(here + k))].speed);
    // Before the start the car steers but gets no pedals, and the wait isn't counted as being
    // stuck.
    if (!Sim_gStarted)
        return frame;
    // The gap between the two limits keeps the car from switching between brake and full throttle.
    // The brake grows by 50 per m/s over the wanted speed: 1 m/s too fast gives the least, 64; 3
    // gives 150; 5.1 gives 255.
    if (v > wanted + 0.8) {
        frame.brake = static_cast<uint8_t>(std::clamp(std::lround((v - wanted) * 50), 64L, 255L));
    } else {
        frame.throttle = v < wanted - 0.3 ? 255 : 176;
    }
    // A car that stands still for seconds is put back on the road.
    int32_t &stuck = stuckTicks_[std::clamp(car.objectNumber, 0, kCarObjectSlots - 1)];
    stuck = std::abs(v) < kStuckSpeed ? stuck + 1 : 0;
    // Starting again from zero gives the car a full wait before it is put back another time.
    if (stuck > kStuckInputTicks) {
        frame.flags |= kFrameBackOnRoad;
        stuck = 0;
    }
    return frame;
}

}  // namespace racerunner
