// The PCM conversions of the floating-point sources: samples become floats
// on the 16-bit scale.
#pragma once

#include <cstdint>

// 16-bit samples as they are.
void pcm16tofloat(int count, const int16_t *src, float *dst);
// Signed 8-bit samples through the table of value x 256 (built with the
// program, so the mixer has nothing to build at start).
void pcm8tofloat(int count, const int8_t *src, float *dst);
