// Decoders of the four packing methods behind the packed-data header
// (see archive.h): LZ (0x10), canonical Huffman with optional running-sum
// passes (0x30, 0x32, 0x34), byte-pair substitution (0x46) and run-length
// codes (0x4A).
//
// Each decoder takes the packed data from its first byte, the header
// included, reads at most srclen bytes of it and writes at most dstlen bytes.
// Output stops at the smaller of the header's unpacked size and dstlen; the
// result is the number of bytes written. Nothing is written past that limit,
// but a stream that fails or ends short of it may leave changed bytes after
// the ones it counts (the Huffman decoder stores four bytes at a time).
// Malformed data gives 0: input that
// ends before the stream does, a back-reference before the start of the
// output, a code table that does not describe a full code.
#pragma once

#include <cstddef>
#include <cstdint>

// Header fields as a decoder reads them. With bit 0 of the first byte set,
// methods other than 0x4A (and 0x46 only with 0xFB as second byte) skip a
// three-byte field and take the size from bytes 5 to 7.
struct PackedStream {
    uint8_t method;  // first byte with bit 0 cleared
    uint8_t second;  // 0xFB or 0x32 in packed data
    uint32_t size;  // unpacked size
    const uint8_t *body;  // the packed stream after the header
    const uint8_t *end;  // the input's end
};

// Reads the common header; false when the input is too short for it.
bool readpackedstream(const void *src, size_t srclen, PackedStream &stream);

// With decode 0 these two return the header's unpacked size without writing.
uint32_t unpacklz(const void *src, size_t srclen, void *dst, size_t dstlen, int decode = 1);
uint32_t unpackhuff(const void *src, size_t srclen, void *dst, size_t dstlen, int decode = 1);
uint32_t unpackpairs(const void *src, size_t srclen, void *dst, size_t dstlen);
uint32_t unpackrle(const void *src, size_t srclen, void *dst, size_t dstlen);
