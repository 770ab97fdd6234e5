/*
 * Turns in-memory track specs into the bytes of the collision, track and visibility files. The
 * entry and record builders pack elements into a RecordSpec (id, element count, raw bytes);
 * colFile lays such records out behind one offset table, while trkFile has chunkRecord wrap them
 * with a chunk's geometry and groups the chunks into blocks. Offsets and sizes are reserved as
 * zeros and patched once the position is known. Nothing is kept between calls.
 */
#include "tools/writers/trackformat.h"

#include <stdexcept>

#include "tools/writers/bytebuffer.h"

namespace writers {

namespace {

// Bytes before the offset table in colFile: the tag and three 32-bit fields. It must change
// together with those writes.
constexpr int32_t kColHeader = 16;

// Counts are stored in 16 bits, so a larger one throws here instead of wrapping; 65536 would
// otherwise be written as 0.
uint16_t countOf(size_t n) {
    if (n > 0xFFFF)
        throw std::length_error("track record: more than 65535 elements");
    return uint16_t(n);
}

// Takes over the writer's bytes. The count is of elements, not bytes, since element sizes differ
// by record id.
RecordSpec record(uint16_t id, size_t count, ByteWriter &&w) {
    return RecordSpec{id, countOf(count), std::move(w.bytes)};
}

void putVertex(ByteWriter &w, const Vertex16 &v) {
    w.i16(v.x);
    w.i16(v.y);
    w.i16(v.z);
}

void putPolygon(ByteWriter &w, const PolygonSpec &p) {
    w.u16(p.texture);
    w.u16(p.light);
    for (uint8_t v : p.v)
        w.u8(v);
}

// An entry or sub-record: 4 bytes (its size, not read), id, count, elements.
void putRecord(ByteWriter &w, const RecordSpec &r) {
    // Covers the 8-byte head and the elements but not the padding added below: 10 bytes of
    // elements give 18, though 20 bytes are written.
    w.u32(uint32_t(8 + r.elements.size()));
    w.u16(r.id);
    w.u16(r.count);
    w.append(r.elements);
    w.align(4);
}

}  // namespace

// Packs four 3-bit levels from bit 15 downwards and leaves the low four bits zero. Levels 1, 2, 3,
// 4 give 0x2000 + 0x800 + 0x180 + 0x40 = 0x29C0. Only the low three bits of a level survive, so 8
// becomes 0.
uint16_t polygonLight(int v0, int v1, int v2, int v3) {
    return uint16_t((v0 & 7) << 13 | (v1 & 7) << 10 | (v2 & 7) << 7 | (v3 & 7) << 4);
}
uint16_t polygonLight(int level) { return polygonLight(level, level, level, level); }

RecordSpec textureEntry(const std::vector<TextureRecordSpec> &textures) {
    ByteWriter w;
    for (const TextureRecordSpec &t : textures) {
        w.u16(t.firstArt);
        w.u8(t.drawFlags);
        w.u8(t.orientation);
        w.zeros(3);
        w.u8(t.frames);
        w.u8(t.ticksPerFrame);
        w.u8(0);
    }
    return record(2, textures.size(), std::move(w));
}

RecordSpec sliceEntry(const std::vector<SliceSpec> &slices) {
    ByteWriter w;
    for (const SliceSpec &s : slices) {
        w.i32(s.x);
        w.i32(s.y);
        w.i32(s.z);
        // The cast keeps the two's complement bits, so -127 is stored as 129.
        for (const int8_t *v : {s.up, s.forward, s.right})
            for (int i = 0; i < 3; ++i)
                w.u8(uint8_t(v[i]));
        // Pads the nine direction bytes to ten, putting the 16-bit fields that follow at an even
        // offset, 22, within the 36-byte slice.
        w.u8(0);
        w.u16(s.chunk);
        w.u16(s.laneMask);
        w.u16(s.leftHalfWidth);
        w.u16(s.rightHalfWidth);
        w.u8(s.sideFlags);
        w.u8(s.laneCounts);
        w.u8(s.leftLaneWidth);
        w.u8(s.rightLaneWidth);
        w.zeros(2);
    }
    return record(15, slices.size(), std::move(w));
}

Bytes colFile(const std::vector<RecordSpec> &entries) {
    ByteWriter data;
    data.zeros(4 * entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        // Offsets count from the start of this table, not of the file. With two entries the first
        // offset is 8, which is byte 24 of the file.
        data.patch32(4 * i, uint32_t(data.size()));
        putRecord(data, entries[i]);
    }
    ByteWriter w;
    w.text("COLL", 4);
    w.i32(11);
    w.i32(int32_t(kColHeader + data.size()));
    w.i32(int32_t(entries.size()));
    w.append(data.bytes);
    return w.bytes;
}

RecordSpec visibleListRecord(const std::vector<int16_t> &chunks) {
    ByteWriter w;
    for (int16_t c : chunks)
        w.i16(c);
    return record(4, chunks.size(), std::move(w));
}

RecordSpec surfaceRecord(const std::vector<SurfaceSpec> &surfaces) {
    ByteWriter w;
    for (const SurfaceSpec &s : surfaces) {
        w.u8(s.descriptor);
        w.u8(s.groundKind);
    }
    return record(5, surfaces.size(), std::move(w));
}

RecordSpec sliceRecords(const std::vector<SliceRecordSpec> &slices) {
    ByteWriter w;
    for (const SliceRecordSpec &s : slices) {
        w.u16(s.firstPolygon);
        w.u8(s.polygonCount);
        w.u8(s.musicSection);
        w.i16(s.alternativeA);
        w.i16(s.alternativeB);
    }
    return record(6, slices.size(), std::move(w));
}

RecordSpec surfaceDescRecord(const std::vector<SurfaceDescSpec> &descriptors) {
    ByteWriter w;
    for (const SurfaceDescSpec &d : descriptors)
        for (const int16_t *v : {d.normal, d.forward})
            for (int i = 0; i < 3; ++i)
                w.i16(v[i]);
    return record(13, descriptors.size(), std::move(w));
}

RecordSpec definitionRecord(uint16_t id, const std::vector<ObjectDefinitionSpec> &definitions) {
    ByteWriter w;
    for (const ObjectDefinitionSpec &d : definitions) {
        // The size includes its own 8-byte head, so four vertices and one polygon give 8 + 24 + 8
        // = 40.
        w.u32(uint32_t(8 + 6 * d.vertices.size() + 8 * d.polygons.size()));
        w.u16(countOf(d.vertices.size()));
        w.u16(countOf(d.polygons.size()));
        for (const Vertex16 &v : d.vertices)
            putVertex(w, v);
        for (const PolygonSpec &p : d.polygons)
            putPolygon(w, p);
    }
    return record(id, definitions.size(), std::move(w));
}

RecordSpec stripRecord(const std::vector<StripSpec> &strips) {
    ByteWriter w;
    for (const StripSpec &e : strips)
        for (uint8_t b : {e.vertex, e.slice, e.face, e.polygon})
            w.u8(b);
    return record(9, strips.size(), std::move(w));
}

RecordSpec knockableRecord(const std::vector<KnockableSpec> &objects) {
    ByteWriter w;
    for (const KnockableSpec &o : objects) {
        w.i32(o.x);
        w.i32(o.y);
        w.i32(o.z);
        w.i16(o.collision);
        w.u16(o.object);
        w.zeros(3);
        w.u8(o.kind);
    }
    return record(11, objects.size(), std::move(w));
}

// Holds a single sound; several sounds take several records.
RecordSpec ambientRecord(const AmbientSpec &e) {
    ByteWriter w;
    w.i32(e.x);
    w.i32(e.y);
    w.i32(e.z);
    w.u16(e.sound);
    w.i16(e.kind);
    return record(17, 1, std::move(w));
}

RecordSpec instanceRecord(uint16_t id, const std::vector<ObjectInstanceSpec> &instances) {
    ByteWriter w;
    for (const ObjectInstanceSpec &o : instances) {
        // Instances vary in length with their data, so each begins with its byte size, 16 for the
        // fixed part. countOf here limits bytes: data may hold at most 65519.
        w.u16(countOf(16 + o.data.size()));
        w.u8(o.kind);
        w.u8(o.definition);
        w.i32(o.x);
        w.i32(o.y);
        w.i32(o.z);
        w.append(o.data);
    }
    return record(id, instances.size(), std::move(w));
}

Bytes chunkRecord(const ChunkSpec &chunk) {
    // The shared vertices plus those counted for the last level must account for the whole array;
    // this is checked before anything is written.
    if (chunk.vertices.size() != size_t(chunk.baseVertices) + chunk.levelVertices[2])
        throw std::invalid_argument("chunk record: vertex count");
    ByteWriter w;
    w.text("CHNK", 4);
    w.u32(0);  // the record's size, filled in below
    w.i16(int16_t(chunk.records.size()));
    w.i16(chunk.firstSlice);
    w.i16(chunk.number);
    w.u16(0);
    for (const auto &point : chunk.bounds)
        for (int32_t v : point)
            w.i32(v);
    const size_t geometry = w.size();
    w.u32(0);  // offset of the sub-record table, filled in below
    w.u16(chunk.baseVertices);
    for (uint16_t n : chunk.levelVertices)
        w.u16(n);
    for (const auto &array : chunk.polygons)
        w.u16(countOf(array.size()));
    for (const Vertex16 &v : chunk.vertices)
        putVertex(w, v);
    for (const auto &array : chunk.polygons)
        for (const PolygonSpec &p : array)
            putPolygon(w, p);
    // Six-byte vertices and 16-bit counts can end off a multiple of four, and the table holds
    // 32-bit offsets.
    w.align(4);
    const size_t table = w.size();
    // This offset is relative to the geometry field itself, unlike the record offsets below, which
    // count from the start of the chunk.
    w.patch32(geometry, uint32_t(table - geometry));
    w.zeros(4 * chunk.records.size());
    for (size_t i = 0; i < chunk.records.size(); ++i) {
        w.patch32(table + 4 * i, uint32_t(w.size()));
        putRecord(w, chunk.records[i]);
    }
    w.patch32(4, uint32_t(w.size()));
    return w.bytes;
}

Bytes trkFile(const StreamSpec &stream) {
    const size_t chunks = stream.centres.size() / 3;
    // Chunks found in no block keep -1. If a number occurs in several blocks the last one wins,
    // and a number outside the range gets no entry although its record is still written.
    std::vector<int16_t> blockOf(chunks, -1);
    for (size_t b = 0; b < stream.blocks.size(); ++b)
        for (const ChunkSpec &c : stream.blocks[b])
            if (c.number >= 0 && size_t(c.number) < chunks)
                blockOf[c.number] = int16_t(b);
    ByteWriter w;
    w.text("TRAC", 4);
    w.i32(22);
    w.i32(stream.header8);
    w.i32(stream.header12);
    w.zeros(8);
    w.i32(int32_t(stream.blocks.size()));
    w.i32(int32_t(chunks));
    const size_t offsets = w.size();
    w.zeros(4 * stream.blocks.size());
    for (int32_t v : stream.centres)
        w.i32(v);
    for (int16_t b : blockOf)
        w.i16(b);
    // An odd number of 16-bit block indices would leave the first block off a 4-byte boundary.
    w.align(4);
    for (size_t b = 0; b < stream.blocks.size(); ++b) {
        const size_t block = w.size();
        w.patch32(offsets + 4 * b, uint32_t(block));
        const auto &records = stream.blocks[b];
        w.u32(0);  // the block's size, filled in below
        w.u16(countOf(records.size()));
        w.zeros(6);
        const size_t table = w.size();
        w.zeros(4 * records.size());
        for (size_t i = 0; i < records.size(); ++i) {
            // Counts from the block's start, so a block can be read on its own. With two records
            // the first lies at 12 + 8 = 20.
            w.patch32(table + 4 * i, uint32_t(w.size() - block));
            w.append(chunkRecord(records[i]));
        }
        w.patch32(block, uint32_t(w.size() - block));
    }
    return w.bytes;
}

// Joins the two lists with no header or count between them; the backward list starts at byte
// forward.size().
Bytes disFile(const std::vector<uint8_t> &forward, const std::vector<uint8_t> &backward) {
    Bytes out(forward);
    out.insert(out.end(), backward.begin(), backward.end());
    return out;
}

}  // namespace writers
