// CRC-16 and the "CRCF" trailer at the end of data files.
//
// The CRC is the reflected CRC-16 with polynomial 0xA001, initial value
// 0xFBC7 and no final exclusive-or. The trailer is the last 12 bytes of a
// data file: "CRCF", four bytes not read, and the CRC of every byte before
// the trailer as a 32-bit little-endian value.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint16_t CRC16_INITIAL = 0xFBC7;
constexpr size_t CRCF_SIZE = 12;

uint16_t crc16(const void *data, size_t n);
// Goes on from a CRC already taken over earlier bytes.
uint16_t crc16more(uint16_t crc, const void *data, size_t n);

struct MemBlock;

// 1 when the block's requested size is at least 12 and the four bytes 12
// before its end are "CRCF".
int hascrcf(const MemBlock *header);
// 1 when the block has no trailer, or its stored CRC equals the CRC of
// everything before the trailer; 0 also for no block.
int crcvalid(const MemBlock *header);
// The loaders' load-check hook: a block with a valid trailer comes back
// shortened by the trailer, a block with a damaged one is freed (the load
// fails with 0), any other block comes back as it is.
MemBlock *crchook(MemBlock *header, const char *name, uint32_t flags);
// Makes crchook the whole-file loaders' load-check hook.
void installcrchook();
