// Internals of the OpenGL rasteriser that its tests reach.
#pragma once

#include "rast.h"

// Whether textures are gathered into the shared atlas texture (the default)
// or each kept in a texture of its own; takes effect for textures placed
// from the next open on. Tests draw the same picture both ways.
void rastGatherTexturesInAtlas(bool gather);
