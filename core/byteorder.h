// Readers and writers of the low n bytes (0..4) of a 32-bit value in either
// byte order, at any address (file bytes need not be aligned).
#pragma once

#include <cstdint>

// Most significant byte first.
void putbigendian(void *dst, uint32_t value, int32_t n);
// Least significant byte first.
void putlittleendian(void *dst, uint32_t value, int32_t n);

// The value of n bytes stored least significant first (0 for n of 0).
uint32_t getlittleendian(const void *src, int32_t n);
// The value of n bytes stored most significant first (0 for n of 0).
uint32_t getbigendian(const void *src, int32_t n);

// Fixed-width little-endian fields of file records.
inline uint8_t getle8(const void *src) { return *static_cast<const uint8_t *>(src); }
inline uint16_t getle16(const void *src) { return uint16_t(getlittleendian(src, 2)); }
inline int16_t getles16(const void *src) { return int16_t(getle16(src)); }
inline uint32_t getle32(const void *src) { return getlittleendian(src, 4); }
inline int32_t getles32(const void *src) { return int32_t(getle32(src)); }
