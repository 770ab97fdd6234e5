// Small tracks written in code for the track world's tests: a ring of
// slices, each with a cross-section of road polygons between columns at
// lateral offsets, cut into chunks and blocks.
#pragma once

#include "frontend/frontend.h"
#include "race/bworld_internal.h"
#include "race/race.h"
#include "tools/testsupport/testsupport.h"
#include "tools/writers/trackformat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace trackfixture {

using writers::Bytes;

constexpr double kPi = 3.14159265358979323846;

struct Slice {
    double x = 0, z = 0;  // centre, metres (height 0)
    double heading = 0;  // radians: 0 along +z, growing to the right (+x)
    std::vector<double> columns;  // lateral offsets of the cross-section, left to right
    std::vector<uint8_t> kinds;  // ground kind of each polygon between two columns
    int16_t alternativeA = -1, alternativeB = -1;
    uint8_t music = 0;
    uint8_t sideFlags = 0;
    uint8_t laneCounts = 0x11, laneWidth = 8;
};

struct Options {
    int slicesPerChunk = 8;
    int chunksPerBlock = 1;
    int visibleEntries = 0;  // 0: every chunk once
};

inline int32_t fix(double metres) { return static_cast<int32_t>(std::lround(metres * 65536.0)); }

// A circle of n slices 4.0 apart, driven clockwise seen from above, with
// the cross-section: wall, road, road, wall.
inline std::vector<Slice> ring(int n, std::vector<double> columns = {-9, -5, 0, 5, 9},
                               std::vector<uint8_t> kinds = {0, 1, 1, 0}) {
    const double radius = n * 4.0 / (2 * kPi);
    std::vector<Slice> slices(n);
    for (int i = 0; i < n; ++i) {
        const double a = 2 * kPi * i / n;
        // Centre of the circle at (radius, 0): slice 0 at the origin heading +z.
        slices[i].x = radius - radius * std::cos(a);
        slices[i].z = radius * std::sin(a);
        slices[i].heading = a;
        slices[i].columns = columns;
        slices[i].kinds = kinds;
    }
    return slices;
}

// Two straights of length straight, 2 x radius apart, joined by half
// circles: straight A from the origin along +z, straight B back along -z at
// x = 2 x radius. Straight B's right side faces straight A.
inline std::vector<Slice> stadium(double straight, double radius, std::vector<double> columnsA,
                                  std::vector<uint8_t> kindsA, std::vector<double> columnsB,
                                  std::vector<uint8_t> kindsB) {
    std::vector<Slice> slices;
    auto add = [&](double x, double z, double heading, bool onB) {
        Slice s;
        s.x = x, s.z = z, s.heading = heading;
        s.columns = onB ? columnsB : columnsA;
        s.kinds = onB ? kindsB : kindsA;
        slices.push_back(s);
    };
    const int along = int(straight / 4), around = int(std::lround(kPi * radius / 4));
    for (int i = 0; i < along; ++i)
        add(0, 4.0 * i, 0, false);
    for (int i = 0; i < around; ++i) {
        const double a = kPi * i / around;
        add(radius - radius * std::cos(a), straight + radius * std::sin(a), a, false);
    }
    for (int i = 0; i < along; ++i)
        add(2 * radius, straight - 4.0 * i, kPi, true);
    for (int i = 0; i < around; ++i) {
        const double a = kPi + kPi * i / around;
        add(radius - radius * std::cos(a), radius * std::sin(a), a, false);
    }
    return slices;
}

struct Point {
    double x, z;
};

inline Point sliceCentre(const Slice &s) { return {s.x, s.z}; }
inline Point across(const Slice &s, double lateral) {
    return {s.x + lateral * std::cos(s.heading), s.z - lateral * std::sin(s.heading)};
}
inline Vec3 worldPoint(Point p, double y = 0) { return Vec3{fix(p.x), fix(y), fix(p.z)}; }

struct Files {
    Bytes col, trk, dis;
    int chunks = 0;
    std::vector<writers::SliceSpec> slices;  // as the collection holds them
};

inline int8_t unit(double v) { return static_cast<int8_t>(std::lround(v * 127.0)); }

inline writers::SliceSpec sliceSpec(const Slice &s, int chunk) {
    writers::SliceSpec spec;
    spec.x = fix(s.x);
    spec.z = fix(s.z);
    spec.forward[0] = unit(std::sin(s.heading));
    spec.forward[2] = unit(std::cos(s.heading));
    spec.right[0] = unit(std::cos(s.heading));
    spec.right[2] = unit(-std::sin(s.heading));
    spec.chunk = uint16_t(chunk);
    spec.leftHalfWidth = uint16_t(-s.columns.front() * 256);
    spec.rightHalfWidth = uint16_t(s.columns.back() * 256);
    spec.sideFlags = s.sideFlags;
    spec.laneCounts = s.laneCounts;
    spec.leftLaneWidth = spec.rightLaneWidth = s.laneWidth;
    return spec;
}

// The collection, stream and draw-depth bytes of a track of slices.
inline Files build(const std::vector<Slice> &slices, const Options &options = {}) {
    const int n = int(slices.size());
    const int perChunk = options.slicesPerChunk;
    const int chunks = (n + perChunk - 1) / perChunk;
    Files files;
    files.chunks = chunks;
    for (int i = 0; i < n; ++i)
        files.slices.push_back(sliceSpec(slices[i], i / perChunk));
    files.col = writers::colFile({writers::textureEntry({{0, 0, 0, 0, 0}}), writers::sliceEntry(files.slices)});

    // Chunk centres: the mean of the chunk's own slice centres.
    std::vector<Point> centres(chunks, Point{0, 0});
    for (int c = 0; c < chunks; ++c) {
        const int first = c * perChunk, last = std::min(n, first + perChunk);
        for (int i = first; i < last; ++i)
            centres[c].x += slices[i].x / (last - first), centres[c].z += slices[i].z / (last - first);
        centres[c].x = std::round(centres[c].x * 256) / 256;
        centres[c].z = std::round(centres[c].z * 256) / 256;
    }
    writers::StreamSpec stream;
    for (const Point &p : centres)
        stream.centres.insert(stream.centres.end(), {fix(p.x), 0, fix(p.z)});
    stream.blocks.resize((chunks + options.chunksPerBlock - 1) / options.chunksPerBlock);
    for (int c = 0; c < chunks; ++c) {
        const int first = c * perChunk, last = std::min(n, first + perChunk);
        const int next = (c + 1) % chunks;
        const Slice &seam = slices[last % n];
        const int columns = int(seam.columns.size());
        writers::ChunkSpec chunk;
        chunk.number = int16_t(c);
        chunk.firstSlice = int16_t(first);
        auto vertexAt = [](Point p, Point centre) {
            return writers::Vertex16{int16_t(std::lround((p.x - centre.x) * 256)), 0,
                                     int16_t(std::lround((p.z - centre.z) * 256))};
        };
        for (double lateral : seam.columns)
            chunk.vertices.push_back(vertexAt(across(seam, lateral), centres[next]));
        chunk.baseVertices = uint16_t(columns);
        for (int i = first; i < last; ++i)
            for (double lateral : slices[i].columns)
                chunk.vertices.push_back(vertexAt(across(slices[i], lateral), centres[c]));
        const uint16_t own = uint16_t(chunk.vertices.size() - columns);
        chunk.levelVertices[0] = chunk.levelVertices[1] = chunk.levelVertices[2] = own;
        // Row r of the chunk's own vertices; the row after the last is the base row.
        auto index = [&](int row, int column) {
            return uint8_t(row == last - first ? column : columns + row * columns + column);
        };
        std::vector<writers::SurfaceSpec> surfaces;
        std::vector<writers::SurfaceDescSpec> descriptors;
        std::vector<writers::SliceRecordSpec> records;
        for (int i = first; i < last; ++i) {
            const int row = i - first;
            records.push_back({uint16_t(chunk.polygons[4].size()), uint8_t(columns - 1), slices[i].music,
                               slices[i].alternativeA, slices[i].alternativeB});
            for (int j = 0; j + 1 < columns; ++j) {
                writers::PolygonSpec p;
                p.v[0] = index(row + 1, j + 1);
                p.v[1] = index(row + 1, j);
                p.v[2] = index(row, j);
                p.v[3] = index(row, j + 1);
                chunk.polygons[4].push_back(p);
                surfaces.push_back({uint8_t(descriptors.size()), slices[i].kinds[j]});
                // Level road: the normal up, the forward along the slice.
                writers::SurfaceDescSpec d;
                d.forward[0] = int16_t(std::lround(std::sin(slices[i].heading) * 32767));
                d.forward[2] = int16_t(std::lround(std::cos(slices[i].heading) * 32767));
                descriptors.push_back(d);
            }
        }
        std::vector<int16_t> visible;
        const int entries = options.visibleEntries ? options.visibleEntries : chunks;
        for (int e = 0; e < entries; ++e)
            visible.push_back(int16_t((c + e) % chunks));
        chunk.records = {writers::visibleListRecord(visible), writers::sliceRecords(records),
                         writers::surfaceRecord(surfaces), writers::surfaceDescRecord(descriptors)};
        stream.blocks[c / options.chunksPerBlock].push_back(chunk);
    }
    files.trk = writers::trkFile(stream);
    return files;
}

// A fresh memory manager, a working folder with the track folders, and the
// track world pointed at them; the track is unloaded afterwards.
class TrackTest : public ::testing::Test {
protected:
    void SetUp() override {
        releasememory();
        ASSERT_GT(initmemory(1024, 32 << 20), 0);
        cwd_.emplace(dir_.path());
        std::filesystem::create_directories(dir_.file("tracks"));
        std::filesystem::create_directories(dir_.file("tmptrk"));
        useFolders(dir_.path() + "/tracks/", dir_.path() + "/tmptrk/");
        GameSetup_gData = GameSetupData{};
        GameSetup_gData.track = 1;
        BWorld_gDisplay = BWorld_DisplayServices();
    }
    void TearDown() override {
        BWorld_UnloadTrack();
        BWorld_gDisplay = BWorld_DisplayServices();
        InstallText_Free();
        cwd_.reset();
    }

    // The installation text's track and keyframe-path folder (lines 7 and
    // 9) and temporary folder (line 8).
    static void useFolders(const std::string &tracks, const std::string &temp) {
        std::string text;
        for (int line = 0; line < 10; ++line) {
            const std::string value = line == 8 ? temp : line >= 7 ? tracks : "-";
            text += "0" + std::to_string(line) + "=" + value + "\r\n";
        }
        InstallText_Parse(text.data(), int32_t(text.size()));
    }

    // A file of the set-up's track.
    std::string trackFile(const char *suffix) const {
        char stem[16];
        std::snprintf(stem, sizeof stem, "tracks/Tr%02d", GameSetup_gData.track);
        return dir_.file(stem + std::string(suffix));
    }
    void put(const char *suffix, const Bytes &bytes) const { testsupport::writeFile(trackFile(suffix), bytes); }
    void putFiles(const Files &files) const {
        put(".col", files.col);
        put(".trk", files.trk);
        if (!files.dis.empty())
            put(".dis", files.dis);
    }
    // Writes the files and loads them as a race does.
    void load(const Files &files) {
        putFiles(files);
        BWorld_LoadArtFile();
        BWorld_LoadTrack();
    }

    testsupport::TempDir dir_;
    std::optional<testsupport::ScopedCwd> cwd_;
};

}  // namespace trackfixture
