// Accessors and checks of the chunk records of the track stream.
#include "chunk.h"

#include "bworldchunks.h"
#include "canim.h"
#include "core/core.h"
#include "trackcheck.h"

// These accessors read fixed offsets and test nothing. The pointer must lead to a whole chunk
// header, which Chunk_Check makes sure of before it calls them. Count, first slice and number are
// signed, so damaged data can yield negative values.
const uint8_t *Chunk_Bounds(const uint8_t *chunk) { return chunk + 16; }
int32_t Chunk_RecordCount(const uint8_t *chunk) { return loadles16(chunk + 8); }
int32_t Chunk_FirstSlice(const uint8_t *chunk) { return loadles16(chunk + 10); }
int32_t Chunk_Number(const uint8_t *chunk) { return loadles16(chunk + 12); }
const uint8_t *Chunk_Geometry(const uint8_t *chunk) { return chunk + kChunkHeaderSize; }

// Two kinds of offset meet here: the first word of the geometry locates the table relative to the
// geometry, while the table entries are relative to the chunk. If an id occurs twice, the first
// record wins, and Chunk_Check examines that same one.
const uint8_t *Chunk_FindRecord(const uint8_t *chunk, uint16_t id) {
    const int32_t count = Chunk_RecordCount(chunk);
    if (count <= 0)
        return nullptr;
    const uint8_t *geometry = Chunk_Geometry(chunk);
    const uint8_t *table = geometry + loadles32(geometry);
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t *record = chunk + loadles32(table + 4 * i);
        if (loadle16(record + 4) == id)
            return record;
    }
    return nullptr;
}

int32_t Block_ChunkCount(const uint8_t *block) { return loadle16(block + 4); }
// Offsets start at byte 12 of the block and are relative to the block itself. The index is not
// tested, so it must lie below Block_ChunkCount.
const uint8_t *Block_Chunk(const uint8_t *block, int32_t i) { return block + loadles32(block + 12 + 4 * i); }

const uint8_t *Geom_Vertices(const uint8_t *geometry) { return geometry + kGeometryHeaderSize; }
int32_t Geom_BaseVertexCount(const uint8_t *geometry) { return loadle16(geometry + 4); }
// Levels 0 to 2 sit at bytes 6, 8 and 10, directly before the polygon counts; a level of 3 would
// read the first of those.
int32_t Geom_LevelVertexCount(const uint8_t *geometry, int32_t level) { return loadle16(geometry + 6 + 2 * level); }
int32_t Geom_PolygonCount(const uint8_t *geometry, int32_t array) { return loadle16(geometry + 12 + 2 * array); }

void Geom_PolygonArrays(const uint8_t *geometry, const uint8_t *arrays[kPolygonArrays]) {
    // The polygons follow the vertices of the near level, whichever level is drawn, so level 2
    // must have the largest count. checkGeometry enforces that.
    const int32_t vertices = Geom_BaseVertexCount(geometry) + Geom_LevelVertexCount(geometry, 2);
    const uint8_t *at = Geom_Vertices(geometry) + kVertexSize * vertices;
    for (int32_t i = 0; i < kPolygonArrays; ++i) {
        arrays[i] = at;
        // The arrays lie back to back with no stored offsets, so one wrong count shifts all the
        // arrays after it. An empty array gets the same address as the next one.
        at += kPolygonSize * Geom_PolygonCount(geometry, i);
    }
}

// Sub-records share an 8-byte header with the id at byte 4 and this count at byte 6; their
// elements start at byte 8.
int32_t Rec_Count(const uint8_t *record) { return loadle16(record + 6); }

namespace {

constexpr int32_t kKnockableSize = 20;
constexpr int32_t kSurfaceDescSize = 12;
constexpr int32_t kInstanceHeader = 16;
constexpr int32_t kDefinitionHeader = 8;

// What one chunk record's sub-records are checked against.
struct ChunkContext {
    ImageSpan image;
    ChunkLimits limits;
    int32_t number;
    // Filled by checkGeometry together with roadPolygons. The sub-record checks compare indices
    // with both, so the geometry has to be checked before them.
    int32_t vertices;  // base and near-level vertices
    int32_t roadPolygons;  // polygons of array 4
    const uint8_t *first[20];  // the first sub-record of each id below 20 (the ones ever read)
};

bool checkPolygons(const ImageSpan &image, const uint8_t *polygons, int32_t count, int32_t vertices, TrackCheck &check,
                   const char *what, int32_t number) {
    // The product is formed in 64 bits, so that a large count cannot wrap around and appear to
    // fit.
    if (!image.fits(polygons - image.base, int64_t{kPolygonSize} * count))
        return check.fail("%s of chunk %d lie outside the file", what, number);
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t *p = polygons + kPolygonSize * i;
        if (loadle16(p) >= kArtTableSize)
            return check.fail("polygon %d of %s of chunk %d names texture %d of %d", i, what, number, loadle16(p),
                              kArtTableSize);
        // Bytes 4 to 7 are the four vertex indices. They are compared with the count passed in,
        // which may be that of one detail level or of a single object definition.
        for (int32_t v = 4; v < 8; ++v)
            if (p[v] >= vertices)
                return check.fail("polygon %d of %s of chunk %d names vertex %d of %d", i, what, number, p[v],
                                  vertices);
    }
    return true;
}

bool checkGeometry(ChunkContext &context, const uint8_t *chunk, TrackCheck &check) {
    const uint8_t *geometry = Chunk_Geometry(chunk);
    const int32_t base = Geom_BaseVertexCount(geometry);
    const int32_t near = Geom_LevelVertexCount(geometry, 2);
    // Reading vertices of a lower level must stay inside the block sized for the near level, and
    // the polygon arrays are located by that size too.
    for (int32_t level = 0; level < 2; ++level)
        if (Geom_LevelVertexCount(geometry, level) > near)
            return check.fail("detail level %d of chunk %d has more vertices than the near level", level,
                              context.number);
    context.vertices = base + near;
    if (!context.image.fits(Geom_Vertices(geometry) - context.image.base, int64_t{kVertexSize} * context.vertices))
        return check.fail("vertices of chunk %d lie outside the file", context.number);
    const uint8_t *arrays[kPolygonArrays];
    Geom_PolygonArrays(geometry, arrays);
    static const char *const names[kPolygonArrays] = {"polygon array 0", "polygon array 1", "polygon array 2",
                                                      "polygon array 3", "polygon array 4", "polygon array 5"};
    for (int32_t i = 0; i < kPolygonArrays; ++i) {
        // Two arrays belong to each level: 0 and 1 to level 0, 2 and 3 to level 1, 4 and 5 to
        // level 2. A polygon may use the base vertices and those of its own level, so one in array
        // 1 fails if it names a vertex that only the near level has.
        const int32_t levelVertices = base + Geom_LevelVertexCount(geometry, i / 2);
        if (!checkPolygons(context.image, arrays[i], Geom_PolygonCount(geometry, i), levelVertices, check, names[i],
                           context.number))
            return false;
    }
    context.roadPolygons = Geom_PolygonCount(geometry, 4);
    return true;
}

// The elements of a sub-record of fixed-size elements lie in the file.
bool fitsElements(const ChunkContext &context, const uint8_t *record, int64_t elementSize, TrackCheck &check) {
    if (!context.image.fits(record + 8 - context.image.base, elementSize * Rec_Count(record)))
        return check.fail("sub-record %d of chunk %d lies outside the file", loadle16(record + 4), context.number);
    return true;
}

// A missing sub-record counts as empty, so any index into it fails the comparison of the caller.
// The id indexes first directly and must be below 20.
int32_t countOf(const ChunkContext &context, uint16_t id) {
    return context.first[id] ? Rec_Count(context.first[id]) : 0;
}

bool checkSlices(const ChunkContext &context, const uint8_t *record, TrackCheck &check) {
    if (!fitsElements(context, record, 8, check))
        return false;
    for (int32_t i = 0; i < Rec_Count(record); ++i) {
        const uint8_t *e = record + 8 + 8 * i;
        // An element gives the first road polygon in two bytes and the number of polygons in the
        // third. First 10 with 3 polygons covers 10 to 12 and needs at least 13 road polygons; a
        // sum equal to the count is still allowed.
        if (loadle16(e) + e[2] > context.roadPolygons)
            return check.fail("slice record %d of chunk %d names road polygons %d..%d of %d", i, context.number,
                              loadle16(e), loadle16(e) + e[2] - 1, context.roadPolygons);
        for (int32_t a = 4; a < 8; a += 2) {
            const int32_t alternative = loadles16(e + a);
            // -1 stands for no alternative; other values must be a slice of the track.
            if (alternative != -1 && (alternative < 0 || alternative >= context.limits.sliceCount))
                return check.fail("slice record %d of chunk %d names alternative slice %d of %d", i, context.number,
                                  alternative, context.limits.sliceCount);
        }
    }
    return true;
}

bool checkSurfaces(const ChunkContext &context, const uint8_t *record, TrackCheck &check) {
    if (!fitsElements(context, record, 2, check))
        return false;
    // Each road polygon needs its own surface entry, found by the same index. Extra entries are
    // accepted, and the loop below does not look at them.
    if (Rec_Count(record) < context.roadPolygons)
        return check.fail("chunk %d has %d surfaces for %d road polygons", context.number, Rec_Count(record),
                          context.roadPolygons);
    const uint8_t *descriptors = context.first[kRecSurfaceDescs];
    if (!descriptors)
        return true;
    // The first byte of each two-byte entry selects the descriptor. Without a descriptor record
    // there is no count to compare with, so the entries pass.
    for (int32_t i = 0; i < context.roadPolygons; ++i)
        if (record[8 + 2 * i] >= Rec_Count(descriptors))
            return check.fail("surface %d of chunk %d names descriptor %d of %d", i, context.number, record[8 + 2 * i],
                              Rec_Count(descriptors));
    return true;
}

bool checkVisibleList(const ChunkContext &context, const uint8_t *record, TrackCheck &check) {
    if (!fitsElements(context, record, 2, check))
        return false;
    // The list may be longer than kVisibleListSize; entries beyond that must lie in the file but
    // their values are not examined.
    for (int32_t i = 0; i < Rec_Count(record) && i < kVisibleListSize; ++i) {
        const int32_t c = loadles16(record + 8 + 2 * i);
        if (c != -1 && (c < 0 || c >= context.limits.chunkCount))
            return check.fail("visible list of chunk %d names chunk %d of %d", context.number, c,
                              context.limits.chunkCount);
    }
    return true;
}

bool checkStrips(const ChunkContext &context, const uint8_t *record, TrackCheck &check) {
    if (!fitsElements(context, record, 4, check))
        return false;
    for (int32_t i = 0; i < Rec_Count(record); ++i) {
        const uint8_t *e = record + 8 + 4 * i;
        // Byte 0 indexes the base and near-level vertices, byte 3 the polygons of array 4.
        if (e[0] >= context.vertices || e[3] >= context.roadPolygons)
            return check.fail("road-side strip %d of chunk %d names vertex %d of %d, polygon %d of %d", i,
                              context.number, e[0], context.vertices, e[3], context.roadPolygons);
    }
    return true;
}

bool checkKnockables(const ChunkContext &context, const uint8_t *record, TrackCheck &check) {
    if (!fitsElements(context, record, kKnockableSize, check))
        return false;
    // Object numbers are bytes of the 256-entry state table.
    for (int32_t i = 0; i < Rec_Count(record); ++i) {
        const int32_t object = loadle16(record + 8 + kKnockableSize * i + 14);
        if (object >= 256)
            return check.fail("knockable object %d of chunk %d names object state %d of 256", i, context.number,
                              object);
    }
    return true;
}

}  // namespace

// Object definitions: {int32 size, uint16 vertices, uint16 polygons,
// vertices, polygons} one after another.
bool Rec_CheckDefinitions(const ImageSpan &image, const uint8_t *record, const char *owner, int32_t number,
                          TrackCheck &check) {
    int64_t at = record + 8 - image.base;
    for (int32_t i = 0; i < Rec_Count(record); ++i) {
        // The header must fit before its size and counts are read, and the whole definition is
        // tested after that. Definitions vary in length, so each one can be found only through the
        // sizes of those before it.
        if (!image.fits(at, kDefinitionHeader))
            return check.fail("object definition %d of %s %d lies outside the file", i, owner, number);
        const uint8_t *d = image.at(at);
        const int64_t size = loadles32(d);
        const int32_t vertices = loadle16(d + 4), polygons = loadle16(d + 6);
        // The size may exceed what the vertices and polygons need, but not fall short of it. It is
        // therefore at least 8, and the walk moves forward with each definition.
        if (size < kDefinitionHeader + int64_t{kVertexSize} * vertices + int64_t{kPolygonSize} * polygons ||
            !image.fits(at, size))
            return check.fail("object definition %d of %s %d has a wrong size", i, owner, number);
        // Indices are tested against this definition's own vertices, not those of the chunk.
        if (!checkPolygons(image, d + kDefinitionHeader + kVertexSize * vertices, polygons, vertices, check,
                           "an object definition", number))
            return false;
        at += size;
    }
    return true;
}

// Object instances: {uint16 size, uint8 kind, uint8 definition, int32 x, y,
// z, kind data} one after another. Static, path-animated and movable
// objects name a definition; movable ones also a knockable object.
bool Rec_CheckInstances(const ImageSpan &image, const uint8_t *record, int32_t definitions, int32_t knockables,
                        const char *owner, int32_t number, TrackCheck &check) {
    int64_t at = record + 8 - image.base;
    for (int32_t i = 0; i < Rec_Count(record); ++i) {
        if (!image.fits(at, kInstanceHeader))
            return check.fail("object instance %d of %s %d lies outside the file", i, owner, number);
        const uint8_t *o = image.at(at);
        const int32_t size = loadle16(o), kind = o[2], definition = o[3];
        // Kind 4 keeps its knockable number in the byte after the 16-byte header, so it needs at
        // least 17 bytes; the read of o[16] below depends on this.
        if (size < kInstanceHeader || !image.fits(at, size) || (kind == 4 && size < kInstanceHeader + 1))
            return check.fail("object instance %d of %s %d has a wrong size", i, owner, number);
        CanPath path;
        // The path reader is given just the bytes left in this instance, so a path that would run
        // on into the next one is refused.
        if (kind == 3 && !CanAnim_ReadPath(o + kInstanceHeader, size - kInstanceHeader, &path))
            return check.fail("object instance %d of %s %d holds no whole keyframe path", i, owner, number);
        const bool drawn = kind == 1 || kind == 3 || kind == 4;
        // For kinds other than 1, 3 and 4 the definition byte is not tested. With no definitions
        // in the chunk the count is 0, and a drawn instance always fails.
        if (drawn && definition >= definitions)
            return check.fail("object instance %d of %s %d names definition %d of %d", i, owner, number, definition,
                              definitions);
        if (kind == 4 && o[16] >= knockables)
            return check.fail("object instance %d of %s %d names knockable object %d of %d", i, owner, number, o[16],
                              knockables);
        at += size;
    }
    return true;
}

// Works from the outside in: headers first, then the numbers in them, the geometry, the sub-record
// table, and last the contents of the sub-records. Each stage reads only through offsets and
// counts that an earlier one has tested, so the order must be kept. The first failure ends the
// check with its message in check.
bool Chunk_Check(const uint8_t *image, int64_t size, int64_t at, const ChunkLimits &limits, TrackCheck &check) {
    ChunkContext context{{image, size}, limits, -1, 0, 0, {}};
    if (!context.image.fits(at, kChunkHeaderSize + kGeometryHeaderSize))
        return check.fail("a chunk record at %lld lies outside the file", static_cast<long long>(at));
    const uint8_t *chunk = image + at;
    context.number = Chunk_Number(chunk);
    if (context.number < 0 || context.number >= limits.chunkCount)
        return check.fail("a chunk record at %lld names chunk %d of %d", static_cast<long long>(at), context.number,
                          limits.chunkCount);
    const int32_t first = Chunk_FirstSlice(chunk);
    if (first < 0 || first >= limits.sliceCount)
        return check.fail("chunk %d starts at slice %d of %d", context.number, first, limits.sliceCount);
    if (!checkGeometry(context, chunk, check))
        return false;
    const int32_t records = Chunk_RecordCount(chunk);
    if (records < 0)
        return check.fail("chunk %d has %d sub-records", context.number, records);
    // A chunk without sub-records is valid, and its table offset is not read.
    if (records == 0)
        return true;
    const uint8_t *geometry = Chunk_Geometry(chunk);
    // The table offset counts from the geometry, whereas the entries read below count from the
    // chunk's start at, as in Chunk_FindRecord.
    const int64_t table = geometry - image + loadles32(geometry);
    if (!context.image.fits(table, 4 * int64_t{records}))
        return check.fail("the sub-record table of chunk %d lies outside the file", context.number);
    for (int32_t i = 0; i < records; ++i) {
        const int64_t recordAt = at + loadles32(image + table + 4 * i);
        if (!context.image.fits(recordAt, 8))
            return check.fail("sub-record %d of chunk %d lies outside the file", i, context.number);
        const uint16_t id = loadle16(image + recordAt + 4);
        // Keeps the first record of each id, the one Chunk_FindRecord returns. Ids from 20 up, and
        // repeats of an id, have only their 8-byte header tested.
        if (id < 20 && !context.first[id])
            context.first[id] = image + recordAt;
    }
    const auto *first4 = context.first[kRecVisible], *first5 = context.first[kRecSurfaces],
               *first6 = context.first[kRecSlices], *first9 = context.first[kRecStrips],
               *first13 = context.first[kRecSurfaceDescs], *first17 = context.first[kRecAmbient];
    // Tested before the surfaces, whose entries are compared with the count of this record: once
    // its elements fit, an index below that count leads to a descriptor inside the file.
    if (first13 && !fitsElements(context, first13, kSurfaceDescSize, check))
        return false;
    if (first4 && !checkVisibleList(context, first4, check))
        return false;
    if (first5 && !checkSurfaces(context, first5, check))
        return false;
    if (first6 && !checkSlices(context, first6, check))
        return false;
    if (first9 && !checkStrips(context, first9, check))
        return false;
    if (context.first[kRecKnockables] && !checkKnockables(context, context.first[kRecKnockables], check))
        return false;
    if (first17 && !context.image.fits(first17 + 8 - image, 16))
        return check.fail("the ambient emitter of chunk %d lies outside the file", context.number);
    if (context.first[kRecDefinitions] &&
        !Rec_CheckDefinitions(context.image, context.first[kRecDefinitions], "chunk", context.number, check))
        return false;
    // The three lists share one layout and draw on the same definitions and knockable objects of
    // this chunk, both of which have been checked by now.
    for (uint16_t id : {kRecInstances, kRecInstancesList0, kRecInstancesList3})
        if (context.first[id] &&
            !Rec_CheckInstances(context.image, context.first[id], countOf(context, kRecDefinitions),
                                countOf(context, kRecKnockables), "chunk", context.number, check))
            return false;
    return true;
}
