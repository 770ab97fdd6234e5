/*
 * Looks members up in a pack held in memory, and recognises packed data and hands it to its
 * decoder. Lookups by name or position go through archivefind, which walks the directory entry by
 * entry, and memberaddress turns its result into a pointer after checking the member against the
 * pack's length. For packed data, decoderfor checks the header and picks the decoder, and both
 * packedsize and unpack rely on it, so they accept the same headers. Nothing is kept between
 * calls; returned pointers point into the caller's buffer and last only as long as it does.
 */
#include "archive.h"

#include "byteorder.h"
#include "decomp.h"

#include <cstring>

namespace {

uint32_t be16(const uint8_t *p) { return loadbe16(p); }
uint32_t be24(const uint8_t *p) { return loadbe24(p); }
uint32_t be32(const uint8_t *p) { return loadbe32(p); }

char foldcase(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Both names are NUL-terminated; only ASCII letters are folded.
bool samename(const char *name, const char *entry) {
    // Stops at the end of name or at the first difference, so entry is never read past its NUL.
    // The final test is true only if both ended together: "car" against "CARS" stops at NUL
    // against 's' and fails.
    for (; *name && foldcase(*name) == foldcase(*entry); ++name, ++entry) {
    }
    return foldcase(*name) == foldcase(*entry);
}

// An entry is an offset and a size, each fieldsize bytes long, followed by a NUL-terminated name,
// so entries vary in length and can only be reached by walking from the first.
struct DirLayout {
    size_t first;  // offset of the first entry
    size_t fieldsize;  // bytes of each of offset and size
};

}  // namespace

int archivekind(const void *base, size_t len) {
    const uint8_t *p = static_cast<const uint8_t *>(base);
    if (!p)
        return 0;
    if (len >= 2 && p[0] == 0xC0 && p[1] == 0xFB)
        return 1;
    if (len >= 4 && p[0] == 'B' && p[1] == 'I' && p[2] == 'G' && p[3] == 'F')
        return 2;
    return 0;
}

uint32_t archivedirsize(const void *base, size_t len) {
    const uint8_t *p = static_cast<const uint8_t *>(base);
    switch (archivekind(base, len)) {
    // Kind 1 stores a 16-bit length counted from offset 4, so a stored 0x0010 puts the end at 20.
    // Kind 2 stores the end itself. Neither is checked against len here; archivefind does its own
    // checks.
    case 1: return len >= 4 ? be16(p + 2) + 4 : 0;
    case 2: return len >= 16 ? be32(p + 12) : 0;
    default: return 0;
    }
}

const char *archivefind(const void *base, size_t len, const char *name, int index, uint32_t *offset, uint32_t *size) {
    if (offset)
        *offset = 0;
    if (size)
        *size = 0;
    const int kind = archivekind(base, len);
    if (!kind)
        return nullptr;
    const uint8_t *p = static_cast<const uint8_t *>(base);
    // The first name thus starts at 6 + 2 * 3 = 12 in kind 1 and at 16 + 2 * 4 = 24 in kind 2.
    const DirLayout layout = kind == 1 ? DirLayout{6, 3} : DirLayout{16, 4};
    const size_t dirend = archivedirsize(base, len);
    size_t at = layout.first;
    for (int count = 0; at < dirend; ++count) {
        const size_t namestart = at + 2 * layout.fieldsize;
        // The offset and size fields end where the name starts, so this one test covers reading
        // them too.
        if (namestart >= len)
            return nullptr;
        const char *entryname = reinterpret_cast<const char *>(p + namestart);
        // Searching only up to len proves the name ends inside the pack, which samename and
        // callers using the returned name need.
        const void *nul = std::memchr(entryname, 0, len - namestart);
        if (!nul)
            return nullptr;
        const bool match = name ? samename(name, entryname) : count == index;
        if (match) {
            const uint8_t *fields = p + at;
            if (offset)
                *offset = layout.fieldsize == 3 ? be24(fields) : be32(fields);
            if (size)
                *size = layout.fieldsize == 3 ? be24(fields + 3) : be32(fields + 4);
            return entryname;
        }
        // The next entry follows the NUL directly: a two-letter name at 12 has its NUL at 14, and
        // the next entry starts at 15.
        at = size_t(static_cast<const char *>(nul) - reinterpret_cast<const char *>(p)) + 1;
    }
    return nullptr;
}

namespace {

// The member's address when it lies wholly inside the pack.
const uint8_t *memberaddress(const void *base, size_t len, const char *name, int index, uint32_t *size) {
    uint32_t offset = 0, membersize = 0;
    if (size)
        *size = 0;
    if (!archivefind(base, len, name, index, &offset, &membersize))
        return nullptr;
    // Written without adding the two, since a 32-bit sum could wrap and look small. With len 100
    // and offset 60, a size of 50 is refused because only 40 bytes remain; an empty member at the
    // very end is accepted.
    if (offset > len || membersize > len - offset)
        return nullptr;
    if (size)
        *size = membersize;
    return static_cast<const uint8_t *>(base) + offset;
}

}  // namespace

const uint8_t *archivememberat(const void *base, size_t len, const char *name, uint32_t *size) {
    // archivefind takes a NULL name as a lookup by index, so without this test a NULL here would
    // return the first member.
    return name ? memberaddress(base, len, name, 0, size) : nullptr;
}

const uint8_t *archiveindexdata(const void *base, size_t len, const char *name, uint32_t *size) {
    return archivememberat(base, len, name, size);
}

uint32_t archiveindexoffset(const void *base, size_t len, const char *name) {
    uint32_t offset = 0;
    return name && archivefind(base, len, name, 0, &offset, nullptr) ? offset : 0;
}

const uint8_t *archivemember(const void *base, size_t len, int index, uint32_t *size) {
    return memberaddress(base, len, nullptr, index, size);
}

// ------------------------------------------------------------ packed data

namespace {

using Decoder = uint32_t (*)(const void *, size_t, void *, size_t);

// This and decodehuff fix the fifth argument at 1 so that both functions fit the Decoder type.
uint32_t decodelz(const void *src, size_t srclen, void *dst, size_t dstlen) {
    return unpacklz(src, srclen, dst, dstlen, 1);
}
uint32_t decodehuff(const void *src, size_t srclen, void *dst, size_t dstlen) {
    return unpackhuff(src, srclen, dst, dstlen, 1);
}

// The decoder of a header's method, or 0 when the header is not packed data.
Decoder decoderfor(const void *data, size_t len) {
    const uint8_t *p = static_cast<const uint8_t *>(data);
    // The length test comes before p[1] is read and also covers the three size bytes that
    // packedsize reads.
    if (!p || len < sizeof(PackedHeader) || (p[1] != 0xFB && p[1] != 0x32))
        return nullptr;
    // Bit 0 is not part of the method, so 0x10 and 0x11 both select decodelz.
    switch (p[0] & 0xFE) {
    case PACK_LZ: return decodelz;
    case PACK_HUFF:
    case PACK_HUFFSUM:
    case PACK_HUFFSUM2: return decodehuff;
    case PACK_PAIRS: return unpackpairs;
    case PACK_RLE: return unpackrle;
    default: return nullptr;
    }
}

}  // namespace

uint32_t packedsize(const void *data, size_t len) {
    return decoderfor(data, len) ? be24(static_cast<const uint8_t *>(data) + 2) : 0;
}

uint32_t unpack(const void *src, size_t srclen, void *dst, size_t dstlen) {
    // The decoder gets the data with its header still in front, not a pointer past it.
    Decoder decode = decoderfor(src, srclen);
    return decode ? decode(src, srclen, dst, dstlen) : 0;
}
