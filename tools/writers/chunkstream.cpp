/*
 * Lays chunks back to back in memory as tag, size and data, and writes that image to a file in one
 * go; an empty list gives an empty file.
 */
#include "chunkstream.h"

#include <fstream>

namespace writers {

std::vector<uint8_t> chunkStreamBytes(const std::vector<StreamChunk> &chunks) {
    std::vector<uint8_t> bytes;
    for (const StreamChunk &chunk : chunks) {
        // A tag shorter than four characters is filled up with spaces and a longer one is cut.
        for (size_t i = 0; i < 4; ++i)
            bytes.push_back(i < chunk.tag.size() ? static_cast<uint8_t>(chunk.tag[i]) : ' ');
        // Five data bytes give 13, stored as 0D 00 00 00.
        uint32_t size = static_cast<uint32_t>(chunk.data.size() + 8);
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(size >> shift));
        bytes.insert(bytes.end(), chunk.data.begin(), chunk.data.end());
    }
    return bytes;
}

bool writeChunkStream(const std::string &path, const std::vector<StreamChunk> &chunks) {
    std::vector<uint8_t> bytes = chunkStreamBytes(chunks);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace writers
