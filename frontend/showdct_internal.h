// The movie player's rules that its tests check on their own.
#pragma once

#include <cstdint>

inline constexpr int32_t kDctTile = 64;  // texture side; shown at twice its size
inline constexpr int32_t kDctMaxWidth = 320;  // twice this fills the 640 x 480 screen
inline constexpr int32_t kDctMaxHeight = 240;
inline constexpr int32_t kDctMaxTiles = (kDctMaxWidth / kDctTile) * ((kDctMaxHeight + kDctTile - 1) / kDctTile);
inline constexpr int32_t kDctHeaderBytes = 0x18;  // a picture chunk's fields before its coded picture

// The pictures the last movie showed and dropped.
extern int32_t Showdct_gFramesShown;
extern int32_t Showdct_gFramesDropped;

// A tile's quad on the screen and the part of its texture it shows.
struct DctTileQuad {
    float x0, y0, x1, y1;
    float s1, t1;  // texture coordinates run from 0 to these
};

// The quads of a width x height picture centred on the screen, row by row:
// their number, 0 when the picture does not fit.
int32_t dcttilelayout(int32_t width, int32_t height, DctTileQuad *quads);

enum class DctFrameAction { kWait, kShow, kDrop };
// What the paced loop does with the next picture when `shown` pictures
// have gone and the sound clock reads `streamTime` blocks.
DctFrameAction dctframeaction(int32_t shown, int32_t streamTime);

// Whether a key read while a movie plays stops it: any but none and the
// arrows.
bool dctkeystopsmovie(int32_t key);

// A picture chunk's size in pixels; false when it is no usable first
// picture (too short, or a size that is not a positive multiple of 16 that
// fits the screen at twice its size).
bool dctpicturesize(const uint8_t *chunk, int32_t bytes, int32_t &width, int32_t &height);
// Decodes a picture chunk of the movie's size into the picture buffer,
// using the token buffer (width x height tokens): the macroblocks decoded.
int32_t dctdecodeframe(const uint8_t *chunk, int32_t bytes, int32_t width, int32_t height, uint16_t *tokens,
                       uint32_t *picture);
