// Writer of stream files: sections of a header chunk ("SCHl", a "PT" patch
// naming the sound's format, its play mode streamed and its data blocks per
// second), a count chunk ("SCCl"), the data chunks ("SCDl": the frame count
// and the coded samples) and a loop ("SCLl", back to a byte offset of the
// file) or end ("SCEl") chunk. The sections are coded with our own coders:
// 16-bit PCM, codec 7 or the frame codec.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/writers/chunkstream.h"
#include "tools/writers/frameencoder.h"

namespace writers {

struct StreamFormat {
    uint8_t codec = 0;  // 0 PCM, 7, or 8 (the frame codec, mono)
    uint8_t channels = 1;
    int32_t rate = 22050;
    int32_t blockFrames = 1470;  // frames per data chunk (rounded to the codec's block)
    uint8_t send = 0;  // the region's reverb send (part of the format summary)
    FrameEncodeOptions frameOptions;
};

struct StreamBlock {
    int32_t frames;
    std::vector<uint8_t> data;
};

struct StreamSection {
    std::vector<uint8_t> header;  // the "SCHl" payload
    std::vector<StreamBlock> blocks;
    bool loop = false;  // ends with "SCLl" back to loopOffset, else "SCEl"
    int32_t loopOffset = 0;
};

// Data blocks per second of a format, as its header tells the player.
int32_t streamBlockRate(const StreamFormat &format);
// Frames per data chunk after rounding to the codec's block.
int32_t streamBlockFrames(const StreamFormat &format);
// The "PT" header of a streamed sound of the format.
std::vector<uint8_t> streamHeader(const StreamFormat &format);
// Codes interleaved 16-bit frames as one section: each codec-7 section starts
// without prediction (it may follow any other) and each frame-codec block is
// a stream of its own, as the player decodes it.
StreamSection codeStreamSection(const StreamFormat &format, const int16_t *samples, size_t frames);

// A section's chunks in file order: header, count, data, then loop or end.
std::vector<StreamChunk> streamSectionChunks(const StreamSection &section);

// The file's bytes; sectionOffsets (when given) gets each section's byte
// offset.
std::vector<uint8_t> streamFileBytes(const std::vector<StreamSection> &sections,
                                     std::vector<int32_t> *sectionOffsets = nullptr);
// Offsets the sections will have, for a loop that points at one of them.
std::vector<int32_t> streamSectionOffsets(const std::vector<StreamSection> &sections);
bool writeStreamFile(const std::string &path, const std::vector<StreamSection> &sections);

}  // namespace writers
