#include "tools/writers/trackbuild.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <stdexcept>

#include "tools/writers/bytebuffer.h"
#include "tools/writers/trackart.h"
#include "tools/writers/trackobjects.h"

namespace writers {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSliceSpacing = 4.0;
constexpr double kStep = 0.25;  // integration step of the centre line, metres
constexpr double kSmoothing = 30.0;  // metres over which the road's widths and banking change
constexpr double kCurveSmoothing = 16.0;  // metres of the transition into and out of a bend
constexpr double kApron = 24.0;  // ground beyond the barriers
constexpr double kWallApron = 4.0;  // the least ground behind a barrier or tunnel wall: it stops cars
constexpr double kKerbWidth = 1.5, kShoulderWidth = 1.0;
// How far from a barrier a car's corners may reach it (its corner and the
// wall test's look-ahead at speed), and a cone from the car's centre: the
// ground that near is marked for the collision tests.
constexpr double kWallReach = 4.0, kObjectReach = 4.5;
constexpr uint8_t kNearWall = 0x80, kNearObjects = 0x40;
constexpr double kTunnelWalkway = 0.8, kTunnelHeight = 7.0;
constexpr double kArmcoHeight = 0.9, kTyreHeight = 1.1;
constexpr int kChunksPerBlock = 4;
constexpr double kVisibleRange = 900.0, kDrawRange = 540.0;

struct V3 {
    double x = 0, y = 0, z = 0;
    V3 operator+(const V3 &o) const { return {x + o.x, y + o.y, z + o.z}; }
    V3 operator-(const V3 &o) const { return {x - o.x, y - o.y, z - o.z}; }
    V3 operator*(double k) const { return {x * k, y * k, z * k}; }
    double dot(const V3 &o) const { return x * o.x + y * o.y + z * o.z; }
    V3 cross(const V3 &o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    double length() const { return std::sqrt(dot(*this)); }
    V3 unit() const { return *this * (1.0 / length()); }
};
const V3 kUp{0, 1, 0};
const V3 kSun = V3{-0.35, 0.85, 0.4}.unit();

int32_t fix(double metres) { return int32_t(std::lround(metres * 65536.0)); }
int16_t fine(double metres) {
    const long v = std::lround(metres * 256.0);
    if (v < -32768 || v > 32767)
        throw std::invalid_argument("track: a vertex lies more than 128.0 from its chunk's centre");
    return int16_t(v);
}
int8_t unitByte(double v) { return int8_t(std::lround(std::clamp(v, -1.0, 1.0) * 127.0)); }
int16_t unitWord(double v) { return int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0)); }

// Texture records of the collection, by their index.
enum Texture : uint16_t {
    kTexAsphalt,
    kTexLaneDash,
    kTexEdgeLeft,
    kTexEdgeRight,  // the left edge texture mirrored
    kTexDashEdgeRight,
    kTexShoulder,
    kTexKerb,
    kTexGrass,
    kTexGravel,
    kTexArmco,
    kTexTyres,
    kTexWall,
    kTexRoof,
    kTexLights,  // animated, two frames
    kTexStartLine,
    kTexTree,
    kTexBoard150,
    kTexBoard100,
    kTexBoard50,
    kTexGantry,
    kTexStand,
    kTexAsphaltFar,  // the asphalt turned a quarter, for the coarse levels
    kTexCount
};

std::vector<TextureRecordSpec> textureRecords() {
    std::vector<TextureRecordSpec> t(kTexCount);
    const std::pair<Texture, uint16_t> plain[] = {
        {kTexAsphalt, kArtAsphalt},
        {kTexLaneDash, kArtLaneDash},
        {kTexEdgeLeft, kArtLaneEdge},
        {kTexEdgeRight, kArtLaneEdge},
        {kTexDashEdgeRight, kArtLaneDashEdge},
        {kTexShoulder, kArtShoulder},
        {kTexKerb, kArtKerb},
        {kTexGrass, kArtGrass},
        {kTexGravel, kArtGravel},
        {kTexArmco, kArtArmco},
        {kTexTyres, kArtTyres},
        {kTexWall, kArtWall},
        {kTexRoof, kArtRoof},
        {kTexLights, kArtLights0},
        {kTexStartLine, kArtStartLine},
        {kTexTree, kArtTree},
        {kTexBoard150, kArtBoard150},
        {kTexBoard100, kArtBoard100},
        {kTexBoard50, kArtBoard50},
        {kTexGantry, kArtGantry},
        {kTexStand, kArtStand},
        {kTexAsphaltFar, kArtAsphalt},
    };
    for (const auto &[texture, art] : plain)
        t[texture].firstArt = art;
    t[kTexEdgeRight].orientation = 0x10;
    t[kTexAsphaltFar].orientation = 0x02;
    t[kTexLights].drawFlags = 0x04;
    t[kTexLights].frames = 2;
    t[kTexLights].ticksPerFrame = 24;
    return t;
}

// Ground kinds of the road polygons.
constexpr uint8_t kGroundWall = 0, kGroundRoad = 1, kGroundGrass = 2, kGroundGravel = 3, kGroundKerb = 4;

// --- the centre line and the road profile -------------------------------------------

// The road's numbers at a point of the lap.
struct Profile {
    double curvature = 0, bank = 0, lanesLeft = 0, lanesRight = 0, laneWidth = 0, kerbLeft = 0, kerbRight = 0,
           runoffLeft = 0, runoffRight = 0, apronLeft = 0, apronRight = 0;
    static constexpr double Profile::*kFields[] = {
        &Profile::curvature,   &Profile::bank,      &Profile::lanesLeft,  &Profile::lanesRight,
        &Profile::laneWidth,   &Profile::kerbLeft,  &Profile::kerbRight,  &Profile::runoffLeft,
        &Profile::runoffRight, &Profile::apronLeft, &Profile::apronRight,
    };
    Profile &operator+=(const Profile &o) {
        for (double Profile::*f : kFields)
            this->*f += o.*f;
        return *this;
    }
    Profile operator*(double k) const {
        Profile p = *this;
        for (double Profile::*f : kFields)
            p.*f *= k;
        return p;
    }
};

Profile operator+(Profile a, const Profile &b) { return a += b; }

Profile segmentProfile(const TrackSegment &s) {
    Profile p;
    p.curvature = s.turn * kPi / 180.0 / s.length;
    p.bank = s.bank * kPi / 180.0;
    p.lanesLeft = s.lanesLeft;
    p.lanesRight = s.lanesRight;
    p.laneWidth = s.laneWidth;
    p.kerbLeft = p.kerbRight = s.kerbs ? kKerbWidth : kShoulderWidth;
    p.runoffLeft = s.covered ? kTunnelWalkway : s.runoffLeftWidth;
    p.runoffRight = s.covered ? kTunnelWalkway : s.runoffRightWidth;
    p.apronLeft = p.apronRight = s.covered ? kWallApron : kApron;
    return p;
}

// The lap, sampled every metre for the road and every kStep for the
// centre line.
class Lap {
public:
    Lap(const TrackDescription &track, const std::vector<double> &lengths) : track_(track), lengths_(lengths) {
        for (double l : lengths)
            length_ += l;
        metres_ = int(std::ceil(length_));
        buildProfiles();
        // Smoothing and sampling move the total turn a little: scale the
        // bends so that the lap ends on its starting heading.
        integrate();
        double wanted = 0;
        for (const TrackSegment &s : track_.segments)
            wanted += s.turn * kPi / 180.0;
        for (Profile &p : smooth_)
            p.curvature *= wanted / headings_.back();
        integrate();
        closeEnds();
    }
    double length() const { return length_; }
    // Where the lap ended before its ends were joined.
    V3 end() const { return gap_; }

    const TrackSegment &segmentAt(double d) const { return track_.segments[segmentIndex(d)]; }
    int segmentIndex(double d) const {
        d = wrap(d);
        for (size_t i = 0; i < lengths_.size(); ++i) {
            if (d < lengths_[i])
                return int(i);
            d -= lengths_[i];
        }
        return int(lengths_.size()) - 1;
    }
    double segmentStart(int index) const {
        double d = 0;
        for (int i = 0; i < index; ++i)
            d += lengths_[i];
        return d;
    }
    Profile profile(double d) const { return sample(smooth_, d); }
    double heading(double d) const { return interpolate(headings_, d); }
    V3 centre(double d) const {
        V3 p{interpolate(xs_, d), height(d), interpolate(zs_, d)};
        return p;
    }
    double height(double d) const {
        double h = 0;
        for (const TrackHill &hill : track_.hills) {
            const double t = wrap(d - segmentStart(hill.segment) - hill.offset) / hill.length;
            if (t < 1)
                h += hill.height * (1 - std::cos(2 * kPi * t)) / 2;
        }
        return h;
    }
    double wrap(double d) const {
        d = std::fmod(d, length_);
        return d < 0 ? d + length_ : d;
    }

private:
    // Each metre takes the segments over it in proportion, so that the lap
    // changes smoothly with the segments' lengths; its curvature is the
    // turn made within it.
    void buildProfiles() {
        std::vector<Profile> raw(metres_);
        std::vector<double> weight(metres_, 0.0), turn(metres_, 0.0);
        double start = 0;
        for (size_t i = 0; i < lengths_.size(); ++i) {
            const Profile p = segmentProfile(track_.segments[i]);
            const double end = start + lengths_[i];
            for (int m = int(std::floor(start)); m < int(std::ceil(end)) && m < metres_; ++m) {
                const double overlap = std::min(m + 1.0, end) - std::max(double(m), start);
                raw[m] += p * overlap;
                weight[m] += overlap;
                turn[m] += p.curvature * overlap;
            }
            start = end;
        }
        for (int m = 0; m < metres_; ++m) {
            raw[m] = raw[m] * (1.0 / weight[m]);
            raw[m].curvature = turn[m];
        }
        smooth_.resize(metres_);
        const int window = int(kSmoothing), curveWindow = int(kCurveSmoothing);
        for (int m = 0; m < metres_; ++m) {
            Profile sum, curve;
            for (int k = -window / 2; k <= window / 2; ++k)
                sum += raw[(m + k + metres_) % metres_];
            for (int k = -curveWindow / 2; k <= curveWindow / 2; ++k)
                curve += raw[(m + k + metres_) % metres_];
            smooth_[m] = sum * (1.0 / (2 * (window / 2) + 1));
            smooth_[m].curvature = curve.curvature / (2 * (curveWindow / 2) + 1);
        }
    }
    void integrate() {
        xs_.clear(), zs_.clear(), headings_.clear(), points_.clear();
        const int steps = int(std::ceil(length_ / kStep));
        V3 p{0, 0, 0};
        double heading = 0;
        for (int i = 0; i <= steps; ++i) {
            xs_.push_back(p.x);
            zs_.push_back(p.z);
            headings_.push_back(heading);
            points_.push_back(p);
            const double d = i * kStep, step = std::min(kStep, length_ - d);
            if (step <= 0)
                break;
            const double k = sample(smooth_, d + step / 2).curvature;
            const double mid = heading + k * step / 2;
            p = p + V3{std::sin(mid), 0, std::cos(mid)} * step;
            heading += k * step;
        }
    }
    // What the closing lengths leave of the gap between the lap's end and its
    // start (the road's sampling is not smooth in them), spread along the lap.
    void closeEnds() {
        gap_ = points_.back();
        for (size_t i = 0; i < points_.size(); ++i) {
            const double t = double(i) / double(points_.size() - 1);
            xs_[i] -= gap_.x * t;
            zs_[i] -= gap_.z * t;
        }
    }
    double interpolate(const std::vector<double> &v, double d) const {
        d = wrap(d);
        const double at = d / kStep;
        const size_t i = std::min(size_t(at), v.size() - 2);
        return v[i] + (v[i + 1] - v[i]) * (at - double(i));
    }
    Profile sample(const std::vector<Profile> &v, double d) const {
        d = wrap(d);
        const int m = std::min(int(d), metres_ - 1);
        const double t = d - m;
        return v[m] * (1 - t) + v[(m + 1) % metres_] * t;
    }

    const TrackDescription &track_;
    std::vector<double> lengths_;
    double length_ = 0;
    int metres_ = 0;
    std::vector<Profile> smooth_;
    std::vector<double> xs_, zs_, headings_;
    std::vector<V3> points_;
    V3 gap_;
};

// The adjustable straights' lengths that bring the end of the lap back to
// its start.
std::vector<double> closingLengths(const TrackDescription &track) {
    std::vector<double> lengths;
    std::vector<int> adjustable;
    double turn = 0;
    for (size_t i = 0; i < track.segments.size(); ++i) {
        lengths.push_back(track.segments[i].length);
        turn += track.segments[i].turn;
        if (track.segments[i].adjustable)
            adjustable.push_back(int(i));
    }
    if (std::abs(std::abs(turn) - 360.0) > 1e-6)
        throw std::invalid_argument("track: the bends do not add up to one full turn");
    if (adjustable.size() != 2)
        throw std::invalid_argument("track: two adjustable straights are needed to close the circuit");
    // The end point moves nearly linearly with the two lengths.
    for (int round = 0; round < 6; ++round) {
        const V3 e = Lap(track, lengths).end();
        std::vector<double> a = lengths, b = lengths;
        a[adjustable[0]] += 1;
        b[adjustable[1]] += 1;
        const V3 da = Lap(track, a).end() - e, db = Lap(track, b).end() - e;
        const double det = da.x * db.z - da.z * db.x;
        if (std::abs(det) < 1e-3)
            throw std::invalid_argument("track: the adjustable straights run parallel");
        lengths[adjustable[0]] += (-e.x * db.z + e.z * db.x) / det;
        lengths[adjustable[1]] += (-da.x * e.z + da.z * e.x) / det;
    }
    for (int i : adjustable)
        if (lengths[i] < 30)
            throw std::invalid_argument("track: an adjustable straight would be shorter than 30 m");
    return lengths;
}

// --- slices and their cross-sections ---------------------------------------------

// Columns of a cross-section, left to right, then the two barrier tops.
enum Column {
    kApronL,
    kBarrierL,
    kKerbL,
    kRoadL3,  // the left road edge
    kRoadL2,
    kRoadL1,
    kCentre,
    kRoadR1,
    kRoadR2,
    kRoadR3,  // the right road edge
    kKerbR,
    kBarrierR,
    kApronR,
    kTopL,
    kTopR,
    kColumns
};

struct SliceGeo {
    V3 centre, forward, right, up;
    std::array<V3, kColumns> points;
    const TrackSegment *segment;
    Profile profile;
    int lanesLeft, lanesRight;
    bool covered, kerbs;
    int chunk;
    uint8_t conesNear = 0;  // bit 0 left, bit 1 right: a cone stands by this slice
};

// Lateral offsets of the cross-section's ground columns: lanes (a lane
// opening or closing narrows to nothing), kerb or shoulder, run-off, the
// ground behind the barrier. The inside of a bend is kept from folding over.
void crossSection(const Profile &p, double laterals[kColumns]) {
    const double radius = std::abs(p.curvature) > 1e-6 ? 1 / std::abs(p.curvature) : 1e9;
    const double w = p.laneWidth;
    laterals[kCentre] = 0;
    for (int k = 1; k <= 3; ++k) {
        laterals[kCentre - k] = -std::min(double(k), p.lanesLeft) * w;
        laterals[kCentre + k] = std::min(double(k), p.lanesRight) * w;
    }
    laterals[kKerbL] = laterals[kRoadL3] - p.kerbLeft;
    laterals[kKerbR] = laterals[kRoadR3] + p.kerbRight;
    const double insideLimit = radius * 0.8;
    const bool rightHand = p.curvature > 0;
    double runoffL = p.runoffLeft, runoffR = p.runoffRight, apronL = p.apronLeft, apronR = p.apronRight;
    if (rightHand) {
        runoffR = std::max(0.5, std::min(runoffR, insideLimit - laterals[kKerbR]));
        apronR = std::max(kWallApron, std::min(apronR, insideLimit * 1.1 - laterals[kKerbR] - runoffR));
    } else if (p.curvature < 0) {
        runoffL = std::max(0.5, std::min(runoffL, insideLimit + laterals[kKerbL]));
        apronL = std::max(kWallApron, std::min(apronL, insideLimit * 1.1 + laterals[kKerbL] - runoffL));
    }
    laterals[kBarrierL] = laterals[kKerbL] - runoffL;
    laterals[kBarrierR] = laterals[kKerbR] + runoffR;
    laterals[kApronL] = laterals[kBarrierL] - apronL;
    laterals[kApronR] = laterals[kBarrierR] + apronR;
}

SliceGeo makeSlice(const Lap &lap, double distance) {
    SliceGeo s;
    s.segment = &lap.segmentAt(distance);
    s.profile = lap.profile(distance);
    // The centre lies on the grid of the chunks' vertices, so that a point
    // at a slice's centre is exactly on its road polygons' back edge.
    const V3 exact = lap.centre(distance);
    s.centre = {std::round(exact.x * 256) / 256, std::round(exact.y * 256) / 256, std::round(exact.z * 256) / 256};
    const double heading = lap.heading(distance);
    const double slope = (lap.height(distance + 1) - lap.height(distance - 1)) / 2;
    s.forward = V3{std::sin(heading), slope, std::cos(heading)}.unit();
    const V3 flatRight{std::cos(heading), 0, -std::sin(heading)};
    V3 right = flatRight * std::cos(s.profile.bank) - kUp * std::sin(s.profile.bank);
    s.right = (right - s.forward * right.dot(s.forward)).unit();
    s.up = s.forward.cross(s.right);
    s.covered = s.segment->covered;
    s.kerbs = s.segment->kerbs;
    s.lanesLeft = int(std::lround(s.profile.lanesLeft));
    s.lanesRight = int(std::lround(s.profile.lanesRight));
    double laterals[kColumns] = {};
    crossSection(s.profile, laterals);
    // Across the road along the right axis of the slice's bytes: a point
    // placed off the centre along that axis lies on the row of vertices.
    const V3 across = V3{double(unitByte(s.right.x)), double(unitByte(s.right.y)), double(unitByte(s.right.z))}.unit();
    for (int c = 0; c <= kApronR; ++c)
        s.points[c] = s.centre + across * laterals[c];
    const double height = s.covered ? kTunnelHeight : 0;
    const double heightL = height ? height : s.segment->barrierLeft == Barrier::Tyres ? kTyreHeight : kArmcoHeight;
    const double heightR = height ? height : s.segment->barrierRight == Barrier::Tyres ? kTyreHeight : kArmcoHeight;
    s.points[kTopL] = s.points[kBarrierL] + kUp * heightL;
    s.points[kTopR] = s.points[kBarrierR] + kUp * heightR;
    return s;
}

SliceSpec sliceSpec(const SliceGeo &s) {
    SliceSpec spec;
    spec.x = fix(s.centre.x);
    spec.y = fix(s.centre.y);
    spec.z = fix(s.centre.z);
    const V3 *axes[3] = {&s.up, &s.forward, &s.right};
    int8_t *bytes[3] = {spec.up, spec.forward, spec.right};
    for (int a = 0; a < 3; ++a) {
        bytes[a][0] = unitByte(axes[a]->x);
        bytes[a][1] = unitByte(axes[a]->y);
        bytes[a][2] = unitByte(axes[a]->z);
    }
    spec.chunk = uint16_t(s.chunk);
    for (int lane = 7 - s.lanesLeft; lane <= 6 + s.lanesRight; ++lane)
        spec.laneMask |= uint16_t(1u << lane);
    spec.leftHalfWidth = uint16_t(std::lround((s.profile.lanesLeft * s.profile.laneWidth + s.profile.kerbLeft) * 256));
    spec.rightHalfWidth =
        uint16_t(std::lround((s.profile.lanesRight * s.profile.laneWidth + s.profile.kerbRight) * 256));
    // Walls at the road's edge stand only in the tunnel; the open road's
    // barriers stand beyond the run-off, where the ground ends (kind 0).
    spec.sideFlags = s.covered ? 0x22 : 0x00;
    spec.laneCounts = uint8_t(s.lanesLeft << 4 | s.lanesRight);
    // While a lane opens or closes, the lanes share the road's width.
    spec.leftLaneWidth = uint8_t(std::lround(s.profile.lanesLeft * s.profile.laneWidth / std::max(1, s.lanesLeft) * 2));
    spec.rightLaneWidth =
        uint8_t(std::lround(s.profile.lanesRight * s.profile.laneWidth / std::max(1, s.lanesRight) * 2));
    return spec;
}

// --- chunk geometry ----------------------------------------------------------------

// Which rows and columns each level of detail keeps: far every fourth slice
// with one road polygon, middle every second with half roads, near all.
const std::vector<int> kLevelRows[3] = {{0, 4, 8, 12},
                                        {0, 2, 4, 6, 8, 10, 12},
                                        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};
const std::vector<int> kLevelGround[3] = {
    {kApronL, kBarrierL, kRoadL3, kRoadR3, kBarrierR, kApronR},
    {kApronL, kBarrierL, kKerbL, kRoadL3, kCentre, kRoadR3, kKerbR, kBarrierR, kApronR},
    {kApronL, kBarrierL, kKerbL, kRoadL3, kRoadL2, kRoadL1, kCentre, kRoadR1, kRoadR2, kRoadR3, kKerbR, kBarrierR,
     kApronR},
};

bool levelHas(int level, int row, int column) {
    const auto &rows = kLevelRows[level];
    const auto &ground = kLevelGround[level];
    const bool isRow = std::find(rows.begin(), rows.end(), row) != rows.end();
    const bool isColumn = column >= kTopL || std::find(ground.begin(), ground.end(), column) != ground.end();
    return isRow && isColumn;
}

// The lowest level of detail that needs a vertex.
int vertexLevel(int row, int column) {
    for (int level = 0; level < 3; ++level)
        if (levelHas(level, row, column))
            return level;
    return 2;
}

uint8_t lightLevel(const V3 &normal, bool covered) {
    if (covered)
        return 2;
    return uint8_t(std::clamp(3 + int(std::lround(4 * std::max(0.0, normal.dot(kSun)))), 0, 7));
}

struct GroundPiece {
    uint16_t texture;
    uint8_t kind;
};

// The texture and ground kind of the polygon from column from to the next
// column of the level.
GroundPiece groundPiece(const SliceGeo &s, int level, int from, int sliceIndex) {
    const Runoff runoff = from < kCentre ? s.segment->runoffLeft : s.segment->runoffRight;
    const GroundPiece apron{kTexGrass, kGroundWall};
    const GroundPiece runoffPiece = s.covered                  ? GroundPiece{kTexShoulder, kGroundRoad}
                                    : runoff == Runoff::Gravel ? GroundPiece{kTexGravel, kGroundGravel}
                                                               : GroundPiece{kTexGrass, kGroundGrass};
    const GroundPiece kerb = s.kerbs ? GroundPiece{kTexKerb, kGroundKerb} : GroundPiece{kTexShoulder, kGroundRoad};
    if (from == kApronL || from == kBarrierR)
        return apron;
    if (from == kBarrierL || from == kKerbR)
        return runoffPiece;
    if (from == kKerbL)
        return kerb;
    // The far level runs its run-off up to the road's edge.
    if (from == kRoadR3)
        return level == 0 ? runoffPiece : kerb;
    if (level < 2)
        return {level == 0 ? kTexAsphaltFar : kTexAsphalt, kGroundRoad};
    if (sliceIndex == 0)
        return {kTexStartLine, kGroundRoad};
    // The line between two lanes belongs to the lane on its right; the
    // outermost lanes (a lane still opening counts) carry the edge lines.
    const int outerLeft = kCentre - std::max(1, int(std::ceil(s.profile.lanesLeft - 0.01)));
    const int outerRight = kCentre + std::max(1, int(std::ceil(s.profile.lanesRight - 0.01))) - 1;
    if (from == outerLeft)
        return {kTexEdgeLeft, kGroundRoad};
    if (from == outerRight)
        return {kTexDashEdgeRight, kGroundRoad};
    return {kTexLaneDash, kGroundRoad};
}

// Builds one chunk's record from its twelve slices and the next chunk's first.
class ChunkBuilder {
public:
    ChunkBuilder(const std::vector<SliceGeo> &slices, int chunk, int chunkCount, const V3 &centre, const V3 &nextCentre)
        : slices_(slices), chunk_(chunk), chunkCount_(chunkCount), centre_(centre), next_(nextCentre) {}

    ChunkSpec build(const std::vector<RecordSpec> &extra) {
        ChunkSpec spec;
        spec.number = int16_t(chunk_);
        spec.firstSlice = int16_t(firstSlice());
        placeVertices(spec);
        for (int level = 0; level < 3; ++level)
            addPolygons(spec, level);
        spec.records = {sliceRecords(sliceRecords_), surfaceRecord(surfaces_), surfaceDescRecord(descriptors_)};
        spec.records.insert(spec.records.end(), extra.begin(), extra.end());
        bounds(spec);
        return spec;
    }

private:
    int firstSlice() const { return chunk_ * kTrackSlicesPerChunk; }
    const SliceGeo &row(int r) const { return slices_[(firstSlice() + r) % (chunkCount_ * kTrackSlicesPerChunk)]; }
    int sliceIndex(int r) const { return (firstSlice() + r) % (chunkCount_ * kTrackSlicesPerChunk); }

    void placeVertices(ChunkSpec &spec) {
        const SliceGeo &seam = row(kTrackSlicesPerChunk);
        for (int c = 0; c < kColumns; ++c)
            spec.vertices.push_back(rowVertex(seam, c, next_));
        spec.baseVertices = kColumns;
        int count = 0;
        for (int level = 0; level < 3; ++level) {
            for (int r = 0; r < kTrackSlicesPerChunk; ++r)
                for (int c = 0; c < kColumns; ++c)
                    if (vertexLevel(r, c) == level) {
                        index_[r][c] = uint8_t(kColumns + count++);
                        spec.vertices.push_back(rowVertex(row(r), c, centre_));
                    }
            spec.levelVertices[level] = uint16_t(count);
        }
        for (int c = 0; c < kColumns; ++c)
            index_[kTrackSlicesPerChunk][c] = uint8_t(c);
        if (spec.vertices.size() > 256)
            throw std::invalid_argument("track: too many vertices in a chunk");
    }
    // A vertex of a slice's row, rounded on the ground plane towards the
    // slice's back: a point on the row line (the slice's centre, or off it
    // along its right axis) is never behind the edge of its own polygons.
    static Vertex16 rowVertex(const SliceGeo &s, int column, const V3 &origin) {
        const V3 d = s.points[column] - origin;
        auto back = [](double v, double forward) {
            const double units = v * 256.0;
            const double nearest = std::round(units);
            if (std::abs(units - nearest) < 1e-6)
                return nearest / 256.0;
            return (forward > 0 ? std::floor(units) : std::ceil(units)) / 256.0;
        };
        return {fine(back(d.x, s.forward.x)), fine(d.y), fine(back(d.z, s.forward.z))};
    }
    const V3 &point(int r, int c) const { return row(r).points[c]; }

    // A quad as the viewer sees it: top-left, top-right, bottom-right, bottom-left.
    static PolygonSpec face(uint8_t tl, uint8_t tr, uint8_t br, uint8_t bl, uint16_t texture, uint16_t light) {
        PolygonSpec p;
        p.texture = texture;
        p.light = light;
        p.v[1] = tl, p.v[0] = tr, p.v[3] = br, p.v[2] = bl;
        return p;
    }

    void addPolygons(ChunkSpec &spec, int level) {
        const auto &rows = kLevelRows[level];
        const auto &columns = kLevelGround[level];
        auto &ground = spec.polygons[2 * level];
        auto &raised = spec.polygons[2 * level + 1];
        for (size_t i = 0; i + 1 < rows.size(); ++i) {
            const int back = rows[i], front = rows[i + 1];
            const SliceGeo &s = row(back);
            const size_t firstGround = ground.size();
            for (size_t k = 0; k + 1 < columns.size(); ++k) {
                const int from = columns[k], to = columns[k + 1];
                const double widthBack = (point(back, to) - point(back, from)).length();
                const double widthFront = (point(front, to) - point(front, from)).length();
                if (widthBack < 0.01 && widthFront < 0.01)
                    continue;
                const GroundPiece piece = groundPiece(s, level, from, sliceIndex(back));
                const V3 normal = groundNormal(back, front, from, to);
                const uint8_t light = lightLevel(normal, s.covered);
                ground.push_back(face(index_[front][from], index_[front][to], index_[back][to], index_[back][from],
                                      piece.texture, polygonLight(light)));
                if (level == 2)
                    addSurface(uint8_t(piece.kind | collisionFlags(s, from, to)), normal, back, front, from, to);
            }
            if (level == 2)
                sliceRecords_.push_back({uint16_t(firstGround), uint8_t(ground.size() - firstGround),
                                         uint8_t(1 + 4 * sliceIndex(back) / (chunkCount_ * kTrackSlicesPerChunk)), -1,
                                         -1});
            addRaised(raised, s, back, front);
        }
    }

    // The collision tests a car on the polygon from column from to to needs:
    // the walls when a corner may reach its side's barrier, the objects when
    // a cone stands near on that side.
    static uint8_t collisionFlags(const SliceGeo &s, int from, int to) {
        double laterals[kColumns] = {};
        crossSection(s.profile, laterals);
        const bool left = from < kCentre;
        const double fromBarrier =
            left ? std::max(0.0, laterals[from] - laterals[kBarrierL]) : std::max(0.0, laterals[kBarrierR] - laterals[to]);
        uint8_t flags = 0;
        if (fromBarrier < kWallReach)
            flags |= kNearWall;
        if ((s.conesNear & (left ? 1 : 2)) && fromBarrier < kObjectReach)
            flags |= kNearObjects;
        return flags;
    }

    V3 groundNormal(int back, int front, int from, int to) const {
        const V3 a = point(front, to) - point(back, from), b = point(front, from) - point(back, to);
        V3 n = b.cross(a);
        if (n.length() < 1e-9)
            return kUp;
        n = n.unit();
        return n.y < 0 ? n * -1 : n;
    }

    void addSurface(uint8_t kind, const V3 &normal, int back, int front, int from, int to) {
        const V3 along = (point(front, from) + point(front, to) - point(back, from) - point(back, to)) * 0.5;
        const V3 forward = (along - normal * along.dot(normal)).unit();
        SurfaceDescSpec d;
        const double n[3] = {normal.x, normal.y, normal.z}, f[3] = {forward.x, forward.y, forward.z};
        for (int i = 0; i < 3; ++i)
            d.normal[i] = unitWord(n[i]), d.forward[i] = unitWord(f[i]);
        surfaces_.push_back({uint8_t(descriptors_.size()), kind});
        descriptors_.push_back(d);
    }

    // Barrier faces seen from the road, and in a tunnel its roof from below
    // and its grassed top from above.
    void addRaised(std::vector<PolygonSpec> &raised, const SliceGeo &s, int back, int front) {
        const auto barrierTexture = [&](Barrier b) {
            if (s.covered)
                return uint16_t(sliceIndex(back) % 4 == 0 ? kTexLights : kTexWall);
            return uint16_t(b == Barrier::Tyres ? kTexTyres : kTexArmco);
        };
        const uint16_t lightLeft = polygonLight(s.covered ? 3 : lightLevel(s.right, false));
        const uint16_t lightRight = polygonLight(s.covered ? 3 : lightLevel(s.right * -1, false));
        const auto &ix = index_;
        raised.push_back(face(ix[back][kTopL], ix[front][kTopL], ix[front][kBarrierL], ix[back][kBarrierL],
                              barrierTexture(s.segment->barrierLeft), lightLeft));
        raised.push_back(face(ix[front][kTopR], ix[back][kTopR], ix[back][kBarrierR], ix[front][kBarrierR],
                              barrierTexture(s.segment->barrierRight), lightRight));
        if (!s.covered)
            return;
        raised.push_back(
            face(ix[front][kTopR], ix[front][kTopL], ix[back][kTopL], ix[back][kTopR], kTexRoof, polygonLight(2)));
        raised.push_back(
            face(ix[front][kTopL], ix[front][kTopR], ix[back][kTopR], ix[back][kTopL], kTexGrass, polygonLight(6)));
    }

    // Four points around the chunk for the view test: its rectangle along
    // the line from its first slice to the next chunk's.
    void bounds(ChunkSpec &spec) const {
        const V3 axis = (row(kTrackSlicesPerChunk).centre - row(0).centre);
        const V3 along = V3{axis.x, 0, axis.z}.unit(), across{along.z, 0, -along.x};
        double lo[2] = {1e9, 1e9}, hi[2] = {-1e9, -1e9}, y = 0;
        int n = 0;
        for (int r = 0; r <= kTrackSlicesPerChunk; ++r)
            for (const V3 &p : row(r).points) {
                const V3 d = p - centre_;
                const double u = d.dot(along), v = d.dot(across);
                lo[0] = std::min(lo[0], u), hi[0] = std::max(hi[0], u);
                lo[1] = std::min(lo[1], v), hi[1] = std::max(hi[1], v);
                y += p.y, ++n;
            }
        const double us[4] = {lo[0], hi[0], hi[0], lo[0]}, vs[4] = {lo[1], lo[1], hi[1], hi[1]};
        for (int k = 0; k < 4; ++k) {
            const V3 p = centre_ + along * us[k] + across * vs[k];
            spec.bounds[k][0] = fix(p.x);
            spec.bounds[k][1] = fix(y / n);
            spec.bounds[k][2] = fix(p.z);
        }
    }

    const std::vector<SliceGeo> &slices_;
    int chunk_, chunkCount_;
    V3 centre_, next_;
    uint8_t index_[kTrackSlicesPerChunk + 1][kColumns] = {};
    std::vector<SliceRecordSpec> sliceRecords_;
    std::vector<SurfaceSpec> surfaces_;
    std::vector<SurfaceDescSpec> descriptors_;
};

// --- objects beside the road --------------------------------------------------------

struct Objects {
    std::vector<ObjectDefinitionSpec> definitions;
    std::vector<ObjectInstanceSpec> instances;
    std::vector<KnockableSpec> knockables;
    std::vector<AmbientSpec> sounds;  // the first is the chunk's

    // An instance of a new definition whose vertices are given from position.
    void add(const V3 &position, const std::vector<V3> &points, std::vector<PolygonSpec> polygons) {
        ObjectDefinitionSpec d;
        for (const V3 &p : points)
            d.vertices.push_back({fine(p.x), fine(p.y), fine(p.z)});
        d.polygons = std::move(polygons);
        ObjectInstanceSpec o;
        o.kind = 1;
        o.definition = uint8_t(definitions.size());
        o.x = fix(position.x), o.y = fix(position.y), o.z = fix(position.z);
        definitions.push_back(std::move(d));
        instances.push_back(std::move(o));
    }
};

PolygonSpec objectFace(uint8_t tl, uint8_t tr, uint8_t br, uint8_t bl, uint16_t texture, int light) {
    PolygonSpec p;
    p.texture = texture;
    p.light = polygonLight(light);
    p.v[1] = tl, p.v[0] = tr, p.v[3] = br, p.v[2] = bl;
    return p;
}

// A flat panel facing direction facing, both of its sides drawn.
void addPanel(Objects &objects, const V3 &base, const V3 &facing, double width, double bottom, double top,
              uint16_t front, uint16_t back) {
    const V3 side = kUp.cross(facing).unit() * (width / 2);  // to the viewer's left
    const std::vector<V3> points = {side + kUp * top, side * -1 + kUp * top, side * -1 + kUp * bottom,
                                    side + kUp * bottom};
    objects.add(base, points, {objectFace(0, 1, 2, 3, front, 6), objectFace(1, 0, 3, 2, back, 4)});
}

uint32_t nextRandom(uint32_t &state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}
double random01(uint32_t &state) { return double(nextRandom(state) & 0xFFFF) / 65535.0; }

// How far the track's ground reaches from the centre line at a slice.
double groundReach(const SliceGeo &s) {
    return std::max((s.points[kApronL] - s.centre).length(), (s.points[kApronR] - s.centre).length());
}

bool clearOfTrack(const std::vector<SliceGeo> &slices, const V3 &p, double margin) {
    for (const SliceGeo &s : slices) {
        const double dx = p.x - s.centre.x, dz = p.z - s.centre.z;
        if (std::sqrt(dx * dx + dz * dz) < groundReach(s) + margin)
            return false;
    }
    return true;
}

void addTree(Objects &objects, const V3 &base, double height) {
    const double w = height * 0.35;
    std::vector<V3> points;
    std::vector<PolygonSpec> polygons;
    for (const V3 &axis : {V3{1, 0, 0}, V3{0, 0, 1}}) {
        const uint8_t k = uint8_t(points.size());
        for (const V3 &p : {axis * -w + kUp * height, axis * w + kUp * height, axis * w, axis * -w})
            points.push_back(p);
        polygons.push_back(objectFace(k, uint8_t(k + 1), uint8_t(k + 2), uint8_t(k + 3), kTexTree, 5));
        polygons.push_back(objectFace(uint8_t(k + 1), k, uint8_t(k + 3), uint8_t(k + 2), kTexTree, 5));
    }
    objects.add(base, points, polygons);
}

// A stand along the slices of a chunk: seats rising away from the road and
// a back wall.
void addStand(Objects &objects, const std::vector<const SliceGeo *> &rows, bool left) {
    if (rows.size() < 2)
        return;
    const V3 origin = rows.front()->points[left ? kApronL : kApronR];
    std::vector<V3> points;
    for (const SliceGeo *s : rows) {
        const V3 out = s->right * (left ? -1.0 : 1.0);
        const V3 foot = s->points[left ? kBarrierL : kBarrierR] + out * 4;
        points.push_back(foot + kUp * 1.0 - origin);
        points.push_back(foot + out * 14 + kUp * 11.0 - origin);
        points.push_back(foot + out * 14 - origin);
    }
    std::vector<PolygonSpec> polygons;
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
        const uint8_t a = uint8_t(3 * i), b = uint8_t(3 * i + 3);
        if (left) {
            polygons.push_back(objectFace(uint8_t(a + 1), uint8_t(b + 1), b, a, kTexStand, 6));
            polygons.push_back(objectFace(uint8_t(b + 1), uint8_t(a + 1), uint8_t(a + 2), uint8_t(b + 2), kTexWall, 4));
        } else {
            polygons.push_back(objectFace(uint8_t(b + 1), uint8_t(a + 1), a, b, kTexStand, 6));
            polygons.push_back(objectFace(uint8_t(a + 1), uint8_t(b + 1), uint8_t(b + 2), uint8_t(a + 2), kTexWall, 4));
        }
    }
    objects.add(origin, points, polygons);
}

// The start gantry over slice 0: a banner across the road on two legs.
void addGantry(Objects &objects, const SliceGeo &s) {
    const V3 l = s.points[kBarrierL] - s.centre, r = s.points[kBarrierR] - s.centre, f = s.forward * 0.6;
    const std::vector<V3> points = {
        l + kUp * 8.5,     r + kUp * 8.5,     r + kUp * 6.5, l + kUp * 6.5,  // banner
        l + kUp * 8.5 - f, l + kUp * 8.5 + f, l + f,         l - f,  // left leg
        r + kUp * 8.5 + f, r + kUp * 8.5 - f, r - f,         r + f,  // right leg
    };
    objects.add(s.centre, points,
                {objectFace(0, 1, 2, 3, kTexGantry, 6), objectFace(1, 0, 3, 2, kTexGantry, 5),
                 objectFace(4, 5, 6, 7, kTexWall, 5), objectFace(5, 4, 7, 6, kTexWall, 5),
                 objectFace(8, 9, 10, 11, kTexWall, 5), objectFace(9, 8, 11, 10, kTexWall, 5)});
}

// A cone: four faces round a point, its first two vertices along its own
// heading; drawn as a movable instance naming its knockable entry.
void addCone(Objects &objects, const V3 &base, uint16_t object) {
    const double r = 0.22, h = 0.7;
    const std::vector<V3> points = {{-r, 0, -r}, {r, 0, -r}, {r, 0, r}, {-r, 0, r}, {0, h, 0}};
    ObjectDefinitionSpec d;
    for (const V3 &p : points)
        d.vertices.push_back({fine(p.x), fine(p.y), fine(p.z)});
    for (uint8_t k = 0; k < 4; ++k)
        d.polygons.push_back(objectFace(4, 4, k, uint8_t((k + 1) % 4), kTexKerb, 6));
    ObjectInstanceSpec o;
    o.kind = 4;
    o.definition = uint8_t(objects.definitions.size());
    o.x = fix(base.x), o.y = fix(base.y), o.z = fix(base.z);
    o.data = {uint8_t(objects.knockables.size())};
    KnockableSpec k;
    k.x = o.x, k.y = o.y, k.z = o.z;
    k.collision = int16_t(fine(r));
    k.object = object;
    objects.definitions.push_back(std::move(d));
    objects.instances.push_back(std::move(o));
    objects.knockables.push_back(k);
}

// The slice a distance along the lap (from its start line) falls on.
int sliceAtDistance(const TrackDescription &track, const Lap &lap, int slices, double distance) {
    const double spacing = lap.length() / slices;
    return int(std::lround(lap.wrap(distance - track.startLine) / spacing)) % slices;
}

// The slice of every cone, in the order the cones are numbered.
std::vector<std::pair<int, bool>> coneSlices(const TrackDescription &track, const Lap &lap, int slices) {
    std::vector<std::pair<int, bool>> cones;
    for (const TrackCones &row : track.cones)
        for (int i = 0; i < row.count && cones.size() < 256; ++i)
            cones.push_back({sliceAtDistance(track, lap, slices,
                                             lap.segmentStart(row.segment) + row.offset + row.spacing * i),
                             row.left});
    return cones;
}

// The slices by a cone, and their neighbours, on the cone's side.
void markCones(const TrackDescription &track, const Lap &lap, std::vector<SliceGeo> &slices) {
    const int n = int(slices.size());
    for (const auto &[slice, left] : coneSlices(track, lap, n))
        for (int d = -1; d <= 1; ++d)
            slices[size_t((slice + d + n) % n)].conesNear |= left ? 1 : 2;
}

// Trees, stands, boards, the gantry, cones and sounds, by the chunk they
// stand in.
std::vector<Objects> placeObjects(const TrackDescription &track, const Lap &lap, const std::vector<SliceGeo> &slices,
                                  int chunks) {
    std::vector<Objects> objects(chunks);
    const int n = int(slices.size());
    const double spacing = lap.length() / n;
    auto sliceAt = [&](double distance) { return sliceAtDistance(track, lap, n, distance); };
    uint32_t random = track.seed * 2654435761u + 1;
    for (int i = 0; i < n; i += std::max(1, int(track.treeSpacing / spacing))) {
        for (bool left : {true, false}) {
            const SliceGeo &s = slices[i];
            if (s.covered || random01(random) < 0.25)
                continue;
            const V3 edge = s.points[left ? kApronL : kApronR];
            const V3 out = s.right * (left ? -1.0 : 1.0);
            const V3 base = edge + out * (3 + 15 * random01(random)) + s.forward * (spacing * random01(random));
            if (clearOfTrack(slices, base, 2.0))
                addTree(objects[s.chunk], base, 8 + 4 * random01(random));
        }
    }
    for (const TrackStand &stand : track.stands) {
        std::vector<std::vector<const SliceGeo *>> rows(chunks);
        const double start = lap.segmentStart(stand.segment) + stand.offset;
        for (double d = start; d <= start + stand.length; d += spacing) {
            const SliceGeo &s = slices[sliceAt(d)];
            rows[s.chunk].push_back(&s);
        }
        // Each piece reaches the next chunk's first row, so the stand runs on unbroken.
        for (int c = 0; c < chunks; ++c) {
            const auto &next = rows[(c + 1) % chunks];
            if (!rows[c].empty() && !next.empty() && next.front() == &slices[(rows[c].back() - &slices[0] + 1) % n])
                rows[c].push_back(next.front());
            addStand(objects[c], rows[c], stand.left);
        }
    }
    for (size_t k = 0; k < track.segments.size(); ++k) {
        const TrackSegment &bend = track.segments[k];
        if (!bend.boards || bend.turn == 0)
            continue;
        const bool outsideLeft = bend.turn > 0;
        const uint16_t boards[3] = {kTexBoard150, kTexBoard100, kTexBoard50};
        for (int b = 0; b < 3; ++b) {
            const SliceGeo &s = slices[sliceAt(lap.segmentStart(int(k)) - 150 + 50 * b)];
            const V3 base = s.points[outsideLeft ? kBarrierL : kBarrierR] + s.right * (outsideLeft ? 1.2 : -1.2);
            addPanel(objects[s.chunk], base, s.forward * -1, 2.4, 1.0, 3.4, boards[b], kTexWall);
        }
    }
    addGantry(objects[0], slices[0]);
    uint16_t cone = 0;
    for (const auto &[slice, left] : coneSlices(track, lap, n)) {
        const SliceGeo &s = slices[size_t(slice)];
        const V3 out = s.right * (left ? -1.0 : 1.0);
        addCone(objects[s.chunk], s.points[left ? kBarrierL : kBarrierR] - out * 1.5, cone++);
    }
    for (const TrackSound &sound : track.sounds) {
        const SliceGeo &s = slices[sliceAt(lap.segmentStart(sound.segment) + sound.offset)];
        AmbientSpec a;
        a.x = fix(s.centre.x), a.y = fix(s.centre.y + 4), a.z = fix(s.centre.z);
        a.sound = uint16_t(sound.sound);
        a.kind = sound.once ? 1 : 0;
        objects[s.chunk].sounds.push_back(a);
    }
    return objects;
}

// The movable objects on the run-off beside the road.
Bytes placements(const TrackDescription &track, const Lap &lap, const std::vector<SliceGeo> &slices) {
    const int n = int(slices.size());
    const double spacing = lap.length() / n;
    std::vector<PlacementSpec> objects;
    for (const TrackProp &prop : track.props) {
        const int slice =
            int(std::lround(lap.wrap(lap.segmentStart(prop.segment) + prop.offset - track.startLine) / spacing)) % n;
        const SliceGeo &s = slices[slice];
        const V3 p = s.points[prop.left ? kBarrierL : kBarrierR] - s.right * (prop.left ? -2.5 : 2.5);
        PlacementSpec o;
        o.vehicle = prop.vehicle;
        o.slice = slice;
        o.x = fix(p.x), o.y = fix(p.y), o.z = fix(p.z);
        o.heading = int32_t(std::lround(std::atan2(s.forward.x, s.forward.z) / (2 * kPi) * 65536.0)) & 0xFFFF;
        objects.push_back(o);
    }
    return placementFile(objects);
}

// A frame looking along forward with up above; the paths' frames are kept
// with up and forward in the places the camera swaps them back from.
CanFrameSpec lookingFrame(const V3 &at, const V3 &forward) {
    const V3 f = forward.unit(), r = kUp.cross(f).unit(), u = f.cross(r);
    // Rows right, -forward, up (the camera takes row 2 up and row 1 negated forward).
    const double m[3][3] = {{r.x, r.y, r.z}, {-f.x, -f.y, -f.z}, {u.x, u.y, u.z}};
    // The quaternion of the rotation whose rows are m (row vectors times m).
    const double trace = m[0][0] + m[1][1] + m[2][2];
    double q[4];
    if (trace > 0) {
        const double w = std::sqrt(1 + trace) / 2;
        q[0] = (m[1][2] - m[2][1]) / (4 * w), q[1] = (m[2][0] - m[0][2]) / (4 * w),
        q[2] = (m[0][1] - m[1][0]) / (4 * w);
        q[3] = w;
    } else {
        int i = m[1][1] > m[0][0] ? 1 : 0;
        if (m[2][2] > m[i][i])
            i = 2;
        const int j = (i + 1) % 3, k = (i + 2) % 3;
        const double t = std::sqrt(1 + m[i][i] - m[j][j] - m[k][k]) / 2;
        q[i] = t;
        q[j] = (m[i][j] + m[j][i]) / (4 * t);
        q[k] = (m[i][k] + m[k][i]) / (4 * t);
        q[3] = (m[j][k] - m[k][j]) / (4 * t);
    }
    CanFrameSpec frame;
    frame.x = fix(at.x), frame.y = fix(at.y), frame.z = fix(at.z);
    for (int c = 0; c < 4; ++c)
        frame.q[c] = int16_t(std::lround(q[c] * 16384.0));
    return frame;
}

// The camera flies the opening and finish paths as offsets from the car it
// follows (in world axes): path 0 flies in along the main straight to the
// car on the grid, as though the car stood on the line; path 1 circles the
// car where it finished. Paths 2 and 3 tip a knocked cone over, slowly (a
// slow hit) or with a bounce (a fast one), as offsets from where it stood.
std::vector<Bytes> keyframePaths(const std::vector<SliceGeo> &slices) {
    const int n = int(slices.size());
    std::vector<CanFrameSpec> flyBy, finish;
    const V3 line = slices[0].centre;
    for (int k = 0; k <= 10; ++k) {
        const SliceGeo &s = slices[(n - 60 + 6 * k) % n];
        flyBy.push_back(lookingFrame(s.centre - line + kUp * (14.0 - k) + s.right * (6.0 - 0.6 * k), s.forward));
    }
    for (int k = 0; k <= 12; ++k) {
        const double a = 2 * kPi * k / 12;
        const V3 at = {std::sin(a) * 18.0, 6.0, std::cos(a) * 18.0};
        finish.push_back(lookingFrame(at, V3{0, 0.5, 0} - at));
    }
    std::vector<CanFrameSpec> slow, fast;
    for (int k = 0; k <= 5; ++k)
        slow.push_back(canFrame(0, 0.22 * k / 5, 0, 1, 0, 0, kPi / 2 * k / 5));
    const double hops[5] = {0, 0.6, 0.4, 0.1, 0.22};
    for (int k = 0; k <= 4; ++k)
        fast.push_back(canFrame(0, hops[k], 1.2 * k, 1, 0, 0, kPi / 2 * std::min(1.0, k / 3.0)));
    return {canFile(flyBy, 32), canFile(finish, 40), canFile(slow, 6), canFile(fast, 4)};
}

// --- visible lists and draw depths ---------------------------------------------------

std::vector<std::vector<int16_t>> visibleLists(const std::vector<V3> &centres) {
    const int chunks = int(centres.size());
    std::vector<std::vector<int16_t>> lists(chunks);
    for (int c = 0; c < chunks; ++c) {
        std::vector<std::pair<double, int>> near;
        for (int o = 0; o < chunks; ++o) {
            const double d = (centres[o] - centres[c]).length();
            if (d <= kVisibleRange)
                near.push_back({d, o});
        }
        std::sort(near.begin(), near.end());
        for (size_t i = 0; i < near.size() && i < 100; ++i)
            lists[c].push_back(int16_t(near[i].second));
    }
    return lists;
}

uint8_t drawDepth(const SliceGeo &s, const std::vector<int16_t> &list, const std::vector<V3> &centres, double sign) {
    int depth = 1;
    for (size_t i = 0; i < list.size(); ++i) {
        const V3 d = centres[list[i]] - s.centre;
        if (d.length() <= kDrawRange && d.dot(s.forward) * sign >= -70)
            depth = int(i) + 1;
    }
    return uint8_t(depth);
}

}  // namespace

TrackFiles buildTrack(const TrackDescription &track) {
    TrackFiles files;
    const std::vector<double> lengths = closingLengths(track);
    for (size_t i = 0; i < track.segments.size(); ++i)
        if (track.segments[i].adjustable)
            files.adjustedLengths.push_back(lengths[i]);
    const Lap lap(track, lengths);
    files.lapLength = lap.length();
    const int chunks = std::max(2, int(std::lround(lap.length() / (kSliceSpacing * kTrackSlicesPerChunk))));
    const int n = chunks * kTrackSlicesPerChunk;
    if (chunks > 300)
        throw std::invalid_argument("track: more than 300 chunks");
    files.slices = n;
    files.chunks = chunks;

    std::vector<SliceGeo> slices;
    for (int i = 0; i < n; ++i) {
        slices.push_back(makeSlice(lap, track.startLine + lap.length() * i / n));
        slices.back().chunk = i / kTrackSlicesPerChunk;
        files.sliceCurvature.push_back(lap.profile(track.startLine + lap.length() * i / n).curvature);
    }
    markCones(track, lap, slices);
    std::vector<V3> centres(chunks);
    for (int c = 0; c < chunks; ++c) {
        V3 lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
        for (int r = 0; r < kTrackSlicesPerChunk; ++r)
            for (const V3 &p : slices[c * kTrackSlicesPerChunk + r].points) {
                lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
                hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
            }
        const V3 mid = (lo + hi) * 0.5;
        centres[c] = {std::round(mid.x * 256) / 256, std::round(mid.y * 256) / 256, std::round(mid.z * 256) / 256};
    }

    std::vector<SliceSpec> sliceSpecs;
    for (int i = 0; i < n; ++i)
        sliceSpecs.push_back(sliceSpec(slices[i]));
    files.col = colFile({textureEntry(textureRecords()), sliceEntry(sliceSpecs)});

    const std::vector<Objects> objects = placeObjects(track, lap, slices, chunks);
    const std::vector<std::vector<int16_t>> lists = visibleLists(centres);
    StreamSpec stream;
    stream.header8 = n;
    stream.header12 = chunks;
    for (const V3 &c : centres)
        stream.centres.insert(stream.centres.end(), {fix(c.x), fix(c.y), fix(c.z)});
    for (int c = 0; c < chunks; ++c) {
        std::vector<RecordSpec> extra = {visibleListRecord(lists[c])};
        if (!objects[c].instances.empty()) {
            extra.push_back(definitionRecord(8, objects[c].definitions));
            extra.push_back(instanceRecord(7, objects[c].instances));
        }
        if (!objects[c].knockables.empty())
            extra.push_back(knockableRecord(objects[c].knockables));
        if (!objects[c].sounds.empty())
            extra.push_back(ambientRecord(objects[c].sounds.front()));
        ChunkBuilder builder(slices, c, chunks, centres[c], centres[(c + 1) % chunks]);
        if (c % kChunksPerBlock == 0)
            stream.blocks.emplace_back();
        stream.blocks.back().push_back(builder.build(extra));
    }
    files.trk = trkFile(stream);

    std::vector<uint8_t> forward(n), backward(n);
    for (int i = 0; i < n; ++i) {
        forward[i] = drawDepth(slices[i], lists[slices[i].chunk], centres, 1);
        backward[i] = drawDepth(slices[i], lists[slices[i].chunk], centres, -1);
    }
    files.dis = disFile(forward, backward);
    files.art = writeShapeFile(trackArt(track.seed, false));
    files.mirroredArt = writeShapeFile(trackArt(track.seed, true));
    files.placement = placements(track, lap, slices);
    files.paths = keyframePaths(slices);
    return files;
}

bool writeTrack(const std::string &folder, const TrackFiles &files, int number) {
    char stem[16];
    std::snprintf(stem, sizeof stem, "/Tr%02d", number);
    const std::string base = folder + stem;
    bool saved = saveBytes(base + ".col", files.col) && saveBytes(base + ".trk", files.trk) &&
                 saveBytes(base + ".dis", files.dis) && saveBytes(base + "0.qfs", files.art) &&
                 saveBytes(base + "0m.qfs", files.mirroredArt);
    for (size_t k = 0; k < files.paths.size() && saved; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, k == 0 ? "%02zua.can" : "%02zu.can", k);
        saved = saveBytes(base + name, files.paths[k]);
    }
    std::snprintf(stem, sizeof stem, "/Sm%02d.dat", number);
    return saved && saveBytes(folder + stem, files.placement);
}

}  // namespace writers
