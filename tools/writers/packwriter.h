// Writers of the game's containers: packs of both directory kinds and the
// "CRCF" trailer of data files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace writers {

struct PackMember {
    std::string name;
    std::vector<uint8_t> data;
};

// A "BIGF" pack: the magic, the pack's total size and member count, the
// directory's end, then entries of 4-byte offset, 4-byte size and name.
std::vector<uint8_t> writeBigf(const std::vector<PackMember> &members);

// A C0 FB pack: the magic, the directory's length less 4, the member count,
// then entries of 3-byte offset, 3-byte size and name. Throws
// std::length_error when the directory or a member does not fit.
std::vector<uint8_t> writeC0fb(const std::vector<PackMember> &members);

// Appends "CRCF", four zero bytes and the CRC of everything before.
void appendCrcf(std::vector<uint8_t> &data);

}  // namespace writers
