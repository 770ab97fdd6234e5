#include "tools/writers/skywriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "tools/writers/demotracks.h"
#include "tools/writers/shapewriter.h"
#include "tools/writers/texturewriter.h"

namespace writers {

namespace {

// What each field says, written before it.
constexpr const char *kLabels[27] = {
    "dome base",        "dome height", "no sky",      "mirror strips 8..15", "ring radius", "ring angle (degrees)",
    "ring depth",       "ring base",   "ring height", "gradient start",      "strip top",   "strip base",
    "band top red",     "green",       "blue",        "band bottom red",     "green",       "blue",
    "sky red",          "green",       "blue",        "gradient start red",  "green",       "blue",
    "gradient end red", "green",       "blue",
};

}  // namespace

HorizonFields demoHorizon(int track) {
    // The ring: radius and depth equal, so the strips keep their shape near
    // the middle of the view; the bottom edge 100 below the eye, the top 800
    // above it. The fractions are of the ring height: the gradient starts at
    // the horizon (100 of 900), the silhouettes stand from just below it (80)
    // up to 220.
    HorizonFields f = {120, 60, 0, 0, 1000, 0, 1000, -100, 900, 100, 220, 80};
    if (track == 0) {
        // Dusk over the lake: a deep blue overhead, an orange glow low in the
        // west fading to violet in the east, dark fields below.
        const int rest[15] = {38, 52, 40, 14, 20, 16, 24, 34, 78, 236, 128, 64, 70, 62, 118};
        for (int i = 0; i < 15; ++i)
            f[size_t(12 + i)] = rest[i];
    } else {
        // A clear day: a blue sky paling towards the horizon, green fields.
        const int rest[15] = {96, 124, 84, 60, 84, 52, 64, 118, 206, 184, 206, 232, 150, 186, 226};
        for (int i = 0; i < 15; ++i)
            f[size_t(12 + i)] = rest[i];
    }
    return f;
}

std::string horizonText(const HorizonFields &fields) {
    std::string text = "/ horizon and sky of a demo track /\r\n";
    char line[96];
    for (size_t i = 0; i < fields.size(); ++i) {
        std::snprintf(line, sizeof line, "%d /%s/\r\n", fields[i], kLabels[i]);
        text += line;
    }
    return text;
}

bool writeDemoSkies(const std::string &root) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(root) / "gamedata/tracks";
    std::error_code error;
    fs::create_directories(folder, error);
    std::vector<int> numbers;
    for (const TrackDescription *track : demoTracks()) {
        numbers.push_back(track->number);
        char name[16];
        std::snprintf(name, sizeof name, "3Tr%02d.hrz", track->number);
        std::ofstream out(folder / name, std::ios::binary);
        out << horizonText(demoHorizon(track->number));
        if (!out.flush())
            return false;
    }
    const Bytes sky = writeShapeFile(skyTextureEntries(numbers));
    std::ofstream out(folder / "sky.fsh", std::ios::binary);
    out.write(reinterpret_cast<const char *>(sky.data()), std::streamsize(sky.size()));
    return static_cast<bool>(out.flush());
}

}  // namespace writers
