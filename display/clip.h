// Clip-and-submit of screen polygons: drawn whole when inside the view,
// dropped when wholly beyond one plane, else clipped against the near plane
// and the four view edges (Sutherland-Hodgman in screen space) and drawn as
// a fan of triangles.
#pragma once

#include "hw3d.h"

// Textured: the clipper interpolates texture coordinates perspective-correct
// and the blue byte as a grey level.
void Clip_SubmitTriangle(const Hw3dVertex *a, const Hw3dVertex *b, const Hw3dVertex *c);
void Clip_SubmitQuad(const Hw3dVertex *a, const Hw3dVertex *b, const Hw3dVertex *c, const Hw3dVertex *d);
// Untextured: the clipper interpolates all four colour bytes.
void Clip_SubmitQuadShaded(const Hw3dVertex *a, const Hw3dVertex *b, const Hw3dVertex *c, const Hw3dVertex *d);
// Clears the outcodes of the clip vertex pool (new clip bounds).
void Clip_ResetPool();
