// Track world: the track files, the order a race loads them in, and the
// unload and restart steps.
#include "bworld.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bworld_internal.h"
#include "canim.h"
#include "display/display.h"
#include "frontend/frontend.h"
#include "gamesetup.h"

// The order of this list must match the field order of BWorldDisplay, since the entries are
// matched by position. The load steps test a service for null before calling it, so a table with
// empty entries still lets a track load without that service.
BWorldDisplay BWorld_DisplayServices() {
    return BWorldDisplay{
        Texture_LoadShape, Hrzsku_SetTextures,       Loading_DrawProgress,
        Fog_Setup,         Texture_SetLargeTextures, [](const uint32_t *palette) { Texture_SetPalette(palette); },
    };
}

BWorldDisplay BWorld_gDisplay = BWorld_DisplayServices();
BWorldState BWorld_gState;
ArtRes BWorld_gArt;
// Both tables are filled with the same texture pointers by installCollection and get their art
// from BWorld_BuildTextureTable, so one texture index is valid in either.
ArtTableEntry BWorld_gArtTables[2][kArtTableSize];
ArtTableEntry *BWorld_gArtTable = BWorld_gArtTables[0];
int32_t BWorld_gTextureCount;
uint8_t BWorld_gObjectStates[kObjectStates][3];

namespace {

constexpr int32_t kNameSize = 260;
constexpr Fix16 kTrack2FourthListOffset = -12 * kFixOne;
constexpr int32_t kLoadingStepTrack = 5;
// The union of the bits that mirrorCode and rotationCode test. A texture with none of them shares
// the loaded record instead of taking a copy, so a new orientation bit has to be added here as
// well.
constexpr uint8_t kAnyOrientation = 0x02 | 0x04 | 0x08 | 0x10 | 0x40;

// The module's name buffers: a second call overwrites the first result.
char BWorld_gTrackName[kNameSize];
char BWorld_gAnimName[kNameSize];
char BWorld_gCopyName[kNameSize];

// A damaged track file ends the load; the fatal error never returns in
// the game.
void failLoad(const char *file, const TrackCheck &check) {
    FATALERROR("Track file %s is damaged: %s\n", file, check.why);
}

}  // namespace

// --- names -----------------------------------------------------------------

const char *BWorld_TrackFileName(const char *suffix) {
    // Track 3 with ".col" gives the track folder followed by "Tr03.col". The number comes from
    // BWorld_gState.track, which BWorld_LoadArtFile sets, so that has to run before a name is
    // asked for.
    std::snprintf(BWorld_gTrackName, sizeof BWorld_gTrackName, "%sTr%02d%s", InstallText_Line(kInstallTrackFolder),
                  BWorld_gState.track, suffix);
    return BWorld_gTrackName;
}

const char *BWorld_AnimBaseName() {
    std::snprintf(BWorld_gAnimName, sizeof BWorld_gAnimName, "%sTr%02d", InstallText_Line(kInstallPathFolder),
                  BWorld_gState.track);
    return BWorld_gAnimName;
}

const char *BWorld_StreamCopyName() {
    std::snprintf(BWorld_gCopyName, sizeof BWorld_gCopyName, "%smain.trk", InstallText_Line(kInstallTempFolder));
    return BWorld_gCopyName;
}

// --- memory ----------------------------------------------------------------

void *BWorld_Alloc(const char *, int32_t size) {
    // Adds up the bytes requested. BWorld_Free does not subtract, so this is a running total and
    // not the amount in use.
    BWorld_gState.worldMemory += size;
    // Empty tables still get a block of their own.
    void *block = galloc(std::max(size, 1));
    if (!block)
        FATALERROR("malloc returned NULL: size:%d\n", size);
    return block;
}

// Null is accepted, which lets BWorld_UnloadTrack run after a load that stopped partway.
void BWorld_Free(void *block) {
    if (block)
        gfree(block);
}

// Returns a block the caller must free, or null if the file cannot be opened, is empty or reads
// short. The size is set to zero first and filled in only with a valid block, so callers see an
// empty file exactly as they see a missing one.
void *Trvx_loadfileadr(const char *name, int32_t *sizeOut) {
    if (sizeOut)
        *sizeOut = 0;
    WinFileHandle file = 0;
    if (!openwinfile(name, WINFILE_MODE_OPEN, 0, &file))
        return nullptr;
    int32_t size = 0;
    getinfowinfile(file, nullptr, nullptr, &size, nullptr);
    void *block = size > 0 ? galloc(size) : nullptr;
    if (size > 0 && !block) {
        closewinfile(file);
        FATALERROR("Trvx_loadfileadr mem error: %s\n", name);
        return nullptr;
    }
    if (block && readwinfile(file, block, size) != size) {
        gfree(block);
        block = nullptr;
    }
    closewinfile(file);
    if (block && sizeOut)
        *sizeOut = size;
    return block;
}

// --- object states -----------------------------------------------------------

void BWorld_ResetObjectStates() {
    for (auto &state : BWorld_gObjectStates) {
        state[0] = 255;
        state[1] = 0;
        state[2] = 0;
    }
}

const uint8_t *BWorld_TrackInstances() { return BWorld_gState.trackInstances; }
const uint8_t *BWorld_TrackDefinitions() { return BWorld_gState.trackDefinitions; }
Fix16 BWorld_FourthListOffset() { return BWorld_gState.fourthListOffset; }
int32_t BWorld_IsLoaded() { return BWorld_gState.loaded == kWorldLoaded; }

// --- collection ----------------------------------------------------------------

void BWorld_SetSlices(const uint8_t *entry) {
    // An entry has an 8-byte header with its kind at offset 4, and its records follow. The slices
    // are used in place, not copied, so the block holding the entry must outlive BWorld_gSlices.
    BWorld_gSlices = reinterpret_cast<const TrackSlice *>(entry + 8);
    BWorld_gSliceCount = Rec_Count(entry);
}

namespace {

// Walks the entries of a checked data block in index order.
void installCollection(const uint8_t *data, int32_t entryCount) {
    // Counts and offsets are followed here without further tests, so the data must already have
    // passed Col_CheckData or Col_CheckFile. If a kind occurs twice, the later entry replaces the
    // earlier one; unknown kinds are skipped.
    for (int32_t i = 0; i < entryCount; ++i) {
        const uint8_t *entry = Col_Entry(data, i);
        switch (loadle16(entry + 4)) {
        case kColTextures:
            BWorld_gTextureCount = Rec_Count(entry);
            // Only the texture pointer is set at this point. The art pointer stays null until
            // BWorld_BuildArt has loaded the shapes it refers to.
            for (int32_t t = 0; t < BWorld_gTextureCount; ++t)
                for (auto &table : BWorld_gArtTables)
                    table[t].texture = entry + 8 + kTextureRecordSize * t;
            break;
        case kColInstances: BWorld_gState.trackInstances = entry; break;
        case kColDefinitions: BWorld_gState.trackDefinitions = entry; break;
        case kColSlices: BWorld_SetSlices(entry); break;
        default: break;
        }
    }
}

// The size is compared as 64 bits and narrowed afterwards; a small collection still gets
// kPersistMinimum bytes.
uint8_t *allocPersist(int64_t fileSize) {
    return static_cast<uint8_t *>(
        BWorld_Alloc("Persist", static_cast<int32_t>(std::max<int64_t>(fileSize, kPersistMinimum))));
}

}  // namespace

void BWorld_LoadCollection(const char *name) {
    // Cleared before the file is opened, so a track without a collection does not keep pointers
    // from an earlier one.
    BWorld_gState.trackInstances = nullptr;
    BWorld_gState.trackDefinitions = nullptr;
    const WinFileHandle file = Col_OpenColFile(name);
    if (!file)
        return;
    int32_t fileSize = 0;
    getinfowinfile(file, nullptr, nullptr, &fileSize, nullptr);
    TrackCheck check;
    const int32_t declared = Col_DataSize();
    // The declared size includes the header, so it can be neither smaller than the header nor
    // larger than the file. Testing it first keeps a bad value out of the allocation and the
    // subtraction below.
    if (declared < kColHeaderSize || declared > fileSize) {
        Col_CloseColFile(file);
        check.fail("its header gives %d bytes of %d", declared, fileSize);
        return failLoad(name, check);
    }
    BWorld_gState.persist = allocPersist(declared);
    const int32_t dataSize = declared - kColHeaderSize, entries = Col_EntryCount();
    const int32_t read = Col_ReadData(file, BWorld_gState.persist);
    Col_CloseColFile(file);
    if (!read) {
        check.fail("its data block cannot be read");
        return failLoad(name, check);
    }
    // The check has to come before installCollection, which trusts every count in the block.
    if (!Col_CheckData(BWorld_gState.persist, dataSize, entries, check))
        return failLoad(name, check);
    installCollection(BWorld_gState.persist, entries);
}

// --- art -----------------------------------------------------------------------

void BWorld_LoadArtFile() {
    // The track number must be stored before the name is built, because BWorld_TrackFileName reads
    // it. Track 5 loads "Tr050.qfs", or "Tr050m.qfs" when mirrored.
    BWorld_gState.track = GameSetup_gData.track;
    BWorld_gState.artFile = loadshapes(BWorld_TrackFileName(GameSetup_gData.mirrored ? "0m.qfs" : "0.qfs"), 0);
}

void BWorld_LoadTextures() {
    // Expects no more than kArtRecords shapes; BWorld_BuildArt tests that before calling.
    ShapeFile *art = BWorld_gState.artFile;
    if (BWorld_gDisplay.setTrackTextureLoading)
        BWorld_gDisplay.setTrackTextureLoading(1);
    // The palette is handed over before the loop, so it is set by the time the first texture
    // loads.
    const ShapeHeader *palette = getshape(art, "!pal");
    if (palette && shapepalette(palette) && BWorld_gDisplay.setTrackPalette)
        BWorld_gDisplay.setTrackPalette(shapepalette32(palette, BWorld_gState.palette));
    // Shape i goes to record i even when earlier shapes were skipped, because the collection's
    // texture records refer to shapes by this index. A skipped record keeps the zeros beginLoad
    // wrote.
    for (int32_t i = 0; i < shapecount(art); ++i) {
        ShapeHeader *shape = shapebyindex(art, i);
        // The palette member is no texture; its record stays empty.
        const bool pixels = shape && !ispaletteformat(shapeformat(shape)) && shapebits(shapeformat(shape)) > 0;
        if (pixels && BWorld_gDisplay.loadTexture)
            BWorld_gDisplay.loadTexture(shape, &BWorld_gArt.base[i]);
    }
    BWorld_gArt.loadedShapes = shapecount(art);
    if (BWorld_gDisplay.setTrackTextureLoading)
        BWorld_gDisplay.setTrackTextureLoading(0);
}

namespace {

// Gives the copy code for a mirror, or -1 for none. Bit 0x10 wins if 0x40 is set too, so 0x50
// gives 0.
int32_t mirrorCode(uint8_t orientation) { return orientation & 0x10 ? 0 : orientation & 0x40 ? 1 : -1; }

// Gives the copy code for a rotation, or -1 for none. The lowest of the three bits wins: 0x06
// gives 2, not 3.
int32_t rotationCode(uint8_t orientation) {
    return orientation & 0x02 ? 2 : orientation & 0x04 ? 3 : orientation & 0x08 ? 4 : -1;
}

// Takes the next free record and fills it with a turned version of the source, or returns null
// when the records are used up. Orientation 0x14 copies with mirror code 0, then applies rotation
// code 3 to the copy in place; 0x08 needs just one copy with code 4.
TextureRecord *appendOriented(const TextureRecord *source, uint8_t orientation) {
    if (BWorld_gArt.nextFree >= kArtRecords) {
        FATALERROR("Track file %s needs more than %d texture records\n", BWorld_TrackFileName(".col"), kArtRecords);
        return nullptr;
    }
    TextureRecord *copy = &BWorld_gArt.base[BWorld_gArt.nextFree++];
    const int32_t mirror = mirrorCode(orientation), rotation = rotationCode(orientation);
    // A mirror comes first; a rotation turns its result.
    Texture_CopyOriented(source, mirror >= 0 ? mirror : rotation, copy);
    if (mirror >= 0 && rotation >= 0)
        Texture_CopyOriented(copy, rotation, copy);
    return copy;
}

}  // namespace

// Resolves each texture to its art record. The caller must have set nextFree past the loaded
// shapes. With first shape 10, four frames, orientation 0x02 and nextFree 60, shapes 10 to 13 are
// copied to records 60 to 63 and the entry points at 60.
void BWorld_BuildTextureTable(ArtTableEntry *table) {
    for (int32_t i = 0; i < BWorld_gTextureCount; ++i) {
        const uint8_t *record = table[i].texture;
        const int32_t first = loadle16(record);
        const uint8_t orientation = record[3];
        if (!(orientation & kAnyOrientation)) {
            table[i].art = &BWorld_gArt.base[first];
            continue;
        }
        // A frame count of zero means a single still picture. The copies are taken in frame order,
        // so they lie side by side just as the source shapes do.
        const int32_t frames = record[7] ? record[7] : 1;
        for (int32_t f = 0; f < frames; ++f) {
            TextureRecord *copy = appendOriented(&BWorld_gArt.base[first + f], orientation);
            // When the records run out the table is left as it stands, and the entries after this
            // one keep the null art pointer from beginLoad.
            if (!copy)
                return;
            if (f == 0)
                table[i].art = copy;
        }
    }
}

// Runs after the collection is installed, since the number of textures and their records come from
// there. Without an art file nothing is built and the art pointers stay null.
void BWorld_BuildArt() {
    ShapeFile *art = BWorld_gState.artFile;
    if (!art)
        return;
    const int32_t shapes = shapecount(art);
    // This test must precede BWorld_LoadTextures, which writes one record per shape into a block
    // of kArtRecords.
    if (shapes > kArtRecords) {
        FATALERROR("Track art file %s holds %d shapes, more than %d\n", BWorld_TrackFileName("0.qfs"), shapes,
                   kArtRecords);
        return;
    }
    BWorld_LoadTextures();
    BWorld_gArt.orientedStart = shapes;
    // Both tables get their own copies; the second overwrites the first's,
    // with equal contents.
    for (auto &table : BWorld_gArtTables) {
        // Rewinding for each table means the copies are paid for once: 300 shapes and 40 oriented
        // frames end at record 340, not 380.
        BWorld_gArt.nextFree = shapes;
        BWorld_BuildTextureTable(table);
    }
    // The shape file is no longer needed once the textures are loaded. Clearing the pointer keeps
    // BWorld_UnloadTrack from freeing it a second time.
    freemem(art);
    BWorld_gState.artFile = nullptr;
}

// --- draw depths -----------------------------------------------------------------

bool BWorld_CheckDrawDepths(const uint8_t *bytes, int64_t size, int32_t sliceCount, TrackCheck &check) {
    // The file holds one byte per slice for the forward direction, then one per slice for
    // backward, so 100 slices need 200 bytes. A longer file passes and its tail is ignored. The
    // product is taken in 64 bits so that it cannot overflow.
    if (size < 2 * int64_t{sliceCount})
        return check.fail("%lld bytes for %d slices", static_cast<long long>(size), sliceCount);
    // The remainder turns a position in either half back into a slice number: with 100 slices, a
    // bad byte at 130 is reported as slice 30. A depth equal to kVisibleListSize is still
    // accepted.
    for (int32_t i = 0; i < 2 * sliceCount; ++i)
        if (bytes[i] > kVisibleListSize)
            return check.fail("slice %d has a draw depth of %d of at most %d", i % sliceCount, bytes[i],
                              kVisibleListSize);
    return true;
}

namespace {

void defaultDrawDepths() {
    const int32_t n = BWorld_gSliceCount;
    BWorld_gState.drawDepths = static_cast<uint8_t *>(BWorld_Alloc("BWDistFront", 8 * n));
    std::memset(BWorld_gState.drawDepths, kDefaultDrawDepth, 2 * size_t(n));
}

bool installDrawDepths(const uint8_t *bytes, int64_t size, TrackCheck &check) {
    // No data is not an error; both directions then use the default depth.
    if (!bytes) {
        defaultDrawDepths();
        return true;
    }
    if (!BWorld_CheckDrawDepths(bytes, size, BWorld_gSliceCount, check))
        return false;
    // The depths are copied, so the caller keeps ownership of its bytes. BWorld_LoadDrawDepths
    // frees its file block right after this.
    BWorld_gState.drawDepths = static_cast<uint8_t *>(BWorld_Alloc("BWDist", 2 * BWorld_gSliceCount));
    std::memcpy(BWorld_gState.drawDepths, bytes, 2 * size_t(BWorld_gSliceCount));
    return true;
}

}  // namespace

// Needs the slice count, so the collection has to be loaded first.
void BWorld_LoadDrawDepths(const char *name) {
    int32_t size = 0;
    auto *bytes = static_cast<uint8_t *>(Trvx_loadfileadr(name, &size));
    TrackCheck check;
    const bool sound = installDrawDepths(bytes, size, check);
    // Freed before failLoad, which does not come back in the game.
    BWorld_Free(bytes);
    if (!sound)
        failLoad(name, check);
}

int32_t BWorld_ViewFacesForward(int32_t slice, const Vec3 &direction) {
    // The comparison is strict, so a view exactly across the track counts as backward.
    return BWorld_ForwardDot(slice, direction) > 0;
}

int32_t BWorld_DrawDepth(int32_t slice, const Vec3 &direction) {
    // Out-of-range slices and a world without depths get the default, so callers need not test for
    // either.
    if (!BWorld_gState.drawDepths || slice < 0 || slice >= BWorld_gSliceCount)
        return kDefaultDrawDepth;
    // Selects the half of the table: with 100 slices, slice 30 reads byte 30 looking forward and
    // byte 130 looking backward.
    const int32_t backward = BWorld_ViewFacesForward(slice, direction) ? 0 : BWorld_gSliceCount;
    return BWorld_gState.drawDepths[backward + slice];
}

// --- stream --------------------------------------------------------------------

int32_t BWorld_SliceInChunk(int32_t slice, int32_t first) {
    // A chunk may run over the end of the lap. With 200 slices and a chunk starting at slice 195,
    // slice 3 gives -192, which wraps to index 8.
    const int32_t index = slice - first;
    return index < 0 ? index + BWorld_gSliceCount : index;
}

// Makes sure the chunk number in each slice can be followed. Without a stream, the limit is
// kMaxChunks.
bool BWorld_CheckSlicesAgainstStream(const StreamFile *stream, TrackCheck &check) {
    const int32_t chunks = stream ? stream->chunkCount : kMaxChunks;
    for (int32_t s = 0; s < BWorld_gSliceCount; ++s) {
        const int32_t chunk = BWorld_gSlices[s].chunk;
        if (chunk >= chunks)
            return check.fail("slice %d names chunk %d of %d", s, chunk, chunks);
        const uint8_t *record = Stream_FindChunkRecord(stream, chunk);
        const uint8_t *slices = record ? Chunk_FindRecord(record, kRecSlices) : nullptr;
        // A chunk that has a slice record must cover every slice that names it. Where the chunk or
        // its slice record is absent, the slice passes.
        if (slices && BWorld_SliceInChunk(s, Chunk_FirstSlice(record)) >= Rec_Count(slices))
            return check.fail("slice %d has no record in its chunk %d", s, chunk);
    }
    return true;
}

namespace {

void writeStreamCopy(const uint8_t *image, int32_t size) {
    static const uint8_t zeros[16384] = {};
    const char *name = BWorld_StreamCopyName();
    WinFileHandle file = 0;
    if (!openwinfile(name, WINFILE_MODE_CREATE, 0, &file)) {
        FATALERROR("Cannot create the track copy %s\n", name);
        return;
    }
    // The copy is padded with zeros to its full size.
    bool written = writewinfile(file, image, size) == size;
    // Writes the remainder in blocks of up to 16384 bytes and stops at the first failed write. An
    // image already at full size skips the loop; the caller has ruled out a larger one.
    for (int32_t left = kStreamCopySize - size; written && left > 0;) {
        const int32_t n = std::min<int32_t>(left, sizeof zeros);
        written = writewinfile(file, zeros, n) == n;
        left -= n;
    }
    closewinfile(file);
    if (!written)
        FATALERROR("Cannot write the track copy %s\n", name);
}

void attachStream(StreamFile *stream) {
    BWorld_gState.stream = stream;
    // A last chunk of -1 stands for no stream, which BWorld_ResetTrack relies on.
    BWorld_gState.lastChunk = stream ? stream->chunkCount - 1 : -1;
}

// The stream file: read whole, checked, copied to "main.trk" at its full
// size and opened mapped from there.
void loadStream() {
    char name[kNameSize];
    // Copied out of the shared name buffer, because BWorld_TrackFileName is called again further
    // down.
    std::snprintf(name, sizeof name, "%s", BWorld_TrackFileName(".trk"));
    int32_t size = 0;
    auto *image = static_cast<uint8_t *>(Trvx_loadfileadr(name, &size));
    // A missing or empty file is allowed and leaves the track without a stream.
    if (!image)
        return attachStream(nullptr);
    TrackCheck check;
    if (size > kStreamCopySize) {
        gfree(image);
        check.fail("%d bytes, more than the %d a track stream may hold", size, kStreamCopySize);
        return failLoad(name, check);
    }
    // Any other kind of file leaves the track without chunks.
    if (Stream_IsTrac(image, size) && !Stream_Check(image, size, BWorld_gSliceCount, check)) {
        gfree(image);
        return failLoad(name, check);
    }
    writeStreamCopy(image, size);
    gfree(image);
    StreamFile *stream = Stream_Open(BWorld_StreamCopyName());
    if (stream && stream->size < size) {
        Stream_Close(stream);
        FATALERROR("ERROR - Could not allocate track memory.");
        return;
    }
    attachStream(stream);
    if (!BWorld_CheckSlicesAgainstStream(stream, check))
        failLoad(BWorld_TrackFileName(".col"), check);
}

void createChunkList() {
    BWorld_gState.chunks = static_cast<ChunkList *>(BWorld_Alloc("ChunkList", sizeof(ChunkList)));
    BWorld_ClearChunkList(BWorld_gState.chunks);
}

// Steps 1, 2 and 4 of the load: the world marked loaded, the object states,
// the art block and the views.
void beginLoad() {
    BWorld_gState.loaded = kWorldLoaded;
    BWorld_gState.pendingChunk = -1;
    BWorld_gState.pendingBlock = nullptr;
    BWorld_gState.chunks = nullptr;
    BWorld_ResetObjectStates();
    BWorld_gState.fourthListOffset = GameSetup_gData.track == 2 ? kTrack2FourthListOffset : 0;
    CanAnim_LoadFiles(BWorld_AnimBaseName());
    BWorld_gArt =
        ArtRes{static_cast<TextureRecord *>(BWorld_Alloc("ArtRes", kArtRecords * sizeof(TextureRecord))), 0, 0, 0};
    // The zeros matter: shapes that BWorld_LoadTextures skips leave their record exactly like
    // this.
    std::memset(static_cast<void *>(BWorld_gArt.base), 0, kArtRecords * sizeof(TextureRecord));
    std::memset(BWorld_gArtTables, 0, sizeof BWorld_gArtTables);
    BWorld_gTextureCount = 0;
    BWorld_ResetViews();
    // Comm mode 1 gives views 1 and 2 a chunk view each, while otherwise views 0 and 3 share
    // kChunkView1. View 0 is selected in both cases.
    if (GameSetup_gData.commMode == 1) {
        BWorld_CreateView(1, kChunkView1);
        BWorld_CreateView(2, kChunkView2);
    } else {
        BWorld_CreateView(0, kChunkView1);
        BWorld_CreateView(3, kChunkView1);
    }
    BWorld_SelectView(0);
    BWorld_ApplyDetailLevel();
}

}  // namespace

// BWorld_LoadArtFile must have run, as it supplies the track number and the art file. The order
// below is fixed by what each step uses: the collection gives the texture and slice counts to the
// art, stream and depth steps, and the chunk list must exist before the first chunk is requested.
void BWorld_LoadTrack() {
    beginLoad();
    BWorld_LoadCollection(BWorld_TrackFileName(".col"));
    BWorld_BuildArt();
    if (BWorld_gDisplay.setSkyTextures)
        BWorld_gDisplay.setSkyTextures(BWorld_gArt.base);
    loadStream();
    createChunkList();
    BWorld_LoadDrawDepths(BWorld_TrackFileName(".dis"));
    if (BWorld_gDisplay.drawProgress)
        BWorld_gDisplay.drawProgress(kLoadingStepTrack);
    BWorld_EnsureChunk(0);
    if (BWorld_gDisplay.setupFog)
        BWorld_gDisplay.setupFog(GameSetup_gData.track);
}

// Follows the same order as BWorld_LoadTrack but from memory, without building art or calling
// display services. A damaged image is reported through check and a false result instead of a
// fatal error. What was allocated by then stays in the world state until BWorld_UnloadTrack. A
// null image skips its part or uses the defaults.
bool BWorld_LoadTrackImages(const TrackImages &images, TrackCheck &check) {
    beginLoad();
    BWorld_gState.trackInstances = nullptr;
    BWorld_gState.trackDefinitions = nullptr;
    if (images.col) {
        if (!Col_CheckFile(images.col, images.colSize, check))
            return false;
        // The header holds the declared size at offset 8 and the entry count at 12. Only the data
        // after the header is copied, because entries are found relative to the start of that
        // data.
        const int32_t declared = loadles32(images.col + 8);
        BWorld_gState.persist = allocPersist(declared);
        std::memcpy(BWorld_gState.persist, images.col + kColHeaderSize, declared - kColHeaderSize);
        installCollection(BWorld_gState.persist, loadles32(images.col + 12));
    }
    StreamFile *stream = nullptr;
    if (images.trk && images.trkSize > kStreamCopySize)
        return check.fail("a stream of more than %d bytes", kStreamCopySize);
    if (images.trk && Stream_IsTrac(images.trk, images.trkSize)) {
        if (!Stream_Check(images.trk, images.trkSize, BWorld_gSliceCount, check))
            return false;
        stream = Stream_OpenImage(images.trk, static_cast<int32_t>(images.trkSize));
    }
    attachStream(stream);
    if (!BWorld_CheckSlicesAgainstStream(stream, check))
        return false;
    createChunkList();
    if (!installDrawDepths(images.dis, images.disSize, check))
        return false;
    BWorld_EnsureChunk(0);
    return true;
}

// --- unload and restart --------------------------------------------------------

void BWorld_UnloadTrack() {
    BWorldState &world = BWorld_gState;
    world.loaded = 0;
    if (world.artFile)
        freemem(world.artFile);
    world.artFile = nullptr;
    BWorld_Free(world.chunks);
    world.chunks = nullptr;
    BWorld_Free(world.drawDepths);
    world.drawDepths = nullptr;
    Stream_Close(world.stream);
    Stream_CloseIfOpen();
    // Drops the closed stream's pointer and sets the last chunk back to -1.
    attachStream(nullptr);
    world.pendingChunk = -1;
    world.pendingBlock = nullptr;
    BWorld_ResetViews();
    // Slices, texture records and objects point into the collection's block.
    BWorld_Free(world.persist);
    world.persist = nullptr;
    CanAnim_FreePaths();
    BWorld_gSlices = nullptr;
    BWorld_gSliceCount = 0;
    BWorld_gTextureCount = 0;
    world.trackInstances = world.trackDefinitions = nullptr;
    std::memset(BWorld_gArtTables, 0, sizeof BWorld_gArtTables);
    // The records go after the tables are zeroed, so no table entry is left pointing into freed
    // art.
    BWorld_Free(BWorld_gArt.base);
    BWorld_gArt = ArtRes{};
}

// Restarts the race on the loaded track: files, art and depths stay, while object states,
// animation slots and the chunk list start afresh.
void BWorld_ResetTrack() {
    BWorld_gState.pendingChunk = -1;
    BWorld_gState.pendingBlock = nullptr;
    BWorld_ResetObjectStates();
    CanAnim_ResetSlots();
    BWorld_SelectView(0);
    if (!BWorld_gState.chunks)
        return;
    BWorld_ClearChunkList(BWorld_gState.chunks);
    const int32_t last = BWorld_gState.lastChunk;
    // Without a stream there are no chunks to bring back.
    if (last < 0)
        return;
    // A short track makes its nearest chunks resident in the same order.
    for (int32_t c : {last - 8, last, 0, 8})
        BWorld_EnsureChunk(std::clamp(c, 0, last));
}
