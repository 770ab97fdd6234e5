// The byte-order and unaligned-access toolkit: integers in the byte layouts
// of files and packets, read and written at any address. File bytes are
// never reached through a typed pointer (a uint32_t * into a file image may
// be unaligned); they go through these.
#pragma once

#include <cstdint>

inline uint16_t loadle16(const void *at) {
    const auto *p = static_cast<const uint8_t *>(at);
    return uint16_t(p[0] | p[1] << 8);
}
inline uint32_t loadle32(const void *at) {
    const auto *p = static_cast<const uint8_t *>(at);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t loadbe16(const void *at) {
    const auto *p = static_cast<const uint8_t *>(at);
    return uint16_t(p[0] << 8 | p[1]);
}
inline uint32_t loadbe24(const void *at) {
    const auto *p = static_cast<const uint8_t *>(at);
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}
inline uint32_t loadbe32(const void *at) {
    const auto *p = static_cast<const uint8_t *>(at);
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

inline int16_t loadles16(const void *at) { return int16_t(loadle16(at)); }
inline int32_t loadles32(const void *at) { return int32_t(loadle32(at)); }

inline void storele16(void *at, uint32_t value) {
    auto *p = static_cast<uint8_t *>(at);
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
}
inline void storele32(void *at, uint32_t value) {
    auto *p = static_cast<uint8_t *>(at);
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(value >> (8 * i));
}
inline void storebe32(void *at, uint32_t value) {
    auto *p = static_cast<uint8_t *>(at);
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(value >> (24 - 8 * i));
}

// The library's writers of the low n bytes (0..4) of a 32-bit value: most
// significant byte first, and least significant first.
void putbigendian(void *dst, uint32_t value, int32_t n);
void putlittleendian(void *dst, uint32_t value, int32_t n);
// The value of n bytes (0..4) stored least significant first (0 for n of 0).
uint32_t getlittleendian(const void *src, int32_t n);
