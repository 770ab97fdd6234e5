// The HUD's track map: a 108x135 window with the outline of the whole track
// turned so that the road ahead of the watched car points up, and a marker
// in its car colour for every racer. The outline is sampled once per race
// into fixed line nodes; a frame only rewrites their ends.
#pragma once

#include <cstdint>

#include "core/core.h"
#include "raceview.h"

struct HudCarFields;

inline constexpr int32_t kHudMapPoints = 128;
inline constexpr int32_t kHudMapCopies = 4;
// 4 copies of the 128 segments, then the start line.
inline constexpr int32_t kHudMapLines = kHudMapPoints * kHudMapCopies + 1;
// Map units: world coordinates shifted right by this (8 units a pixel).
inline constexpr int32_t kHudMapShift = 19;
// The map window's centre: the outline's (lines) and the markers' top left.
inline constexpr int32_t kHudMapCentreX = 53;
inline constexpr int32_t kHudMapCentreY = 68;
inline constexpr int32_t kHudMarkerX = 49;
inline constexpr int32_t kHudMarkerY = 64;

// x, z of each point in map units.
extern int32_t Hud_gMapPoints[kHudMapPoints][2];
extern RenderLineNode Hud_gMapLines[kHudMapLines];

// At race load, once the track is loaded.
void Hud_InitMap();
// Starts the markers of a new map view.
void Hud_BeginMapRing();
RenderList Hud_BuildMapClip();
RenderList Hud_BuildMapLines(int32_t view);
RenderList Hud_BuildMapMarkers(int32_t view);
// The map's turn for a car: the direction of the road over its slice and
// the 31 after it, half a circle more while it drives the wrong way.
// Measured from +x towards +z, -512..511.
Angle1024 Hud_MapHeading(const HudCarFields &car);
// A clip node (op 24, mode 0) for the rectangle x0..x1, y0..y1.
void Hud_MakeClipNode(RenderClipNode *node, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
