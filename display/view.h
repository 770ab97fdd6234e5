// Views: the projection and clip bounds of each view from its rectangle and
// field of view, projection of vertex arrays, vertex lighting of car parts
// and the part drawer that turns one car part into a bucket of render nodes.
#pragma once

#include <cstdint>

#include "core/core.h"
#include "proj.h"
#include "r3dcar.h"

struct RaceViewRec;
struct RenderList;

// Sets one view's projection (field in whole degrees; the vertical
// half-angle is 13/16 of the horizontal) and its clip bounds from
// (clipX, clipY) with the view's size.
void View_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height, int32_t fov, int32_t clipX, int32_t clipY,
                      int32_t mirror);
// The view set-ups with a 90- and a 120-degree field.
void View_SetupViewport90(const RaceViewRec &view);
void View_SetupViewport120(const RaceViewRec &view);

// out[i] = vertices[i] x matrix + translation, projected. Packed vertices
// are in 1/256 units.
void View_ProjectPacked(const Mat3 &matrix, const Vec3 &translation, int32_t n, const PackedVertex *vertices,
                        ProjVertex *out);
void View_Project(const Mat3 &matrix, const Vec3 &translation, int32_t n, const Vec3 *vertices, ProjVertex *out);
// out = vector x matrix.
void View_TransformPoint(const Vec3 &vector, const Mat3 &matrix, Vec3 &out);

// The depth shift the object drawing reads.
extern int32_t View_gDepthShift;
void View_ResetDepthShift();
void View_ResetDepthShiftAlt();

// The light word of the track under a car: its four 3-bit levels averaged
// into the uniform shade word and the grey level, which is returned.
int32_t View_SetLightWord(uint32_t word);
// The uniform shade word and grey level set last.
extern uint32_t View_gShadeWord;
extern int32_t View_gGrey;
// The car drawing's lighting switch and shine word (its top byte the shine
// alpha), read by the part drawer.
void View_SetCarLighting(int32_t on, uint32_t shineWord);

// Colour and shine texture coordinates of n vertices from their normals.
void View_LightVertices(const Mat3 &world, const Vec3 &eyeRel, int32_t n, const Vec3 *normals,
                        const PackedVertex *vertices, ProjVertex *out, int32_t secondKind);
// Projects, lights and emits one car part into its bucket: an empty list
// when the rendering buffer cannot hold the part's vertices.
void View_DrawPart(const CarGeoPart &part, const Mat3 &viewMatrix, const Mat3 &worldMatrix, const Vec3 &eyeRel,
                   const Vec3 &viewPos, RenderList &bucket, int32_t textureBase);
