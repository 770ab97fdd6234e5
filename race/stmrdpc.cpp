// The track stream: the mapped local copy of a ".trk" file and its tables.
#include "stmrdpc.h"

#include <cstring>

#include "bworld_internal.h"

namespace {

// Opens a track stream, copies its tables into allocated arrays and answers lookups from chunk
// number to block to chunk record. Stream_Open maps a file and Stream_OpenImage takes memory; both
// go through attach, which tests the header and table sizes, builds the StreamFile and makes it
// the current stream in Stream_gOpen. Blocks and chunk records are not copied but read in place,
// so the image must stay valid until Stream_Close. Stream_Check works separately on a raw image
// and follows every offset before anything relies on it.
constexpr int32_t kStreamBlockSize = 2048;
// A block is this header, then one 4-byte offset per chunk, then the data those offsets lead to.
constexpr int32_t kBlockHeaderSize = 12;
constexpr char kStreamTag[4] = {'T', 'R', 'A', 'C'};

// The stream last opened and not yet closed.
StreamFile *Stream_gOpen = nullptr;

int32_t headerField(const uint8_t *image, int32_t at) { return loadles32(image + at); }

// Bytes of the three tables behind the header, -1 when the counts are
// impossible.
int64_t tableBytes(int64_t blocks, int64_t chunks) {
    if (blocks < 0 || chunks < 0 || chunks > kMaxChunks)
        return -1;
    // Per block a 4-byte offset, per chunk a 12-byte centre and a 2-byte block number: 10 blocks
    // and 100 chunks take 40 + 1200 + 200 = 1440. The 64-bit parameters keep large counts from
    // overflowing.
    return 4 * blocks + 12 * chunks + 2 * chunks;
}

// Reads the tables out of the image at a running position.
StreamFile *attach(WinFileHandle file, const uint8_t *image, int32_t size) {
    if (!Stream_IsTrac(image, size))
        return nullptr;
    const int32_t blocks = headerField(image, 24), chunks = headerField(image, 28);
    const int64_t tables = tableBytes(blocks, chunks);
    // Stream_IsTrac has ensured size is at least the header size, so the difference is not
    // negative. Passing this test also keeps the 32-bit allocation sizes below in range.
    if (tables < 0 || tables > size - kStreamHeaderSize)
        return nullptr;
    auto *stream = static_cast<StreamFile *>(BWorld_Alloc("stream", sizeof(StreamFile)));
    *stream = StreamFile{file,    image,   size,   headerField(image, 8), headerField(image, 12), blocks, chunks,
                         nullptr, nullptr, nullptr};
    // Each array gets one spare element, so a count of zero still asks for a nonzero size.
    stream->chunkF = static_cast<int32_t *>(BWorld_Alloc("StmChunkF", 4 * blocks + 4));
    stream->centres = static_cast<Vec3 *>(BWorld_Alloc("StmCenter", 12 * chunks + 12));
    stream->metaI = static_cast<int16_t *>(BWorld_Alloc("StmMetaI", 2 * chunks + 2));
    // The loops share this position, so their order is the file layout. With 10 blocks and 100
    // chunks the centres start at 32 + 40 = 72 and the block numbers at 1272.
    const uint8_t *at = image + kStreamHeaderSize;
    for (int32_t k = 0; k < blocks; ++k, at += 4)
        stream->chunkF[k] = loadles32(at);
    for (int32_t i = 0; i < chunks; ++i, at += 12)
        stream->centres[i] = Vec3{loadles32(at), loadles32(at + 4), loadles32(at + 8)};
    for (int32_t i = 0; i < chunks; ++i, at += 2)
        stream->metaI[i] = loadles16(at);
    // Only the newest stream is remembered; an earlier one still open has to be closed through its
    // own pointer.
    Stream_gOpen = stream;
    return stream;
}

}  // namespace

StreamFile *Stream_Open(const char *name) {
    WinFileHandle file = 0;
    int32_t size = 0;
    if (!openwinfile(name, WINFILE_MODE_TRACKSTREAM, kStreamBlockSize, &file))
        FATALERROR("ERROR - Could not allocate track memory.");
    const auto *image = static_cast<const uint8_t *>(mapptrwinfile(file));
    getinfowinfile(file, nullptr, nullptr, &size, nullptr);
    if (!image) {
        closewinfile(file);
        FATALERROR("ERROR - Could not allocate track memory.");
        return nullptr;
    }
    StreamFile *stream = attach(file, image, size);
    // No stream took over the handle, so it is closed here. Unlike a failed mapping, unsuitable
    // contents are not fatal.
    if (!stream)
        closewinfile(file);
    return stream;
}

StreamFile *Stream_OpenImage(const uint8_t *image, int32_t size) { return attach(0, image, size); }

void Stream_Close(StreamFile *stream) {
    if (!stream)
        return;
    // A stream over an image in memory has file 0, and that memory remains the caller's.
    if (stream->file)
        closewinfile(stream->file);
    BWorld_Free(stream->chunkF);
    BWorld_Free(stream->centres);
    BWorld_Free(stream->metaI);
    // Closing an older stream must not clear the record of a newer one.
    if (Stream_gOpen == stream)
        Stream_gOpen = nullptr;
    BWorld_Free(stream);
}

// Relies on Stream_Close accepting null when nothing is open.
void Stream_CloseIfOpen() { Stream_Close(Stream_gOpen); }
StreamFile *Stream_Current() { return Stream_gOpen; }
int32_t Stream_Enabled() { return 1; }

bool Stream_IsTrac(const uint8_t *image, int64_t size) {
    // The size test comes first so that the tag and version are read only from an image long
    // enough to hold them.
    return size >= kStreamHeaderSize && std::memcmp(image, kStreamTag, 4) == 0 && loadles32(image + 4) == kStreamVersion;
}

// The offset counts from the start of the image. block must be within 0 to blockCount - 1.
const uint8_t *Stream_ChunkBlock(const StreamFile *stream, int32_t block) {
    return stream->base + stream->chunkF[block];
}
// This and Stream_ChunkCentre need a current stream and a chunk number within its chunk count.
int32_t Stream_ChunkBlockIndex(int32_t chunk) { return Stream_gOpen->metaI[chunk]; }
const Vec3 *Stream_ChunkCentre(int32_t chunk) { return &Stream_gOpen->centres[chunk]; }
void Stream_GetChunkCentre(const StreamFile *stream, int32_t chunk, Vec3 *out) { *out = stream->centres[chunk]; }
int32_t Stream_BlockCount(const StreamFile *stream) { return stream->blockCount; }
int32_t Stream_ChunkCount(const StreamFile *stream) { return stream->chunkCount; }
int32_t Stream_HeaderField8(const StreamFile *stream) { return stream->header8; }
int32_t Stream_HeaderField12(const StreamFile *stream) { return stream->header12; }

namespace {

// A chunk's place in its block is not its number, so the records are searched for the stored
// number.
const uint8_t *blockRecord(const uint8_t *block, int32_t chunk) {
    for (int32_t i = 0; i < Block_ChunkCount(block); ++i)
        if (Chunk_Number(Block_Chunk(block, i)) == chunk)
            return Block_Chunk(block, i);
    return nullptr;
}

}  // namespace

const uint8_t *Stream_FindChunkRecord(const StreamFile *stream, int32_t c) {
    if (!stream || c < 0 || c >= stream->chunkCount)
        return nullptr;
    // If chunk 57 has metaI 3, block 3 is searched for the record numbered 57.
    return blockRecord(Stream_ChunkBlock(stream, stream->metaI[c]), c);
}

bool Stream_Check(const uint8_t *image, int64_t size, int32_t sliceCount, TrackCheck &check) {
    const ImageSpan span{image, size};
    if (!Stream_IsTrac(image, size))
        return check.fail("not a \"TRAC\" stream of version %d", kStreamVersion);
    const int32_t blocks = headerField(image, 24), chunks = headerField(image, 28);
    const int64_t tables = tableBytes(blocks, chunks);
    if (tables < 0)
        return check.fail("%d blocks and %d chunks (at most %d chunks)", blocks, chunks, kMaxChunks);
    // Must precede the table reads below, which have no bounds test of their own.
    if (!span.fits(kStreamHeaderSize, tables))
        return check.fail("the block and chunk tables lie outside the file");
    const uint8_t *offsets = image + kStreamHeaderSize;
    const uint8_t *meta = offsets + 4 * blocks + 12 * chunks;
    const ChunkLimits limits{chunks, sliceCount};
    for (int32_t k = 0; k < blocks; ++k) {
        const int64_t at = loadles32(offsets + 4 * k);
        // The header is tested before the chunk count is read from the block. A block at 2048 with
        // 5 chunks needs 12 + 20 bytes, up to offset 2080.
        if (!span.fits(at, kBlockHeaderSize) ||
            !span.fits(at + kBlockHeaderSize, 4 * int64_t{Block_ChunkCount(image + at)}))
            return check.fail("block %d lies outside the file", k);
        for (int32_t i = 0; i < Block_ChunkCount(image + at); ++i)
            if (!Chunk_Check(image, size, at + loadles32(image + at + kBlockHeaderSize + 4 * i), limits, check))
                return false;
    }
    // Tests the opposite direction, from chunk to block, so that Stream_FindChunkRecord finds a
    // record for every chunk. It has to follow the block loop, because blockRecord reads the
    // blocks without bounds tests.
    for (int32_t i = 0; i < chunks; ++i) {
        const int32_t block = loadles16(meta + 2 * i);
        if (block < 0 || block >= blocks)
            return check.fail("chunk %d lies in block %d of %d", i, block, blocks);
        if (!blockRecord(image + loadles32(offsets + 4 * block), i))
            return check.fail("block %d does not hold its chunk %d", block, i);
    }
    return true;
}
