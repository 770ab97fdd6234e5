// Car models: the ".geo" file read into a model of our own (nothing is
// patched into the file's bytes), every count, offset and vertex index
// checked against the file, and the vertex normals of the lit parts.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "r3dcar.h"

// Reads a ".geo" file into one heap block that holds the model, its polygons and its vertices,
// then gives the smaller parts smoothed vertex normals. Parsing goes over the parts twice: the
// first pass bounds the arrays against the file and totals the counts, and the second copies the
// data into a block sized from those totals and checks the vertex indices. Normals are built from
// a parsed model and live in a separate pool shared by the models.
Vec3 R3DCar_gNormals[kCarNormals];
// Entries of the pool already handed out. Parts keep pointers into the pool, so lowering this lets
// the next model overwrite normals that earlier ones still point at.
int32_t R3DCar_gNormalCount = 0;
CarModelArchive R3DCar_gArchive = {nullptr, 0};

namespace {

// Offsets within a part header.
constexpr int32_t kPartVertexCount = 0;
constexpr int32_t kPartPolyCount = 4;
constexpr int32_t kPartOrigin = 8;
constexpr int32_t kPartLight = 32;
constexpr int32_t kPartSpare = 33;
constexpr int32_t kPartBucket = 34;
constexpr int32_t kPartWindow = 36;

// One buffer serves every formatted fault, so a returned text holds only until the next one is
// written.
char faultText[160];

__attribute__((format(printf, 1, 2))) const char *fault(const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(faultText, sizeof faultText, format, args);
    va_end(args);
    return faultText;
}

// Where each part's arrays lie in the file, found in a first pass.
struct PartLayout {
    // Byte offsets from the start of the file, kept in 64 bits so that a huge count in a damaged
    // file cannot wrap them past the bounds checks.
    int64_t header, vertices, polys;
    int32_t vertexCount, polyCount;
};

// An odd vertex count is followed by room for one more vertex in the file: 5 take the space of 6.
// Only the file offset uses this; the model stores the true count.
int64_t paddedVertices(int32_t count) { return int64_t{count} + (count & 1); }

const char *layoutOf(const uint8_t *bytes, size_t size, PartLayout (&layout)[kCarGeoParts], int64_t &vertexTotal,
                     int64_t &polyTotal) {
    const auto fileSize = static_cast<int64_t>(size);
    if (fileSize < kCarGeoHeaderBytes)
        return fault("a header of %d bytes is longer than the file (%lld bytes)", kCarGeoHeaderBytes, static_cast<long long>(fileSize));
    int64_t at = kCarGeoHeaderBytes;
    vertexTotal = polyTotal = 0;
    for (int32_t slot = 0; slot < kCarGeoParts; ++slot) {
        PartLayout &p = layout[slot];
        if (at + kCarGeoPartBytes > fileSize)
            return fault("part %d: its header at byte %lld runs past the end", slot, static_cast<long long>(at));
        p.header = at;
        p.vertexCount = loadles32(bytes + at + kPartVertexCount);
        p.polyCount = loadles32(bytes + at + kPartPolyCount);
        // A negative count would move the offset backwards and could pass the end check below, so
        // it is refused first.
        if (p.vertexCount < 0 || p.polyCount < 0)
            return fault("part %d: negative counts (%d vertices, %d polygons)", slot, p.vertexCount, p.polyCount);
        at += kCarGeoPartBytes;
        p.vertices = at;
        if (p.vertexCount)
            at += paddedVertices(p.vertexCount) * kCarGeoVertexBytes;
        p.polys = at;
        if (p.polyCount)
            at += int64_t{p.polyCount} * kCarGeoPolyBytes;
        if (at > fileSize)
            return fault("part %d: %d vertices and %d polygons run past the end", slot, p.vertexCount, p.polyCount);
        vertexTotal += p.vertexCount;
        polyTotal += p.polyCount;
    }
    return nullptr;
}

int32_t cornersOf(const CarGeoPoly &poly) { return (poly.flags & kCarPolyTriangle) ? 3 : 4; }

CarGeoPoly polyAt(const uint8_t *p) {
    CarGeoPoly poly;
    poly.flags = p[0];
    poly.frame = p[1];
    poly.texture = loadle16(p + 2);
    std::memcpy(poly.v, p + 4, 4);
    std::memcpy(poly.name, p + 8, 4);
    return poly;
}

const char *readPart(const uint8_t *bytes, const PartLayout &p, int32_t slot, CarGeoPart &part, PackedVertex *vertices,
                     CarGeoPoly *polys) {
    const uint8_t *h = bytes + p.header;
    part = CarGeoPart{};
    part.vertexCount = p.vertexCount;
    part.polyCount = p.polyCount;
    part.origin = {loadles32(h + kPartOrigin), loadles32(h + kPartOrigin + 4), loadles32(h + kPartOrigin + 8)};
    part.light = h[kPartLight];
    part.spare = h[kPartSpare];
    part.bucket = loadle16(h + kPartBucket);
    for (int k = 0; k < 4; ++k)
        part.window[k] = loadles32(h + kPartWindow + 4 * k);
    for (int32_t i = 0; i < p.vertexCount; ++i) {
        const uint8_t *v = bytes + p.vertices + int64_t{i} * kCarGeoVertexBytes;
        vertices[i] = {loadles16(v), loadles16(v + 2), loadles16(v + 4)};
    }
    for (int32_t i = 0; i < p.polyCount; ++i) {
        polys[i] = polyAt(bytes + p.polys + int64_t{i} * kCarGeoPolyBytes);
        // Only the corners in use are checked, three for a triangle. The normal code indexes the
        // vertices by these numbers without looking again. A part with polygons but no vertices
        // fails here too.
        for (int k = 0; k < cornersOf(polys[i]); ++k)
            if (polys[i].v[k] >= p.vertexCount)
                return fault("part %d: polygon %lld names vertex %lld", slot, static_cast<long long>(i), static_cast<long long>(polys[i].v[k]));
    }
    part.vertices = p.vertexCount ? vertices : nullptr;
    part.polys = p.polyCount ? polys : nullptr;
    return nullptr;
}

}  // namespace

// Returns null with a reason in faultOut, or the model with faultOut set to null; faultOut itself
// may be null. The model keeps no pointer into the file's bytes, so it does not depend on them
// afterwards.
CarGeoModel *R3DCar_ParseGeo(const uint8_t *bytes, size_t size, const char **faultOut) {
    const char *ignored = nullptr;
    const char *&why = faultOut ? *faultOut : ignored;
    PartLayout layout[kCarGeoParts];
    int64_t vertexTotal = 0, polyTotal = 0;
    if ((why = bytes ? layoutOf(bytes, size, layout, vertexTotal, polyTotal) : "no file"))
        return nullptr;
    // The counts are bounded by the file's size, so the block size fits.
    const int64_t bytesNeeded = int64_t{sizeof(CarGeoModel)} + vertexTotal * int64_t{sizeof(PackedVertex)} +
                                polyTotal * int64_t{sizeof(CarGeoPoly)} + 8;
    if (bytesNeeded > INT32_MAX) {
        why = "the model is too large";
        return nullptr;
    }
    DEBUG_SOURCE();
    auto *block = static_cast<uint8_t *>(allocmem("carGeo", static_cast<int32_t>(bytesNeeded), 0));
    if (!block) {
        why = "no memory for the model";
        return nullptr;
    }
    auto *model = new (block) CarGeoModel{};
    // The polygons follow the model and the vertices follow the polygons in the same block. The
    // model holds pointers into its own block, so it must not be moved or copied byte by byte, and
    // a single freemem releases all of it.
    auto *polys = reinterpret_cast<CarGeoPoly *>(block + sizeof(CarGeoModel));
    auto *vertices = reinterpret_cast<PackedVertex *>(polys + polyTotal);
    for (int32_t slot = 0; slot < kCarGeoParts; ++slot) {
        if ((why = readPart(bytes, layout[slot], slot, model->slots[slot], vertices, polys))) {
            freemem(block);
            return nullptr;
        }
        model->parts[slot] = &model->slots[slot];
        vertices += layout[slot].vertexCount;
        polys += layout[slot].polyCount;
    }
    why = nullptr;
    return model;
}

// Releases the model's block only; the normals it took stay counted in the shared pool.
void R3DCar_FreeModel(CarGeoModel *model) {
    if (model)
        freemem(model);
}

CarGeoModel *R3DCar_LoadGeo(const char *name) {
    char member[24];
    std::snprintf(member, sizeof member, "%s.geo", name ? name : "");
    const CarModelArchive &archive = R3DCar_gArchive;
    uint32_t size = 0;
    const uint8_t *bytes = archive.base ? archivememberat(archive.base, archive.size, member, &size) : nullptr;
    if (!bytes)
        FATALERROR("%s: the car model is missing from the car archive\n", member);
    const char *why = nullptr;
    CarGeoModel *model = R3DCar_ParseGeo(bytes, size, &why);
    if (!model)
        FATALERROR("%s: damaged car model: %s\n", member, why);
    return model;
}

// Normals.

namespace {

constexpr int32_t kNormalMaxVertices = 125;
constexpr int32_t kNormalMaxPolys = 65;
constexpr int32_t kPolysPerVertex = 8;
constexpr int32_t kNeighbourReach = 12;  // 1/256 units, per coordinate
constexpr int32_t kBodyParts = 20;

// The vertex limit keeps buildPartNormals inside its fixed tables. Counting and building both use
// this test, so the room reserved matches the room taken.
bool takesNormals(const CarGeoPart &part) {
    return part.polyCount > 0 && part.vertexCount <= kNormalMaxVertices && part.polyCount <= kNormalMaxPolys;
}

// Parts whose polygons never smooth a neighbour, and parts that take no
// neighbours' polygons.
bool lendsNormals(int32_t slot) {
    return slot < kBodyParts && slot != 0 && slot != 2 && slot != 9 && slot != 10 && slot != 11;
}
// Slots 0 and 11 borrow without lending; slots 2, 9 and 10 and those from 20 up do neither.
bool borrowsNormals(int32_t slot) { return slot != 2 && slot != 9 && slot != 10 && slot < kBodyParts; }

Vec3 edge(const PackedVertex &from, const PackedVertex &to) {
    // Scaling by 256 turns 1/256 units into 16.16. Edges are made unit length before the cross
    // product, so a large triangle counts no more than a small one and the products stay small.
    Vec3 e = {(to.x - from.x) * 256, (to.y - from.y) * 256, (to.z - from.z) * 256};
    Fix_Normalize(e);
    return e;
}

Vec3 cross(const Vec3 &a, const Vec3 &b) {
    return {fixmul(a.y, b.z) - fixmul(a.z, b.y), fixmul(a.z, b.x) - fixmul(a.x, b.z),
            fixmul(a.x, b.y) - fixmul(a.y, b.x)};
}

Vec3 triangleNormal(const PackedVertex &a, const PackedVertex &b, const PackedVertex &c) {
    Vec3 n = cross(edge(a, b), edge(a, c));
    Fix_Normalize(n);
    return n;
}

Vec3 faceNormal(const CarGeoPart &part, const CarGeoPoly &poly) {
    const PackedVertex *v = part.vertices;
    Vec3 n = triangleNormal(v[poly.v[0]], v[poly.v[1]], v[poly.v[2]]);
    // A quad is split along the diagonal from corner 0 to corner 2 and its halves are averaged, so
    // a bent one gets the direction in between. The reversed flag then flips the finished normal.
    if (!(poly.flags & kCarPolyTriangle)) {
        const Vec3 m = triangleNormal(v[poly.v[0]], v[poly.v[2]], v[poly.v[3]]);
        n = {(n.x + m.x) / 2, (n.y + m.y) / 2, (n.z + m.z) / 2};
        Fix_Normalize(n);
    }
    if (poly.flags & kCarPolyReversed)
        n = {-n.x, -n.y, -n.z};
    return n;
}

// A vertex in model space, 1/256 units.
struct Point {
    int32_t x, y, z;
};
Point modelPoint(const CarGeoPart &part, const PackedVertex &v) {
    // Origins are 16.16 and vertices 1/256 units, hence the shift: an origin of 1.5 is 98304,
    // which becomes 384.
    return {v.x + (part.origin.x >> 8), v.y + (part.origin.y >> 8), v.z + (part.origin.z >> 8)};
}

bool within(const Point &a, const Point &b) {
    auto close = [](int32_t d) { return d >= -kNeighbourReach && d <= kNeighbourReach; };
    return close(a.x - b.x) && close(a.y - b.y) && close(a.z - b.z);
}

void add(Vec3 &sum, const Vec3 &n) { sum = {sum.x + n.x, sum.y + n.y, sum.z + n.z}; }

// The normals of the polygons of the other parts lying near the point.
void addNeighbours(const CarGeoModel &model, int32_t own, const Point &point, Vec3 &sum) {
    for (int32_t slot = 0; slot < kBodyParts; ++slot) {
        const CarGeoPart *other = model.parts[slot];
        if (slot == own || !lendsNormals(slot) || !other || !other->polys)
            continue;
        for (int32_t i = 0; i < other->polyCount; ++i) {
            const CarGeoPoly &poly = other->polys[i];
            const int corners = cornersOf(poly);
            for (int k = 0; k < corners; ++k) {
                if (within(point, modelPoint(*other, other->vertices[poly.v[k]]))) {
                    add(sum, faceNormal(*other, poly));
                    // One near corner is enough; going on would add the same polygon again for
                    // each further corner in reach.
                    break;
                }
            }
        }
    }
}

void buildPartNormals(const CarGeoModel &model, int32_t slot, Vec3 *out) {
    const CarGeoPart &part = *model.parts[slot];
    // Inside the part, polygons are matched to vertices by index, so two vertices at the same spot
    // are not smoothed together; other parts are matched by position. A vertex takes its first
    // eight own polygons and ignores the rest.
    int32_t members[kNormalMaxVertices][kPolysPerVertex];
    int32_t memberCount[kNormalMaxVertices] = {};
    for (int32_t i = 0; i < part.polyCount; ++i) {
        const CarGeoPoly &poly = part.polys[i];
        for (int k = 0; k < cornersOf(poly); ++k) {
            const int32_t v = poly.v[k];
            if (v < kNormalMaxVertices && memberCount[v] < kPolysPerVertex)
                members[v][memberCount[v]++] = i;
        }
    }
    for (int32_t v = 0; v < part.vertexCount; ++v) {
        Vec3 sum = {0, 0, 0};
        for (int32_t m = 0; m < memberCount[v]; ++m)
            add(sum, faceNormal(part, part.polys[members[v][m]]));
        if (borrowsNormals(slot))
            addNeighbours(model, slot, modelPoint(part, part.vertices[v]), sum);
        Fix_Normalize(sum);
        Fix_ClampUnit(sum);
        // The test is on the part's own x, not the model's. The sideways component is dropped
        // after normalising, so the stored normal can be shorter than unit length.
        if (part.vertices[v].x == 0)
            sum.x = 0;
        out[v] = sum;
    }
}

}  // namespace

int32_t R3DCar_NormalsNeeded(const CarGeoModel &model) {
    int32_t needed = 0;
    for (const CarGeoPart *part : model.parts)
        if (part && takesNormals(*part))
            needed += part->vertexCount;
    return needed;
}

int32_t R3DCar_BuildNormals(CarGeoModel &model) {
    // All or nothing: when the pool lacks room, the model is refused before a part is touched. A
    // second call on the same model takes a second slice of the pool.
    if (R3DCar_gNormalCount + R3DCar_NormalsNeeded(model) > kCarNormals)
        return 0;
    for (int32_t slot = 0; slot < kCarGeoParts; ++slot) {
        CarGeoPart *part = model.parts[slot];
        if (!part || !takesNormals(*part))
            continue;
        Vec3 *out = &R3DCar_gNormals[R3DCar_gNormalCount];
        buildPartNormals(model, slot, out);
        part->normals = out;
        R3DCar_gNormalCount += part->vertexCount;
    }
    return 1;
}
