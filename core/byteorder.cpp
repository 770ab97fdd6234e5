/*
 * Writes and reads integers of up to four bytes one byte at a time by shifting, so neither
 * alignment nor the host's byte order matters.
 */
#include "byteorder.h"

#include <algorithm>

namespace {

// Keeps the shifts at 24 bits or less.
int32_t byteCount(int32_t n) { return std::clamp(n, 0, 4); }

}  // namespace

void putbigendian(void *dst, uint32_t value, int32_t n) {
    auto *out = static_cast<uint8_t *>(dst);
    // Value 0x123456 with n = 2 writes 0x34, then 0x56.
    for (int32_t i = byteCount(n) - 1; i >= 0; --i)
        *out++ = static_cast<uint8_t>(value >> (8 * i));
}

void putlittleendian(void *dst, uint32_t value, int32_t n) {
    auto *out = static_cast<uint8_t *>(dst);
    for (int32_t i = 0; i < byteCount(n); ++i)
        *out++ = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t getlittleendian(const void *src, int32_t n) {
    const auto *in = static_cast<const uint8_t *>(src);
    uint32_t value = 0;
    for (int32_t i = byteCount(n) - 1; i >= 0; --i)
        value = value << 8 | in[i];
    return value;
}
