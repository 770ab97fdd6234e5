// The collection file of a track.
#include "col.h"

#include <algorithm>
#include <cstring>

#include "bworld_internal.h"

namespace {

// Opens a collection file, tests the tag and version in its header and reads the data block behind
// it; separately, checks such a block in memory before its offsets are followed. The reading path
// keeps the header's counts in Col_gState, so Col_ReadData and the count getters depend on a
// successful Col_OpenColFile with no Col_CloseColFile since. The checking path takes its bytes as
// arguments and leaves that state alone: Col_CheckFile tests the header, then hands the block to
// Col_CheckData, which stops at the first failure and reports it through TrackCheck.
constexpr char kColTag[4] = {'C', 'O', 'L', 'L'};

// The one collection file open at a time, with its header's counts.
struct ColState {
    WinFileHandle open;
    int32_t entryCount;
    // Includes the 16 header bytes, so the buffer given to Col_ReadData needs 16 bytes less than
    // this.
    int32_t dataSize;  // the header's size field
};
ColState Col_gState;

}  // namespace

// A file still open is closed first, which also drops its counts. The state is written only after
// the read, tag and version tests have passed; each of those failures closes the new handle and
// returns 0.
WinFileHandle Col_OpenColFile(const char *name) {
    if (Col_gState.open) {
        debugprintf("Col_OpenColFile: ERROR: collection file still open\n");
        Col_CloseColFile(Col_gState.open);
    }
    WinFileHandle file = 0;
    if (!openwinfile(name, WINFILE_MODE_OPEN, 0, &file))
        return 0;
    uint8_t header[kColHeaderSize];
    const int32_t got = readwinfile(file, header, kColHeaderSize);
    if (got < kColHeaderSize) {
        debugprintf("Col_OpenColFile: ERROR: rc:%d\n", got);
        closewinfile(file);
        return 0;
    }
    if (std::memcmp(header, kColTag, 4) != 0) {
        debugprintf("Col_OpenColFile: ERROR: #2");
        closewinfile(file);
        return 0;
    }
    if (loadles32(header + 4) != kColVersion) {
        debugprintf("Col_OpenColFile: ERROR: #3");
        closewinfile(file);
        return 0;
    }
    // The header holds the size at +8 and the entry count at +12, the reverse of the order of the
    // fields here.
    Col_gState = ColState{file, loadles32(header + 12), loadles32(header + 8)};
    return file;
}

int32_t Col_EntryCount() { return Col_gState.entryCount; }
int32_t Col_DataSize() { return Col_gState.dataSize; }

// The length comes from Col_gState, not from the handle, so the handle must be the one
// Col_OpenColFile returned last. The seek makes repeated reads possible. A size field below 16
// returns 0 without reading; a size of 1016 reads 1000 bytes.
int32_t Col_ReadData(WinFileHandle handle, void *buffer) {
    const int32_t wanted = Col_gState.dataSize - kColHeaderSize;
    seekwinfile(handle, kColHeaderSize);
    return wanted >= 0 && readwinfile(handle, buffer, wanted) == wanted ? 1 : 0;
}

// Offsets count from the start of the data block, not of the file. Neither i nor the offset is
// tested here.
const uint8_t *Col_Entry(const uint8_t *data, int32_t i) { return data + loadles32(data + 4 * i); }

// Closing some other handle leaves the recorded file and its counts in place.
void Col_CloseColFile(WinFileHandle handle) {
    closewinfile(handle);
    if (handle == Col_gState.open)
        Col_gState = ColState{};
}

namespace {

uint16_t entryType(const uint8_t *entry) { return loadle16(entry + 4); }

bool checkTextures(const ImageSpan &data, const uint8_t *entry, int32_t i, TrackCheck &check) {
    const int32_t count = Rec_Count(entry);
    if (count > kArtTableSize)
        return check.fail("entry %d holds %d texture records of at most %d", i, count, kArtTableSize);
    if (!data.fits(entry + 8 - data.base, int64_t{kTextureRecordSize} * count))
        return check.fail("the texture records of entry %d lie outside the file", i);
    for (int32_t t = 0; t < count; ++t) {
        const uint8_t *record = entry + 8 + kTextureRecordSize * t;
        // A zero in byte 7 counts as one frame. First record 100 with 4 frames covers 100..103, so
        // at least 104 art records must exist.
        const int32_t frames = record[7] ? record[7] : 1;
        if (loadle16(record) + frames > kArtRecords)
            return check.fail("texture record %d names art records %d..%d of %d", t, loadle16(record),
                              loadle16(record) + frames - 1, kArtRecords);
    }
    return true;
}

bool checkSlices(const ImageSpan &data, const uint8_t *entry, int32_t i, TrackCheck &check) {
    const int32_t count = Rec_Count(entry);
    if (!data.fits(entry + 8 - data.base, int64_t{kSliceSize} * count))
        return check.fail("the slices of entry %d lie outside the file", i);
    for (int32_t s = 0; s < count; ++s) {
        const int32_t chunk = loadle16(entry + 8 + kSliceSize * s + 22);
        if (chunk >= kMaxChunks)
            return check.fail("slice %d names chunk %d of at most %d", s, chunk, kMaxChunks);
    }
    return true;
}

}  // namespace

bool Col_CheckData(const uint8_t *data, int64_t dataSize, int32_t entryCount, TrackCheck &check) {
    const ImageSpan span{data, dataSize};
    // The negative count is rejected before the multiplication, which runs in 64 bits so that a
    // huge count cannot wrap into a small table size.
    if (entryCount < 0 || !span.fits(0, 4 * int64_t{entryCount}))
        return check.fail("the offset table of %d entries lies outside the file", entryCount);
    // Of several entries of one type the last is the one used.
    int32_t winner[16];
    std::fill(winner, winner + 16, -1);
    for (int32_t i = 0; i < entryCount; ++i) {
        // Eight bytes cover the type at +4 and the element count at +6, so both can be read from
        // each entry once this loop has passed.
        if (!span.fits(loadles32(data + 4 * i), 8))
            return check.fail("entry %d lies outside the file", i);
        const uint16_t type = entryType(Col_Entry(data, i));
        // Types from 16 up are skipped, which also keeps the index inside winner.
        if (type < 16)
            winner[type] = i;
    }
    // Null when the block has no entry of the type; a missing type is not a failure.
    const auto entry = [&](uint16_t type) { return winner[type] < 0 ? nullptr : Col_Entry(data, winner[type]); };
    // Every texture entry fills the art tables, not only the last.
    for (int32_t i = 0; i < entryCount; ++i)
        if (entryType(Col_Entry(data, i)) == kColTextures && !checkTextures(span, Col_Entry(data, i), i, check))
            return false;
    if (entry(kColSlices) && !checkSlices(span, entry(kColSlices), winner[kColSlices], check))
        return false;
    // Definitions are checked before the instances because their count becomes the instances'
    // limit; without definitions that limit is 0.
    const uint8_t *definitions = entry(kColDefinitions);
    if (definitions && !Rec_CheckDefinitions(span, definitions, "collection entry", winner[kColDefinitions], check))
        return false;
    // Whole-track instances belong to no chunk, so they have no knockable objects.
    if (entry(kColInstances) &&
        !Rec_CheckInstances(span, entry(kColInstances), definitions ? Rec_Count(definitions) : 0, 0, "collection entry",
                            winner[kColInstances], check))
        return false;
    return true;
}

bool Col_CheckFile(const uint8_t *file, int64_t size, TrackCheck &check) {
    // The size test comes first so that the tag and version are read only from a complete header.
    if (size < kColHeaderSize || std::memcmp(file, kColTag, 4) != 0 || loadles32(file + 4) != kColVersion)
        return check.fail("not a \"COLL\" file of version %d", kColVersion);
    // The declared size may be smaller than the file. With 1000 declared of 1200 the block is 984
    // bytes, and an entry placed in the trailing 200 bytes fails.
    const int64_t declared = loadles32(file + 8);
    if (declared < kColHeaderSize || declared > size)
        return check.fail("its header gives %lld bytes of %lld", static_cast<long long>(declared),
                          static_cast<long long>(size));
    return Col_CheckData(file + kColHeaderSize, declared - kColHeaderSize, loadles32(file + 12), check);
}
