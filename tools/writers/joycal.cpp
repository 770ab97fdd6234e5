// Writer of "JOYCAL.CFG".
#include "joycal.h"

#include <fstream>

namespace writers {

namespace {

// Appends value low byte first. The unsigned copy keeps the shifts defined for negative input: -2
// comes out as FE FF FF FF.
void putWord(std::vector<uint8_t> &out, int32_t value) {
    auto v = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

}  // namespace

std::vector<uint8_t> joyCalImage(const std::vector<JoyCalRecord> &entries) {
    std::vector<uint8_t> out;
    putWord(out, static_cast<int32_t>(entries.size()));
    // The braced list fixes the field order in the file, whatever order the struct declares. Each
    // record takes 20 bytes, so two records make an image of 4 + 40 = 44.
    for (const JoyCalRecord &e : entries)
        for (int32_t word : {e.device, e.axis, e.minimum, e.centre, e.maximum})
            putWord(out, word);
    return out;
}

bool writeJoyCal(const std::string &path, const std::vector<JoyCalRecord> &entries) {
    std::vector<uint8_t> image = joyCalImage(entries);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char *>(image.data()), static_cast<std::streamsize>(image.size()));
    return static_cast<bool>(file);
}

}  // namespace writers
