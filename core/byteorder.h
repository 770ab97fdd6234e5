// Writers and readers of the low n bytes (0..4) of a 32-bit value in either
// byte order, at any alignment.
#pragma once

#include <cstdint>

// Most significant byte first.
void putbigendian(void *dst, uint32_t value, int32_t n);
// Least significant byte first.
void putlittleendian(void *dst, uint32_t value, int32_t n);

// The n bytes (0..4) at src as an unsigned number, most significant first.
uint32_t getbigendian(const void *src, int32_t n);
// Least significant first.
uint32_t getlittleendian(const void *src, int32_t n);
