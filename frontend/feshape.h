// Shapes of the current screen drawn by tag and draw mode, and the end of a
// front-end frame.
#pragma once

#include <cstdint>

struct ShapeHeader;

// Draw modes (bits 9-15 of the mode word; bits 0-8 hold the translucency
// level of the translucent modes).
inline constexpr int32_t kDrawOpaqueAtPos = 0x400;
inline constexpr int32_t kDrawOpaqueCentred = 0x800;
inline constexpr int32_t kDrawOpaqueAt = 0xC00;
inline constexpr int32_t kDrawKeyedAtPos = 0x1000;
inline constexpr int32_t kDrawKeyedCentred = 0x1400;
inline constexpr int32_t kDrawKeyedAt = 0x1800;
inline constexpr int32_t kDrawTranslucentAtPos = 0x1C00;
inline constexpr int32_t kDrawTranslucentCentred = 0x2000;
inline constexpr int32_t kDrawTranslucentAt = 0x2400;
inline constexpr int32_t kDrawAlphaAtPos = 0x2800;
inline constexpr int32_t kDrawAlphaCentred = 0x2C00;
inline constexpr int32_t kDrawAlphaAt = 0x3000;

// The tag's shape of the current screen's background file in the mode; a
// tag the file lacks draws nothing.
void Fe_DrawShape(const char *tag, int32_t mode, int32_t x, int32_t y);
// Any mode outside the table draws nothing.
void Fe_DrawShapeMode(const ShapeHeader *shape, int32_t mode, int32_t x, int32_t y);
// Presents the canvas.
void Fe_EndFrame();
