// Projection of camera-space points into screen vertices: the projection
// state of the current view, its clip bounds, the reciprocal from a seed
// table refined by two Newton steps, and the five clip outcode bits.
#pragma once

#include <cstdint>

#include "core/core.h"
#include "hw3d.h"

// A projected vertex: camera-space position and its screen vertex.
struct ProjVertex {
    Fix16 x, y, z;  // camera space
    int16_t depthShift;  // left shift of z for the depth sort; 0 when projected
    int16_t behind;  // kOutNear when the vertex is behind the near limit, else 0
    Hw3dVertex vertex;
};
static_assert(sizeof(ProjVertex) == 48);

// Outcode bits of a screen vertex.
enum : uint8_t {
    kOutLeft = 1,
    kOutRight = 2,
    kOutBottom = 4,
    kOutTop = 8,
    kOutNear = 16,
};

// One set, replaced by every view set-up.
struct ProjectionState {
    float scaleX, scaleY;  // scale y is negative: screen y grows downwards
    float centreX, centreY;
    float halfWidth, halfHeight;
    float left, top, right, bottom;  // clip bounds
    float nearLimit;  // on 1/w
};
extern ProjectionState Proj_gState;

// Fills the 256-entry reciprocal seed table; once at game start.
void Proj_BuildRecipTable();
// 1 / z from the seed table and two Newton steps, for any z other than 0.
float Proj_Reciprocal(float z);
// Angles in degrees; hfov 0 gives scales of the width, vfov 0 a square pixel.
void Proj_SetProjection(float left, float top, float hfov, float vfov, float width, float height, int32_t mirror);
void Proj_SetClipBounds(float left, float top, float right, float bottom, float nearLimit);
// The edge bits of a screen point (left, right, bottom, top).
uint8_t Proj_EdgeBits(float x, float y);
// The outcode of a screen point: kOutNear alone when 1/w is negative or at
// least the near limit, else the edge bits.
uint8_t Proj_Outcode(float x, float y, float oow);
// Screen x, y, 1/w and outcode of the vertex from its camera x, y, z (z 0 is
// taken as 1); the colour and texture fields are left as they are.
void Proj_ScreenPoint(ProjVertex &p);
// For particles and weather: 1/w and a depth for a 16.16 camera z.
void Proj_DepthValues(Fix16 z, float *depth, float *oow);
