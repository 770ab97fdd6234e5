// The rasteriser's table fog: 20 tables of rising density per track, the
// fog colour, and the fog zones that change colour and density along
// stretches of some tracks. Colour and level are cached so that the
// rasteriser is called only on a change.
#pragma once

#include <cstdint>

#include "platform/platform.h"

inline constexpr int32_t kFogLevels = 20;

// At track load with the track number: table fog, the caches reset, the
// kind's colour and its 20 tables, level 0.
void Fog_Setup(int32_t kind);
// Table i with density low + i x (high - low) x 0.05.
void Fog_BuildTables(float low, float high);
// Loads table n (clamped to 0..19) when n differs from the cached level.
void Fog_SelectLevel(int32_t n);
void Fog_SetColour(uint32_t argb);
void Fog_SetColourAndLevel(uint32_t argb, int32_t n);
uint32_t Fog_GetColour();
// The fog of the current view's stretch of track (the camera's slice).
void Render_SetFogZone(int32_t mirror);

// One of the 20 tables as last built; null outside 0..19.
const uint8_t *Fog_Table(int32_t n);
