// Track world: the ring of centre-line slices and positions on the track.
// Every moving thing carries a TrackPos: its slice, chunk and, when located
// precisely, the road polygon under it with its surface.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "core/core.h"

static_assert(std::endian::native == std::endian::little, "track slices are read in place");

// One slice of the centre line, read in place from the collection file
// (entry type 15); slices sit at any byte offset there, so the record is
// byte-aligned. Direction vectors are signed bytes, 128 = 1.0 (x 512 for a
// 16.16 component).
struct __attribute__((packed)) TrackSlice {
    int32_t x, y, z;  // centre, 16.16
    int8_t up[3];
    int8_t forward[3];  // along increasing slice numbers
    int8_t right[3];
    uint8_t unused21;
    uint16_t chunk;  // chunk number of the slice
    uint16_t laneMask;  // open lanes 0..13
    uint16_t leftHalfWidth, rightHalfWidth;  // road half-widths, 1/256 units
    uint8_t sideFlags;  // high nibble left side, low nibble right side: 1 walled, 2 covered
    uint8_t laneCounts;  // high nibble left lanes, low nibble right lanes
    uint8_t leftLaneWidth, rightLaneWidth;  // 0.5 units
    uint8_t unused34[2];
};
static_assert(sizeof(TrackSlice) == 36);
static_assert(offsetof(TrackSlice, chunk) == 22 && offsetof(TrackSlice, laneMask) == 24);
static_assert(offsetof(TrackSlice, sideFlags) == 30 && offsetof(TrackSlice, rightLaneWidth) == 33);

constexpr int32_t kSideCovered = 2;

// A position on the track. In memory only.
struct TrackPos {
    Vec3 searchPoint;  // the position last searched
    int32_t slice;  // -1: not located
    const uint8_t *polygon;  // the road polygon found (8-byte record), 0 none
    const uint8_t *surface;  // its surface record (chunk sub-record 5), 0 none
    const uint8_t *surfaceDesc;  // its surface descriptor (sub-record 13), 0 none
    const uint8_t *sliceRecord;  // the slice's record (sub-record 6), 0 none
    Vec3 corners[4];  // the polygon's corners, in the order of its vertex bytes
    int32_t locateState;  // 1 no polygon, 2 polygon found
    int16_t sliceChanged;  // by the last locate
    int16_t sliceChangedCoarse;  // by the coarse locate; 1 once a precise search starts
    int32_t polygonIndex;  // within the slice's run, -1 none; the next search starts there
    int32_t chunk;
    int32_t chunkSlot;  // resident slot of the chunk (-1 none)
    int32_t locateMode;  // 1 precise, 0 coarse, -1 the strict ground query found no polygon
};

constexpr int32_t kLocateNoPolygon = 1;
constexpr int32_t kLocatePolygon = 2;
constexpr uint8_t kGroundNotDrivable = 14;  // a road polygon the search passes over

extern int32_t BWorld_gSliceCount;
extern const TrackSlice *BWorld_gSlices;

// Squared horizontal distances: 4 x (dx^2 + dz^2) in whole units, and the
// finer (dx >> 9)^2 + (dz >> 9)^2 the ring walk compares. Wide intermediates,
// so far points compare correctly.
int64_t BWorld_Dist2(const Vec3 &a, const Vec3 &b);
int64_t BWorld_SliceDist2(const Vec3 &a, const Vec3 &b);

// The slice n steps from s around the ring (0 without slices).
int32_t BWorld_WrapSlice(int32_t s);
Vec3 BWorld_SliceCentre(int32_t slice);
// The camera direction against the slice's forward vector (sign only).
int64_t BWorld_ForwardDot(int32_t slice, const Vec3 &direction);

// Locates pos into trackPos, precisely (road polygon) or coarsely (slice
// only); 1 when the slice changed.
int32_t BWorld_FindSlice(const Vec3 &pos, TrackPos *trackPos, int32_t precise);
int32_t BWorld_FindSliceCoarse(const Vec3 &pos, TrackPos *trackPos);
int32_t BWorld_FindSlicePrecise(const Vec3 &pos, TrackPos *trackPos);
// Searches the road polygon under point from the position's slice, up to
// four slices either way; 1 when found.
int32_t BWorld_FindRoadPolygon(const Vec3 &point, TrackPos *trackPos, int32_t early);

void BWorld_ResetPos(TrackPos *trackPos, int32_t slice);
int32_t BWorld_SetPosChunk(TrackPos *trackPos);
int32_t BWorld_EnsurePosChunk(TrackPos *trackPos);
// The ground kind byte under a located position (1 when no surface is
// known); strict with no polygon marks the position as not located.
int32_t BWorld_GroundKind(TrackPos *trackPos, int32_t strict);

// Covered stretches (roofs, tunnels): a side nibble of 2.
int32_t BWorld_SliceIsCovered(int32_t slice);
// The car's slice (of its trackPos) is covered.
int32_t BWorld_SliceCovered(const TrackPos *carPos);
// Eight slices behind a car's slice (ahead when it drives the wrong way) is
// covered: what the mirror view of the car sees. Takes the car's slice and
// its wrong-way count.
int32_t BWorld_CoverAheadOfCar(int32_t carSlice, int32_t wrongWayCount);
// The camera at a view's slice is under cover two slices along its looking
// direction.
int32_t BWorld_ViewUnderCover(int32_t viewSlice, const Vec3 &cameraPos, const Vec3 &cameraDir);
// The music section of the slice a car will reach: |vx| + |vz| slices
// ahead (at most 100; behind when backwards or on a reversed track); 0 when
// that slice's chunk is not resident.
int32_t BWorld_MusicSectionAhead(int32_t carSlice, const Vec3 &velocity, int32_t backwards);

// The trackside camera posts: height (whole units along the slice's up
// vector) and spacing in slices.
void BWorld_SetTracksideParams(int32_t height, int32_t spacing);
// The post for a position at the right (side 1) or left (side 0) road edge;
// returns the post's slice.
int32_t BWorld_TracksidePoint(const TrackPos *trackPos, Vec3 *out, int32_t side);
