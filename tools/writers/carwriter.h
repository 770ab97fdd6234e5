// The car archive "cardata.viv": the simulation tuning "SimTune.dat", and
// for every car its data file (the computer drivers' head, "<tag>.dat", or
// "STRD.dat" for the cars beyond the selectable ones) and its parameter
// file ("p<tag>.dat", "ptr<row>.dat" for traffic), and the models of every
// row ("<tag>.geo", tools/writers/carmodelwriter.h). The cars are described
// by what a designer decides (top speed, engine, gears, weight, grip,
// steering) and the files' values are worked out from that.
#pragma once

#include <string>
#include <vector>

#include "tools/writers/packwriter.h"
#include "tools/writers/trackformat.h"

namespace writers {

struct CarDesign {
    const char *character = "";  // what the car is like
    double topSpeed = 80;  // metres a second
    double mass = 13;
    int redline = 7500;
    int peakTorqueRpm = 5000;
    double peakTorque = 360;  // engine torque units at its peak
    double idleTorque = 0.45;  // share of the peak at 0 rpm
    double redlineTorque = 0.8;  // share of the peak at the redline
    int forwardGears = 5;
    double firstGearShare = 0.3;  // the top speed's share reached at the redline in first gear
    double driveFront = 0;  // share of the drive on the front axle
    double brake = 12;  // metres a second per second at full brake
    double brakeFront = 0.6;
    double wheelbase = 2.6;
    double frontWeight = 0.5;
    double steerLockDegrees = 30;
    int steerRate = 12;  // per tick
    int centringRate = 16;
    double axleGain = 0.008;  // growth of the tyres' grip factor per unit of speed
    double engineBraking = 0.3;
    double slide = 1.0;  // more: the slides run wider
    double spinLimit = 0.75;  // turns a second
    double slideRule = 1.5;
    int steerThreshold = 90;
    double slideThreshold = 0.2;
    double steerFalloff = 0.008;
    int shiftTicks = 12;
    // The computer drivers' view of the car.
    double lateralLimit = 14;  // model 0; model 1 takes 10 % more
    double yawLimit = 2.0;
    double cornerSlowdown = 0.45;
};

// The selectable cars, rows 0..14 of the tag table.
const std::vector<CarDesign> &demoCarDesigns();
// The car of the rows beyond: traffic and the extra cars.
const CarDesign &demoTrafficDesign();

// The files' bytes: the 356-byte parameter file, the 524-byte data file
// head and the two 29-word tuning records.
Bytes carParamsFile(const CarDesign &design);
Bytes carDataFile(const CarDesign &design);
Bytes simTuneFile();

// The engine's torque at an engine speed, as the parameter file holds it.
int32_t designTorqueAt(const CarDesign &design, int rpm);

std::vector<PackMember> carArchiveMembers();
// Writes "<folder>/cardata.viv"; false when it cannot be written.
bool writeDemoCarArchive(const std::string &folder);

}  // namespace writers
