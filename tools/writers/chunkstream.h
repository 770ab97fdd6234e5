// Writer of streamed files: chunks of an 8-byte header {4-byte tag, int32
// size including the header, little-endian} and their data, one after
// another.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace writers {

struct StreamChunk {
    std::string tag;  // four characters
    std::vector<uint8_t> data;
};

std::vector<uint8_t> chunkStreamBytes(const std::vector<StreamChunk> &chunks);
bool writeChunkStream(const std::string &path, const std::vector<StreamChunk> &chunks);

}  // namespace writers
