// Writer of the car archive "cardata.viv".
#include "tools/writers/carwriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "race/race.h"
#include "tools/writers/aiwriter.h"
#include "tools/writers/bytebuffer.h"
#include "tools/writers/carmodelwriter.h"

namespace writers {

namespace {

// Used by torqueShare for the quarter sine wave that climbs to peak torque.
constexpr double kPi = 3.14159265358979323846;
// Points stand 256 rpm apart, so 41 of them cover 0 to 10240 rpm. The highest redline among the
// designs, 9200, falls inside that span.
constexpr int kTorquePoints = 41;
// Reverse and neutral take two of the eight slots, which leaves room for at most six forward
// gears.
constexpr int kGearSlots = 8;
constexpr int kDriveDivisor = 1000;
constexpr double kTopGearRevs = 0.93;  // the top gear reaches the top speed at this share of the redline
constexpr double kModelBFirstGearCap = 10.0;
// One point per whole unit of speed, from 0 to 111.
constexpr int kAccelCurvePoints = 112;

// Converts to 16.16 fixed point, rounding to the nearest step: 0.25 becomes 16384 and 1.02 becomes
// 66847. The magnitude has to stay below 32768 or the result no longer fits 32 bits.
int32_t fix(double v) { return static_cast<int32_t>(std::lround(v * 65536.0)); }

// The four characters the cars are built from.
CarDesign lightNimble(const char *character) {
    // Fields not named here keep the defaults declared in CarDesign. The speed, mass, engine and
    // gear figures are filled in later by add in makeDesigns.
    return {.character = character,
            .brake = 13,
            .wheelbase = 2.4,
            .frontWeight = 0.46,
            .steerLockDegrees = 32,
            .steerRate = 14,
            .centringRate = 18,
            .axleGain = 0.009,
            .slide = 1.1,
            .spinLimit = 0.85,
            .slideRule = 1.3,
            .shiftTicks = 10,
            .lateralLimit = 15,
            .yawLimit = 2.3};
}

CarDesign powerfulHeavy(const char *character) {
    return {.character = character,
            .brake = 11.5,
            .wheelbase = 2.78,
            .frontWeight = 0.55,
            .steerLockDegrees = 28,
            .steerRate = 10,
            .centringRate = 14,
            .axleGain = 0.007,
            .engineBraking = 0.4,
            .slide = 1.15,
            .spinLimit = 0.7,
            .slideRule = 1.7,
            .steerThreshold = 96,
            .slideThreshold = 0.24,
            .shiftTicks = 14,
            .lateralLimit = 13.5,
            .yawLimit = 1.8};
}

// The defaults of CarDesign are themselves the balanced character, so changing a default changes
// these cars too, and also the other characters wherever they leave that field unset.
CarDesign balanced(const char *character) { return {.character = character}; }

CarDesign grippy(const char *character) {
    return {.character = character,
            .brake = 13.5,
            .wheelbase = 2.55,
            .frontWeight = 0.54,
            .steerLockDegrees = 29,
            .axleGain = 0.012,
            .slide = 0.8,
            .spinLimit = 0.65,
            .slideRule = 2.0,
            .slideThreshold = 0.14,
            .steerFalloff = 0.007,
            .lateralLimit = 16,
            .yawLimit = 2.1};
}

// The order of the add calls is the row order: carArchiveMembers pairs each design with the tag at
// the same index, so inserting or moving a car renames the data of those after it.
std::vector<CarDesign> makeDesigns() {
    std::vector<CarDesign> cars;
    // The design is taken by value, so a caller may adjust handling fields beforehand. The eight
    // figures passed here overwrite whatever the design held for them.
    auto add = [&](CarDesign d, double top, double mass, int redline, double torque, int peakAt, int gears,
                   double front) {
        d.topSpeed = top, d.mass = mass, d.redline = redline, d.peakTorque = torque, d.peakTorqueRpm = peakAt;
        d.forwardGears = gears, d.driveFront = front;
        cars.push_back(d);
    };
    // The top speeds are those the computer drivers hold each car to; the
    // weights those of the car models.
    add(lightNimble("light, high-revving and quick to turn"), 103.3, 11.34, 8500, 340, 6800, 6, 0);
    add(balanced("the balanced grand tourer"), 90.3, 13.96, 7500, 380, 5200, 5, 0);
    add(grippy("four-wheel drive that holds its line"), 81.8, 13.96, 7000, 360, 4800, 5, 0.4);
    add(powerfulHeavy("heavy, with a big torque and a loose tail"), 98.4, 14.54, 6800, 460, 4400, 5, 0);
    add(lightNimble("the lightest: a front-driven featherweight"), 80.5, 10.43, 9000, 280, 7000, 6, 0.65);
    add(grippy("heavy four-wheel drive, sure-footed"), 80.3, 14.54, 7200, 380, 4600, 5, 0.45);
    add(powerfulHeavy("the strongest engine, the heaviest steering"), 94.2, 14.7, 6500, 480, 4000, 5, 0);
    add(lightNimble("light and balanced"), 87.2, 10.5, 8200, 300, 6500, 6, 0);
    add(grippy("small four-wheel drive"), 78.2, 13.8, 7400, 340, 5000, 5, 0.35);
    add(balanced("balanced, gentle at the limit"), 86.3, 13.0, 7600, 360, 5200, 5, 0);
    add(grippy("front-driven and planted"), 80.9, 13.0, 7300, 350, 5000, 5, 0.62);
    add(powerfulHeavy("heavy and fast on the straights"), 94.8, 14.8, 6900, 470, 4300, 5, 0);
    CarDesign truck = powerfulHeavy("the lorry: slow to stop, slow to turn");
    truck.brake = 9, truck.wheelbase = 3.6, truck.steerLockDegrees = 26, truck.steerRate = 8;
    truck.axleGain = 0.006, truck.spinLimit = 0.5, truck.lateralLimit = 11, truck.yawLimit = 1.2;
    add(truck, 73.7, 40.0, 5200, 250, 3000, 4, 0);
    add(balanced("balanced and fast"), 93.9, 13.0, 7800, 390, 5600, 6, 0.1);
    CarDesign hyper = grippy("the fastest: four-wheel drive hypercar");
    hyper.brake = 14.5, hyper.wheelbase = 2.65, hyper.slide = 0.95, hyper.lateralLimit = 16.5;
    add(hyper, 122.9, 13.0, 9200, 430, 7000, 6, 0.35);
    return cars;
}

// Share of the peak torque at an engine speed, in three pieces that meet without a jump:
// idleTorque at 0 rpm, 1 at the peak, redlineTorque at the redline. The peak rpm must be above
// zero, as the first piece divides by it.
double torqueShare(const CarDesign &d, int rpm) {
    if (rpm <= d.peakTorqueRpm) {
        const double t = double(rpm) / d.peakTorqueRpm;
        return d.idleTorque + (1 - d.idleTorque) * std::sin(t * kPi / 2);
    }
    if (rpm <= d.redline) {
        const double t = double(rpm - d.peakTorqueRpm) / (d.redline - d.peakTorqueRpm);
        return 1 - (1 - d.redlineTorque) * t * t;
    }
    // Past the redline the share falls in a straight line for 2000 rpm and then stays at 40 per
    // cent of redlineTorque. The torque table in carParamsFile reaches this stretch.
    const double t = std::min(1.0, double(rpm - d.redline) / 2000.0);
    return d.redlineTorque * (1 - 0.6 * t);
}

// Engine speed per unit of forward speed of forward gear g (0 first).
double gearRatio(const CarDesign &d, int g) {
    // In first gear the redline is met at firstGearShare of the top speed.
    const double first = d.redline / (d.firstGearShare * d.topSpeed);
    const double top = kTopGearRevs * d.redline / d.topSpeed;
    // Geometric spacing: each gear's ratio is the previous one times the same factor. A
    // single-gear car takes the top ratio, since the exponent would otherwise divide by zero.
    return d.forwardGears > 1 ? first * std::pow(top / first, double(g) / (d.forwardGears - 1)) : top;
}

double gearEfficiency(const CarDesign &d, int g) {
    // Rises evenly from 0.95 in first to 0.98 in top, so the third of five gears gets 0.965.
    return d.forwardGears > 1 ? 0.95 + 0.03 * g / (d.forwardGears - 1) : 0.97;
}

// The drive force of gear g at a forward speed, as the car's parameters
// give it: torque x ratio / divisor / 10 x efficiency, in speed per second.
double driveAt(const CarDesign &d, int g, double speed) {
    const double ratio = gearRatio(d, g);
    const int rpm = static_cast<int>(speed * ratio);
    // A gear gives nothing beyond the redline, which makes accelerationAt move on to a higher gear
    // by itself.
    if (rpm > d.redline)
        return 0;
    return designTorqueAt(d, rpm) * ratio * 65536.0 / (kDriveDivisor * 10.0) * gearEfficiency(d, g) / 65536.0;
}

// The drag at a speed, calibrated like the game's: the top gear's force at
// the top speed, growing with the cube of the speed.
double dragAt(const CarDesign &d, double speed) {
    const int top = d.forwardGears - 1;
    const double ratio = gearRatio(d, top);
    // With a redline of 7500 and a top speed of 90.3 the ratio is about 77.2, giving some 6975
    // rpm, 0.93 of the redline. Rounding down to a multiple of 256 then reads the torque at 6912
    // rpm, one of the points carParamsFile writes.
    const int topRpm = static_cast<int>(d.topSpeed * ratio);
    const double topForce =
        designTorqueAt(d, topRpm / 256 * 256) * ratio / (kDriveDivisor * 10.0) * gearEfficiency(d, top);
    // The top speed is cut to a whole number, so 90.3 counts as 90 and drag equals the top gear's
    // force at 90. At 45 it is an eighth of that. A top speed below 1 would divide by zero.
    const double r = speed / std::floor(d.topSpeed);
    return topForce * r * r * r;
}

// The best acceleration at a speed over the forward gears.
double accelerationAt(const CarDesign &d, double speed) {
    // Each gear's force is capped before drag is taken off, at 10 in first and 8 in the others.
    // Above the top gear's redline speed no gear pulls, and the result is held at 0 instead of
    // going negative.
    double best = 0;
    for (int g = 0; g < d.forwardGears; ++g)
        best = std::max(best, std::min(driveAt(d, g, speed), g == 0 ? kModelBFirstGearCap : 8.0));
    return std::max(0.0, best - dragAt(d, speed));
}

// Built on the first call and kept for the whole run, so the reference stays valid. Every traffic
// row shares this one design.
const CarDesign &trafficDesign() {
    static const CarDesign d{.character = "everyday traffic",
                             .topSpeed = 50,
                             .mass = 15,
                             .redline = 6000,
                             .peakTorqueRpm = 3500,
                             .peakTorque = 280,
                             .forwardGears = 4,
                             .driveFront = 0.6,
                             .brake = 9,
                             .wheelbase = 2.7,
                             .frontWeight = 0.58,
                             .steerRate = 8,
                             .axleGain = 0.006,
                             .slide = 1.1,
                             .spinLimit = 0.6,
                             .lateralLimit = 10,
                             .yawLimit = 1.4,
                             .cornerSlowdown = 0.55};
    return d;
}

}  // namespace

const std::vector<CarDesign> &demoCarDesigns() {
    static const std::vector<CarDesign> designs = makeDesigns();
    return designs;
}

const CarDesign &demoTrafficDesign() { return trafficDesign(); }

// Rounds to whole torque units. The written table and the acceleration curve both go through here,
// so they agree on the engine.
int32_t designTorqueAt(const CarDesign &d, int rpm) {
    return static_cast<int32_t>(std::lround(d.peakTorque * torqueShare(d, rpm)));
}

// The values carry no names or markers, so their order and width are the format: adding, dropping
// or moving one shifts everything after it.
Bytes carParamsFile(const CarDesign &d) {
    ByteWriter w;
    const int gears = d.forwardGears + 2;
    w.i32(kDriveDivisor);
    w.i32(gears);
    w.i32(d.shiftTicks);
    // Ratios: reverse, neutral, then the forward gears; unused slots 0.
    for (int i = 0; i < kGearSlots; ++i) {
        // Reverse is first gear's ratio, slightly reduced and negated. A five-speed car has gears
        // = 7, so slots 2 to 6 hold its forward ratios and slot 7 is 0.
        const double r = i == 0 ? -0.95 * gearRatio(d, 0) : i == 1 || i >= gears ? 0 : gearRatio(d, i - 2);
        w.i32(fix(r));
    }
    for (int i = 0; i < kGearSlots; ++i) {
        const double e = i == 0 ? 0.9 : i == 1 || i >= gears ? 0 : gearEfficiency(d, i - 2);
        w.i32(fix(e));
    }
    // Entry i is the torque at 256 * i rpm, as a plain integer and not 16.16.
    for (int i = 0; i < kTorquePoints; ++i)
        w.i32(designTorqueAt(d, 256 * i));
    w.i32(d.redline);
    w.i32(fix(d.topSpeed));
    w.i32(fix(d.driveFront));
    w.i32(fix(d.brake));
    w.i32(fix(d.brakeFront));
    for (int i = 0; i < kGearSlots; ++i)  // upshift and downshift points, per cent of the redline
        w.u8(i < gears ? 92 : 0);
    for (int i = 0; i < kGearSlots; ++i)
        w.u8(i < gears ? 62 : 0);
    for (int i = 0; i < kGearSlots; ++i)  // the brake rises slower the harder it is on
        w.u8(static_cast<uint32_t>(48 - 4 * i));
    for (int i = 0; i < kGearSlots; ++i)
        w.u8(64);
    w.i32(fix(d.wheelbase));
    w.i32(fix(d.frontWeight));
    // A full turn is 16777216 units, so a lock of 32 degrees is written as 1491308.
    w.i32(static_cast<int32_t>(std::lround(d.steerLockDegrees / 360.0 * 16777216.0)));
    w.i32(d.steerRate);
    w.i32(d.centringRate);
    w.i32(fix(1.0));
    w.i32(fix(d.axleGain));
    w.i32(fix(d.engineBraking));
    w.i32(fix(0.25));
    w.i32(fix(d.slide));
    w.i32(fix(d.spinLimit));
    w.i32(fix(d.slideRule));
    w.i32(d.steerThreshold);
    w.i32(fix(d.slideThreshold));
    w.i32(fix(d.steerFalloff));
    w.i32(fix(0.75 * d.steerFalloff));
    return w.bytes;
}

// The computer drivers' acceleration by physics model, against the car's
// own: model 1's cars pull harder out of the corners than the model-0 curve
// gives, and without it a full field falls behind a fast player on the long
// straights and does not finish before the race ends.
constexpr double kAiAccelScale[2] = {1.0, 1.2};

Bytes carDataFile(const CarDesign &d) {
    ByteWriter w;
    w.i32(d.shiftTicks);
    // The redline is 16.16 here, while carParamsFile writes it as a plain integer.
    w.i32(fix(d.redline));
    // Speed at which each gear reaches 97 per cent of the redline, with 0 for gears the car lacks.
    // For the top gear this lies above the top speed: 90.3 gives about 94.2.
    for (int g = 0; g < 7; ++g)
        w.i32(g < d.forwardGears ? fix(0.97 * d.redline / gearRatio(d, g)) : 0);
    for (int model = 0; model < 2; ++model) {
        // Entry v is the acceleration at speed v in 8.8 fixed point. The limit of 127 keeps the
        // value within 16 bits, as 128 * 256 would already overflow. With first gear capped at 10
        // and the scale at 1.2, the largest possible entry is 3072.
        for (int v = 0; v < kAccelCurvePoints; ++v)
            w.i16(static_cast<int32_t>(
                std::lround(std::min(accelerationAt(d, v) * kAiAccelScale[model], 127.0) * 256.0)));
        // Model 1 also gets a tenth more cornering and yaw limit than model 0.
        w.i32(fix(d.lateralLimit * (model ? 1.1 : 1.0)));
        w.i32(fix(d.yawLimit * (model ? 1.1 : 1.0)));
    }
    w.i32(0);
    w.i32(160);  // corners from 16 to 160 of 1024 to the turn slow the car
    w.i32(16);
    w.i32(fix(d.cornerSlowdown));
    w.i32(fix(1.0));
    w.i32(6);
    return w.bytes;
}

Bytes simTuneFile() {
    // Holds just the figures that differ between the two levels; the rest are written alike for
    // both.
    struct Level {
        double impact, spinDamp, crashCountdown, respawnSpeed;
    };
    // Level 0 (model B) forgives more than level 1 (model A).
    const Level levels[2] = {{60, 0.85, 160, 12}, {55, 0.8, 192, 15}};
    ByteWriter w;
    // Each level is a block of 29 values, level 0 first, and both blocks must keep the same
    // layout.
    for (const Level &l : levels) {
        w.i32(fix(l.impact));
        w.i32(fix(l.spinDamp));
        w.i32(fix(0.04));
        w.i32(fix(l.spinDamp));
        w.i32(fix(0.04));
        w.i32(fix(0.5));  // airborne cars fall half again as fast
        // A whole count, unlike its neighbours in 16.16, hence the cast instead of fix.
        w.i32(static_cast<int32_t>(l.crashCountdown));
        w.i32(120);
        w.i32(32);
        w.i32(3);
        w.i32(fix(0.5));
        w.i32(fix(1.0));
        w.i32(fix(l.respawnSpeed));
        w.i32(fix(0.85));
        w.i32(fix(0.3));
        w.i32(fix(3.0));
        w.i32(0);
        w.i32(fix(0.5));
        w.i32(fix(0.25));
        w.i32(fix(0.5));
        w.i32(fix(0.7));
        const int thresholds[4] = {30, 60, 100, 150};
        const double factors[4] = {1.02, 1.04, 1.06, 1.08};
        // Threshold and factor alternate in the file, the threshold as an integer and the factor
        // in 16.16, with the thresholds ascending.
        for (int k = 0; k < 4; ++k) {
            w.i32(thresholds[k]);
            w.i32(fix(factors[k]));
        }
    }
    return w.bytes;
}

std::vector<PackMember> carArchiveMembers() {
    std::vector<PackMember> members;
    members.push_back({"SimTune.dat", simTuneFile()});
    members.push_back({"trafcfg.dat", trafficConfigFile()});
    const std::vector<CarDesign> &cars = demoCarDesigns();
    for (size_t row = 0; row < cars.size(); ++row) {
        // The tag table needs an entry for every design, because the row indexes both.
        const std::string tag = Cars_gTagTable[row];
        // Each car gets two members from the same design: "<tag>.dat" with the acceleration curves
        // and "p<tag>.dat" with the engine, gearbox and handling parameters.
        members.push_back({tag + ".dat", carDataFile(cars[row])});
        members.push_back({"p" + tag + ".dat", carParamsFile(cars[row])});
    }
    members.push_back({"STRD.dat", carDataFile(trafficDesign())});
    // The models of the cars, the traffic and the movable track objects.
    for (PackMember &model : demoCarGeoMembers())
        members.push_back(std::move(model));
    // The last row is included. Each row gets its own member, named by its number padded to two
    // digits, though the contents are identical.
    for (int row = kSelectableCarRows; row <= kLastTrafficPhysicsRow; ++row) {
        char name[16];
        std::snprintf(name, sizeof name, "ptr%02d.dat", row);
        members.push_back({name, carParamsFile(trafficDesign())});
    }
    return members;
}

// The folder is given without a trailing slash, and the result is that of saveBytes.
bool writeDemoCarArchive(const std::string &folder) {
    return saveBytes(folder + "/cardata.viv", writeBigf(carArchiveMembers()));
}

}  // namespace writers
