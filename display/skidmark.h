// Skid marks: a ring of 64 records in one block tagged "SkidMark", each
// holding up to 16 segments whose corners are packed in 16 bits relative to
// the record's origin; every view projects the records near the eye and
// puts their quads into the depth sort.
#pragma once

#include <cstdint>

#include "core/core.h"

struct RaceViewRec;

inline constexpr int32_t kSkidRecords = 64;
inline constexpr int32_t kSkidSegments = 16;

struct SkidMarkRecord {
    Vec3 origin;  // the end point of the record's first segment
    int32_t count;  // segments in use, 0..16
    int16_t segments[kSkidSegments][4][3];  // corners: (corner - origin) >> 8
    uint8_t variants[kSkidSegments];  // texture 0..3
};
static_assert(sizeof(SkidMarkRecord) == 416);

struct SkidMarkRing {
    SkidMarkRecord *records;  // null while none is allocated
    int32_t current;
    int32_t inUse;  // at most 64
    int32_t fresh;  // set until the first segment after Init
};
extern SkidMarkRing SkidMark_gRing;

// Segments longer than this on an axis are halved before they are stored,
// so that every corner fits its 16 bits.
inline constexpr Fix16 kSkidMaxSpan = 32 * kFixOne;

void SkidMark_Init();
void SkidMark_Reset();
void SkidMark_Free();
// One segment from -> to; an end flag of 0 adds nothing, 2 marks the end of
// a mark. The car and the wheel are not used.
void SkidMark_Add(int32_t car, int32_t wheel, const Vec3 &from, const Vec3 &to, int32_t endFlag);
void SkidMark_Draw(RaceViewRec *view);
