// Writer of the computer drivers' files.
#include "aiwriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "tools/writers/bytebuffer.h"
#include "tools/writers/demotracks.h"

namespace writers {

namespace {

int32_t fix(double v) { return static_cast<int32_t>(std::lround(v * 65536.0)); }

// What the computer cars can do through a corner and under braking, by
// physics model: their grip in m/s^2 sideways and their braking (model 1
// tuned, with the car files' model-1 acceleration, so that a full field
// finishes all three laps of both demo tracks, either way round, well within
// the 320 ticks the race runs on after the player).
constexpr double kCornerGrip[2] = {16.0, 22.0};
constexpr double kBraking[2] = {14.0, 20.0};
constexpr double kSliceSpacing = 4.0;
constexpr int kMaxSpeed = 120;
constexpr int kMinSpeed = 14;

void controller(ByteWriter &w, double offsetGain, double offsetRate, double lateralGain, double headingGain,
                double headingRate, double yawGain, double lowSpeed, double lowLateral, double lowYaw) {
    for (double v : {offsetGain, offsetRate, lateralGain, 0.0, headingGain, headingRate, yawGain, 0.0, lowSpeed,
                     lowLateral, lowYaw})
        w.i32(fix(v));
}

}  // namespace

Bytes trafficConfigFile() {
    ByteWriter w;
    w.i32(0), w.i32(0), w.i32(0);
    for (double f : {0.85, 0.95, 1.0, 1.1})
        w.i32(fix(f));
    w.i32(70);  // traffic cruises at 70 km/h
    for (double b : {-0.5, -0.15, 0.15, 0.5})
        w.i32(fix(b));
    // Catch-up strengths by race kind: the base pair, then laps 2/4/other,
    // physics model 0/1, series option off/on, no traffic/traffic, at most
    // one opponent/more. Single races pull the field together the most.
    for (int kind = 0; kind < 3; ++kind) {
        const double base = kind == 0 ? 1.15 : kind == 1 ? 1.1 : 1.0;
        for (int pair = 0; pair < 12; ++pair) {
            w.i32(fix(pair == 0 ? base : 1.0));
            w.i32(fix(pair == 0 ? (base + 1.0) / 2 : 1.0));
        }
    }
    w.i32(6);  // the road term looks 6 slices ahead
    w.i32(3);  // steering looks at least 3 slices ahead
    w.i32(9), w.i32(fix(0.32));  // model 0: at most 9 slices, 0.08 slices per unit of speed
    w.i32(10), w.i32(fix(0.36));  // model 1
    w.i32(fix(3.0));  // slide threshold
    // Cruise: hold the lane; manoeuvre: point the car where it must go.
    controller(w, 1.2, 8.0, 2.5, 160.0, 0.6, 9.0, 9.0, 0.6, 0.06);
    controller(w, 1.0, 6.0, 3.0, 200.0, 0.8, 8.0, 9.0, 0.6, 0.06);
    return w.bytes;
}

Bytes personalityFile() {
    ByteWriter w;
    // The back of the grid drives the bravest, the front the most patient,
    // four slots to a personality so that the field stays close.
    for (int row = 0; row < 4; ++row)
        for (int slot = 0; slot < 12; ++slot)
            w.u8('a' + slot / 4);
    for (int i = 0; i < 13; ++i) {
        w.u8('a' + i);
        w.zeros(3);
        const double ease = 0.008 + 0.0005 * i;
        for (int b = 0; b < 21; ++b)  // behind the leading player: faster; ahead: slower
            w.i32(fix(1.0 - (b - 10) * (b < 10 ? 0.03 : ease)));
        for (int b = 0; b < 21; ++b)
            w.i32(fix(1.0 - (b - 10) * 0.006));
        w.i32(0);
        w.i32(fix(1.0 - 0.02 * (i % 5)));  // corner weight
        w.i32(8 + i % 4);  // overtake reach, x 4.0
        w.i32(fix(5.0 + i % 3));  // minimum gap
        w.i32(fix(5.0 + 0.2 * (i % 4)));  // lane-change speed cap
        w.i32(fix(0.12));
        w.i32(50);  // oncoming look-ahead
        for (double o : {-0.6, -0.2, 0.2, 0.6})
            w.i32(fix(o));
        w.i32(6 + i % 5);  // wobble divisor
        w.i32(2 + i % 3);  // patience
        w.i32(200 + 40 * (i % 4));  // grudge length
    }
    return w.bytes;
}

Bytes aiSpeedFile(const TrackFiles &track, int model, bool reversed) {
    const int n = track.slices;
    std::vector<double> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double k = std::abs(track.sliceCurvature[size_t(i)]);
        v[size_t(i)] = k > 1e-6 ? std::sqrt(kCornerGrip[model] / k) : kMaxSpeed;
        v[size_t(i)] = std::clamp(v[size_t(i)], double(kMinSpeed), double(kMaxSpeed));
    }
    // Braking before each corner, in the direction the race runs: twice
    // round the lap, so that the corners after the line reach back over it.
    const int step = reversed ? -1 : 1;
    for (int pass = 0; pass < 2; ++pass)
        for (int k = 0; k < n; ++k) {
            const int i = reversed ? k : n - 1 - k;
            const double next = v[size_t((i + step + n) % n)];
            v[size_t(i)] = std::min(v[size_t(i)], std::sqrt(next * next + 2 * kBraking[model] * kSliceSpacing));
        }
    Bytes bytes(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        bytes[size_t(i)] = uint8_t(std::lround(v[size_t(i)]));
    return bytes;
}

Bytes aiLineFile(const TrackFiles &track) { return Bytes(size_t(track.slices), 0); }

std::string aiSpeedFileName(int track, int model, bool lineFile, bool reversed) {
    static const char *const kExtensions[2][2] = {{"spa", "spb"}, {"lna", "lnb"}};
    char name[32];
    std::snprintf(name, sizeof name, "Tr%02d%s.%s", track, reversed ? "b" : "", kExtensions[lineFile ? 1 : 0][model]);
    return name;
}

bool writeDemoDriverFiles(const std::string &root) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(root) / "gamedata" / "drivers";
    std::error_code error;
    fs::create_directories(folder, error);
    if (error || !saveBytes((folder / "prsonal.dat").string(), personalityFile()))
        return false;
    for (const TrackDescription *description : demoTracks()) {
        const TrackFiles files = buildTrack(*description);
        for (int model = 0; model < 2; ++model)
            for (bool reversed : {false, true}) {
                const int number = description->number;
                if (!saveBytes((folder / aiSpeedFileName(number, model, false, reversed)).string(),
                               aiSpeedFile(files, model, reversed)) ||
                    !saveBytes((folder / aiSpeedFileName(number, model, true, reversed)).string(), aiLineFile(files)))
                    return false;
            }
    }
    return true;
}

}  // namespace writers
