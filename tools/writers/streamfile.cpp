/*
 * Turns 16-bit samples into sections of coded blocks, and flattens sections into tagged chunks for
 * the chunk stream writer. codeStreamSection takes its block length from streamBlockFrames, as the
 * rate in the header does, so header and blocks stay in step. streamSectionChunks fixes the chunk
 * order, and sectionbytes repeats that layout as arithmetic to find offsets without building the
 * bytes; a change to one needs the same change in the other.
 */
#include "tools/writers/streamfile.h"

#include <algorithm>
#include <iterator>

#include "tools/writers/adpcmencoder.h"
#include "tools/writers/chunkstream.h"
#include "tools/writers/parallel.h"
#include "tools/writers/soundbank.h"

namespace writers {

namespace {

constexpr int32_t kAdpcmFrames = 28;
constexpr int32_t kFrameCodecFrames = 432;

std::vector<uint8_t> le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

std::vector<uint8_t> pcmbytes(const int16_t *samples, size_t count) {
    return pcm16(std::vector<int16_t>(samples, samples + count));
}

}  // namespace

std::vector<StreamChunk> streamSectionChunks(const StreamSection &s) {
    std::vector<StreamChunk> chunks;
    chunks.push_back({"SCHl", s.header});
    chunks.push_back({"SCCl", le32(static_cast<uint32_t>(s.blocks.size()))});
    for (const StreamBlock &b : s.blocks) {
        std::vector<uint8_t> data = le32(static_cast<uint32_t>(b.frames));
        data.insert(data.end(), b.data.begin(), b.data.end());
        chunks.push_back({"SCDl", std::move(data)});
    }
    if (s.loop)
        chunks.push_back({"SCLl", le32(static_cast<uint32_t>(s.loopOffset))});
    else
        chunks.push_back({"SCEl", {}});
    return chunks;
}

namespace {

std::vector<StreamChunk> filechunks(const std::vector<StreamSection> &sections) {
    std::vector<StreamChunk> chunks;
    for (const StreamSection &s : sections) {
        std::vector<StreamChunk> more = streamSectionChunks(s);
        chunks.insert(chunks.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    return chunks;
}

// Counts 8 bytes per chunk before its payload: 12 for "SCCl" or "SCLl" with their one word, 8 for
// the empty "SCEl", 12 plus the data for "SCDl". A mono PCM block of 1470 frames comes to 12 +
// 2940 = 2952.
size_t sectionbytes(const StreamSection &s) {
    size_t n = 8 + s.header.size() + 12 + (s.loop ? 12 : 8);
    for (const StreamBlock &b : s.blocks)
        n += 12 + b.data.size();
    return n;
}

}  // namespace

int32_t streamBlockFrames(const StreamFormat &format) {
    const int32_t unit = format.codec == 7 ? kAdpcmFrames : format.codec == 8 ? kFrameCodecFrames : 1;
    // 1470 frames become 52 * 28 = 1456 for codec 7 and 3 * 432 = 1296 for codec 8. The floor of
    // one unit keeps the result above zero, since callers divide by it.
    return std::max(unit, format.blockFrames / unit * unit);
}

int32_t streamBlockRate(const StreamFormat &format) {
    // Rounds to the nearest whole rate and keeps it within a byte: 22050 at 1470 frames gives
    // (22050 + 735) / 1470 = 15.
    return std::clamp((format.rate + streamBlockFrames(format) / 2) / streamBlockFrames(format), 1, 255);
}

std::vector<uint8_t> streamHeader(const StreamFormat &format) {
    PtPatch patch;
    PtRegion r;
    r.tags = {{0, 2, 1}, {27, streamBlockRate(format), 1}};
    if (format.send)
        r.tags.push_back({19, format.send, 1});
    r.header = {{0x81, 16, 1}, {0x82, format.channels, 1}, {0x83, format.codec, 1}, {0x84, format.rate, 4}};
    r.streamed = true;
    patch.regions.push_back(r);
    return ptPatchBytes(patch);
}

StreamSection codeStreamSection(const StreamFormat &format, const int16_t *samples, size_t frames) {
    StreamSection s;
    s.header = streamHeader(format);
    const size_t per = static_cast<size_t>(streamBlockFrames(format));
    const size_t channels = format.channels == 2 ? 2 : 1;
    std::vector<uint8_t> coded;
    // Codec 7 is coded in one pass over the whole section; the workers below only cut slices from
    // it.
    if (format.codec == 7)
        coded = adpcmEncode(samples, frames, static_cast<int>(channels), true);
    // Each channel takes 15 bytes per 28 frames, so a mono block of 1456 frames is 52 * 15 = 780
    // bytes.
    const size_t codedPerBlock = per / kAdpcmFrames * 15 * channels;
    // Rounds up: 3000 frames at 1470 make three blocks, the last of 60, and no frames make none.
    // Sizing the vector first lets each worker fill its own element.
    s.blocks.resize((frames + per - 1) / per);
    // Frame-codec blocks are streams of their own: they code side by side.
    parallelFor(s.blocks.size(), [&](size_t k) {
        const size_t at = k * per, n = std::min(per, frames - at);
        StreamBlock &b = s.blocks[k];
        b.frames = static_cast<int32_t>(n);
        if (format.codec == 7) {
            const size_t from = k * codedPerBlock;
            const size_t to = std::min(coded.size(), from + codedPerBlock);
            b.data.assign(coded.begin() + static_cast<std::ptrdiff_t>(from),
                          coded.begin() + static_cast<std::ptrdiff_t>(to));
        } else if (format.codec == 8) {
            b.data = frameEncode(samples + at, n, format.frameOptions);
        } else {
            b.data = pcmbytes(samples + at * channels, n * channels);
        }
    });
    return s;
}

// The sizes depend on the loop flag but not on loopOffset, so a caller can set the flag, ask for
// the offsets and then fill in loopOffset.
std::vector<int32_t> streamSectionOffsets(const std::vector<StreamSection> &sections) {
    std::vector<int32_t> offsets;
    size_t at = 0;
    for (const StreamSection &s : sections) {
        offsets.push_back(static_cast<int32_t>(at));
        at += sectionbytes(s);
    }
    return offsets;
}

std::vector<uint8_t> streamFileBytes(const std::vector<StreamSection> &sections, std::vector<int32_t> *sectionOffsets) {
    if (sectionOffsets)
        *sectionOffsets = streamSectionOffsets(sections);
    return chunkStreamBytes(filechunks(sections));
}

bool writeStreamFile(const std::string &path, const std::vector<StreamSection> &sections) {
    return writeChunkStream(path, filechunks(sections));
}

}  // namespace writers
