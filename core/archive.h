// Packs (archives loaded whole into memory) and packed data.
//
// A pack starts with a directory of big-endian entries: kind 1 begins with
// the bytes C0 FB, kind 2 with "BIGF". Members are found by name (ASCII
// letters compared without case, the first match wins) or by position.
// Every call takes the pack's length and reads nothing past it; a member
// address is only given for a member that lies wholly inside the pack.
//
// Packed data is a five-byte header (method, 0xFB or 0x32, unpacked size in
// three big-endian bytes) in front of data packed by one of the methods of
// decomp.h.
#pragma once

#include <cstddef>
#include <cstdint>

// 1 for a pack starting C0 FB, 2 for "BIGF", 0 otherwise (and for NULL).
int archivekind(const void *base, size_t len);

// Offset of the directory's end, 0 for no pack.
uint32_t archivedirsize(const void *base, size_t len);

// Finds the entry named name or, with a NULL name, the entry at index.
// Returns the entry's name and writes the member's offset and size (0 and 0
// when absent); either out-pointer may be NULL.
const char *archivefind(const void *base, size_t len, const char *name, int index, uint32_t *offset, uint32_t *size);

// base + offset of the named member, or 0 (also when the member would run
// past the pack's end). The size goes to *size when size is not NULL.
const uint8_t *archivememberat(const void *base, size_t len, const char *name, uint32_t *size = nullptr);
const uint8_t *archiveindexdata(const void *base, size_t len, const char *name, uint32_t *size = nullptr);
// The named member's offset, or 0.
uint32_t archiveindexoffset(const void *base, size_t len, const char *name);
// base + offset of the member at index (0 = first), or 0.
const uint8_t *archivemember(const void *base, size_t len, int index, uint32_t *size = nullptr);

inline uint8_t *archivememberat(void *base, size_t len, const char *name, uint32_t *size = nullptr) {
    return const_cast<uint8_t *>(archivememberat(static_cast<const void *>(base), len, name, size));
}
inline uint8_t *archiveindexdata(void *base, size_t len, const char *name, uint32_t *size = nullptr) {
    return const_cast<uint8_t *>(archiveindexdata(static_cast<const void *>(base), len, name, size));
}
inline uint8_t *archivemember(void *base, size_t len, int index, uint32_t *size = nullptr) {
    return const_cast<uint8_t *>(archivemember(static_cast<const void *>(base), len, index, size));
}

// The header in front of packed data.
struct PackedHeader {
    uint8_t method;  // the method is this byte with bit 0 cleared
    uint8_t tag;  // 0xFB or 0x32
    uint8_t size[3];  // unpacked size, big-endian
};
static_assert(sizeof(PackedHeader) == 5);

constexpr uint8_t PACK_LZ = 0x10;
constexpr uint8_t PACK_HUFF = 0x30;
constexpr uint8_t PACK_HUFFSUM = 0x32;  // one running-sum pass after decoding
constexpr uint8_t PACK_HUFFSUM2 = 0x34;  // two running-sum passes
constexpr uint8_t PACK_PAIRS = 0x46;
constexpr uint8_t PACK_RLE = 0x4A;

// The unpacked size when the header names a known method, else 0.
uint32_t packedsize(const void *data, size_t len);

// Checks the header and runs the method's decoder into dst, writing at most
// dstlen bytes. Returns the bytes unpacked; 0, with nothing written, for an
// unknown header, and 0 for malformed data.
uint32_t unpack(const void *src, size_t srclen, void *dst, size_t dstlen);
