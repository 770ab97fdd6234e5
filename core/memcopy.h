// Memory fills and copies: the hot paths of blits, mixing and loading. Byte
// counts are signed; a count of 0 or less does nothing.
#pragma once
#include <cstdint>

// Fills n bytes: the pattern's bytes in memory order at 4-byte stores, so a
// pattern whose bytes differ lands by the alignment of each store (the low
// byte alone at an odd address, the low two bytes at an address of the form
// 4k + 2).
void fillmem32(void *p, int32_t n, uint32_t pattern);
void fillmem(void *p, int32_t n, uint8_t byte);
void zeromem(void *p, int32_t n);

// Copies n bytes, also when the ranges overlap: backwards byte by byte when
// dst lies inside (src, src + n), else the forward copier that the processor
// flags choose. Both give memmove's result, so memmove does the work.
void movemem(const void *src, void *dst, int32_t n);

// Forward copiers, destination first; each is safe for overlap with the
// destination below the source, and then gives memmove's result. A
// destination overlapping the source from above repeats bytes in the pattern
// of the copier's passes: the word copier aligns the destination only when
// it is not 4-aligned; the 64-bit copiers (the FPU and the MMX forms of the
// original machines) always align it to 8.
void copymemword(void *dst, const void *src, int32_t n);
void copymemfpu(void *dst, const void *src, int32_t n);
void copymemmmx(void *dst, const void *src, int32_t n);

// 8-bit opaque span row: source first, then the word copier.
void rowopaque8(const void *src, void *dst, int32_t n);
