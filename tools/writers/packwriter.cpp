/*
 * Builds two kinds of pack in memory and appends a checksum trailer to data files. Both pack
 * writers have layout reserve a blank header, lay out the directory and place the members, then
 * stamp their own header over the reserved bytes. Pack integers are big-endian; the trailer's CRC
 * is stored low byte first.
 */
#include "tools/writers/packwriter.h"

#include "core/core.h"

#include <stdexcept>

namespace writers {

namespace {

void putbe(std::vector<uint8_t> &out, uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// Overwrites bytes that must already exist; unlike putbe it never grows the vector.
void setbe(std::vector<uint8_t> &out, size_t at, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out[at + i] = uint8_t(value >> (8 * (bytes - 1 - i)));
}

// Members follow the directory in order; `fieldsize` is the width of an
// entry's offset and size. Returns the pack with the entries filled in and
// the directory's end in *dirend.
std::vector<uint8_t> layout(const std::vector<PackMember> &members, size_t headersize, int fieldsize, size_t *dirend) {
    std::vector<uint8_t> out(headersize, 0);
    std::vector<size_t> fields;
    for (const auto &m : members) {
        fields.push_back(out.size());
        // Zeros hold the place of offset and size, as no offset is known until every name is in
        // the directory.
        putbe(out, 0, 2 * fieldsize);
        out.insert(out.end(), m.name.begin(), m.name.end());
        out.push_back(0);
    }
    *dirend = out.size();
    // Three-byte fields give 16777216, the first value that no longer fits.
    const uint64_t limit = uint64_t(1) << (8 * fieldsize);
    for (size_t i = 0; i < members.size(); ++i) {
        const auto &data = members[i].data;
        if (out.size() >= limit || data.size() >= limit)
            throw std::length_error("pack member does not fit");
        // One member "a" in a BIGF pack: 16 header bytes and a 10-byte entry put its data at
        // offset 26.
        setbe(out, fields[i], out.size(), fieldsize);
        setbe(out, fields[i] + fieldsize, data.size(), fieldsize);
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

}  // namespace

std::vector<uint8_t> writeBigf(const std::vector<PackMember> &members) {
    size_t dirend = 0;
    std::vector<uint8_t> out = layout(members, 16, 4, &dirend);
    // layout bounds each offset and size but not the end of the last member, so the total needs
    // its own check.
    if (out.size() >> 32)
        throw std::length_error("pack does not fit");
    out[0] = 'B';
    out[1] = 'I';
    out[2] = 'G';
    out[3] = 'F';
    setbe(out, 4, out.size(), 4);
    setbe(out, 8, members.size(), 4);
    setbe(out, 12, dirend, 4);
    return out;
}

std::vector<uint8_t> writeC0fb(const std::vector<PackMember> &members) {
    size_t dirend = 0;
    std::vector<uint8_t> out = layout(members, 6, 3, &dirend);
    // dirend is at least 6, so the subtraction cannot wrap; an empty pack stores 2.
    if (dirend - 4 > 0xFFFF || members.size() > 0xFFFF)
        throw std::length_error("pack directory does not fit");
    out[0] = 0xC0;
    out[1] = 0xFB;
    setbe(out, 2, dirend - 4, 2);
    setbe(out, 4, members.size(), 2);
    return out;
}

void appendCrcf(std::vector<uint8_t> &data) {
    // Computed before the insert, so the trailer is not part of its own checksum.
    const uint16_t crc = crc16(data.data(), data.size());
    data.insert(data.end(), {'C', 'R', 'C', 'F', 0, 0, 0, 0, uint8_t(crc), uint8_t(crc >> 8), 0, 0});
}

}  // namespace writers
