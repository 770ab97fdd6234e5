// Writers of the low n bytes (0..4) of a 32-bit value in either byte order.
#pragma once

#include <cstdint>

// Most significant byte first.
void putbigendian(void *dst, uint32_t value, int32_t n);
// Least significant byte first.
void putlittleendian(void *dst, uint32_t value, int32_t n);
