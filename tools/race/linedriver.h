// The headless runner's racing-line driver: drives a player car round the
// track as a competent driver would, on a line through the bends worked out
// from the track's slices and at the speeds the car's grip and brakes
// allow. Its frames can be kept as a control script, so a lap driven once
// can be driven again exactly.
#pragma once

#include <cstdint>
#include <vector>

#include "race/race.h"

namespace racerunner {

struct LineDriverSettings {
    double cornerGrip = 0;  // sideways acceleration the driver corners at, m/s^2 (0: by the model)
    double braking = 0;  // deceleration the driver brakes for, m/s^2 (0: by the model)
};

class LineDriver {
public:
    explicit LineDriver(const LineDriverSettings &settings) : settings_(settings) {}
    // The frame for a player car at this input tick.
    InputFrame frameFor(const carObj &car);
    // The speed the line allows at a slice (m/s), for reports.
    double lineSpeed(int32_t slice) const;

private:
    struct Point {
        double x, z;
        double speed;  // the most the driver takes here
    };
    void buildLine();
    int32_t nearestPoint(const carObj &car) const;
    double steerFor(const carObj &car, double curvature) const;

    LineDriverSettings settings_;
    std::vector<Point> line_;
    // Per car (by object number): input ticks spent stuck.
    int32_t stuckTicks_[kCarObjectSlots] = {};
};

}  // namespace racerunner
