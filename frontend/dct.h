// The movie player's picture decoder. A coded picture is a bit stream of
// little-endian 16-bit words, each read from its most significant bit: 16 x
// 16 macroblocks column by column, each six 8 x 8 blocks (Cr, Cb, then the
// four luma blocks left to right, top to bottom), each block a 10-bit DC
// and run/level codes up to an end-of-block code. Decoding gives tokens
// (run in the top 6 bits, signed level in the low 10, kDctEndOfBlock ending
// a block; a block's first token is its DC), then a picture buffer of
// 32-bit pixel pairs {Cr, Cb, right luma, left luma}, each a sample + 64,
// which dctblit converts to 15- or 16-bit pixels.
//
// Damaged input never reads or writes outside its buffers: the bit reader
// stops at the end of the coded picture, a run that leaves its block or a
// code that is no code ends the picture, and only whole macroblocks are
// kept.
#pragma once

#include <cstdint>

inline constexpr uint16_t kDctEndOfBlock = 0xFE00;
inline constexpr int32_t kDctEndOfPicture = 511;  // in a block's DC position
inline constexpr int32_t kDctDcBits = 10;
inline constexpr int32_t kDctEscapeBits = 16;  // after the escape code: run (6) and level (10)
inline constexpr int32_t kDctBlocksPerMacroblock = 6;

// A run/level code of the coefficients after a block's DC, without its
// sign bit (which follows it: 0 positive, 1 negative).
struct DctCode {
    uint16_t bits;
    uint8_t length;
    uint8_t run;
    uint8_t level;
};
// The codes, the end-of-block code "10" and the escape "000001".
extern const DctCode kDctCodes[];
extern const int32_t kDctCodeCount;
inline constexpr DctCode kDctEndOfBlockCode = {0b10, 2, 0, 0};
inline constexpr DctCode kDctEscapeCode = {0b000001, 6, 0, 0};

// Scan position n (0 the DC) -> row x 8 + column.
extern const uint8_t kDctZigzag[64];
// The default intra quantiser matrix, row x 8 + column.
extern const uint8_t kDctIntraMatrix[64];

// A token of a run and a signed level.
constexpr uint16_t dcttoken(int32_t run, int32_t level) { return uint16_t((run << 10) | (level & 0x3FF)); }

// The coded picture of `bytes` bytes into at most `capacity` tokens: the
// number of tokens of the whole macroblocks read.
int32_t dctdecodetokens(const uint8_t *coded, int32_t bytes, uint16_t *tokens, int32_t capacity);
// The multipliers of a frame's quality (the quantiser scale).
void dctsetquant(int32_t quality);
// The multiplier of vertical frequency u and horizontal frequency v.
int64_t dctmultiplier(int32_t u, int32_t v);
// Six blocks of tokens (at most `count`) into 16 rows of the picture buffer
// from `rows` on, `pitch` words apart: the tokens consumed, 0 when the
// tokens do not hold a whole macroblock or a run leaves its block.
int32_t dctdecodemacroblock(const uint16_t *tokens, int32_t count, uint32_t *rows, int32_t pitch);
// A whole picture of width x height (multiples of 16) from its tokens:
// macroblocks column by column until the tokens end; the macroblocks
// decoded.
int32_t dctdecodepicture(const uint16_t *tokens, int32_t count, uint32_t *picture, int32_t width, int32_t height);
// The picture with its top-left corner at (x, y) on the current drawing
// surface, clipped to its clip rectangle: 0, or -2 when the surface is
// neither 15- nor 16-bit.
int32_t dctblit(const uint32_t *picture, int32_t width, int32_t height, int32_t x, int32_t y);
// The two pixels of a pair in the format (15 or 16): the left one rounded,
// the right one truncated; false for another format.
bool dctpixelpair(uint32_t pair, int32_t format, uint16_t &left, uint16_t &right);
