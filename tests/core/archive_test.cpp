/*
 * Byte-exact packs in two layouts, C0 FB and BIGF, are built by hand and run through the archive
 * lookup functions, and packed data headers through packedsize and unpack. Both fixtures hold the
 * same three entries, so one table of lookups, checklookups, serves both and differs only in where
 * the first member starts. The later archive tests alter or truncate a fixture to reach the bounds
 * checks. The last ones feed output of the writers back to the readers, which ties the two sides
 * to one format.
 */
#include "core/core.h"
#include "tools/writers/compress.h"
#include "tools/writers/packwriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The list form adds raw bytes with no terminator, while the string form below also copies the
// closing NUL, since directory names are NUL-terminated. "abc.bin" therefore takes 8 bytes.
void append(Bytes &b, std::initializer_list<uint8_t> bytes) { b.insert(b.end(), bytes); }
void append(Bytes &b, const char *s) { b.insert(b.end(), s, s + std::strlen(s) + 1); }

// C0 FB: three entries (the second repeats the first's name in capitals)
// ending at 42, members "one", "tw", "3" behind them.
Bytes c0fbfixture() {
    // Big-endian header: magic, a length of 0x26 = 38, and 3 entries. The length counts from byte
    // 4, so it covers the 2 count bytes and entries of 14, 14 and 8 bytes (3 offset, 3 size, then
    // the name), and the directory ends at 4 + 38 = 42. A changed name moves this length and the
    // member offsets 0x2A, 0x2D and 0x2F.
    Bytes b = {0xC0, 0xFB, 0x00, 0x26, 0x00, 0x03};
    append(b, {0x00, 0x00, 0x2A, 0x00, 0x00, 0x03});
    append(b, "abc.bin");
    append(b, {0x00, 0x00, 0x2D, 0x00, 0x00, 0x02});
    append(b, "ABC.BIN");
    append(b, {0x00, 0x00, 0x2F, 0x00, 0x00, 0x01});
    append(b, "z");
    b.insert(b.end(), {'o', 'n', 'e', 't', 'w', '3'});
    return b;
}

// "BIGF": the same three entries with four-byte fields, ending at 58.
Bytes bigffixture() {
    // After the magic come the pack size 64, the entry count 3 and the directory end 0x3A = 58,
    // each four bytes, big-endian. That end is 16 header bytes plus entries of 16, 16 and 10; the
    // six member bytes then bring the pack to 64.
    Bytes b = {'B', 'I', 'G', 'F', 0, 0, 0, 64, 0, 0, 0, 3, 0x00, 0x00, 0x00, 0x3A};
    append(b, {0, 0, 0, 0x3A, 0, 0, 0, 3});
    append(b, "abc.bin");
    append(b, {0, 0, 0, 0x3D, 0, 0, 0, 2});
    append(b, "ABC.BIN");
    append(b, {0, 0, 0, 0x3F, 0, 0, 0, 1});
    append(b, "z");
    b.insert(b.end(), {'o', 'n', 'e', 't', 'w', '3'});
    return b;
}

struct Lookup {
    const char *name;  // NULL: by index
    // Matters only when name is NULL; the rows with a name pass 0.
    int index;
    int entry;  // which entry (0..2) is found, -1 for none
};

// "zz", "abc" and "abc.bin2" each share a beginning with a stored name, so a prefix match in
// either direction would show up here. The second entry can be reached only by index, because its
// name folds to the first one's.
const Lookup kLookups[] = {
    {"abc.bin", 0, 0}, {"ABC.BIN", 0, 0}, {"Abc.Bin", 0, 0},  // case folded, first of two wins
    {"z", 0, 2},       {"Z", 0, 2},       {"zz", 0, -1},     {"abc", 0, -1},   {"abc.bin2", 0, -1}, {"", 0, -1},
    {nullptr, 0, 0},   {nullptr, 1, 1},   {nullptr, 2, 2},   {nullptr, 3, -1}, {nullptr, -1, -1},
};

// firstmember is the directory end of the pack. The members lie back to back with sizes 3, 2 and
// 1, so they start at +0, +3 and +5: 42, 45, 47 or 58, 61, 63.
void checklookups(const Bytes &pack, uint32_t firstmember) {
    const uint32_t offsets[] = {firstmember, firstmember + 3, firstmember + 5};
    const uint32_t sizes[] = {3, 2, 1};
    const char *names[] = {"abc.bin", "ABC.BIN", "z"};
    for (const auto &l : kLookups) {
        SCOPED_TRACE(l.name ? l.name : ("index " + std::to_string(l.index)).c_str());
        // Preset to a value no entry has, so the zeros checked on a miss prove that archivefind
        // clears both outputs itself.
        uint32_t offset = 99, size = 99;
        const char *found = archivefind(pack.data(), pack.size(), l.name, l.index, &offset, &size);
        if (l.entry < 0) {
            EXPECT_EQ(found, nullptr);
            EXPECT_EQ(offset, 0u);
            EXPECT_EQ(size, 0u);
            continue;
        }
        // A failed ASSERT leaves this function, so the remaining lookups are skipped; found is not
        // compared as a string while null.
        ASSERT_NE(found, nullptr);
        EXPECT_STREQ(found, names[l.entry]);
        EXPECT_EQ(offset, offsets[l.entry]);
        EXPECT_EQ(size, sizes[l.entry]);
        if (l.name) {
            EXPECT_EQ(archivememberat(pack.data(), pack.size(), l.name), pack.data() + offsets[l.entry]);
            EXPECT_EQ(archiveindexdata(pack.data(), pack.size(), l.name), pack.data() + offsets[l.entry]);
            EXPECT_EQ(archiveindexoffset(pack.data(), pack.size(), l.name), offsets[l.entry]);
        } else {
            uint32_t membersize = 0;
            EXPECT_EQ(archivemember(pack.data(), pack.size(), l.index, &membersize), pack.data() + offsets[l.entry]);
            EXPECT_EQ(membersize, sizes[l.entry]);
        }
    }
    EXPECT_EQ(archivemember(pack.data(), pack.size(), 3), nullptr);
    EXPECT_EQ(archivememberat(pack.data(), pack.size(), "missing"), nullptr);
    EXPECT_EQ(archiveindexoffset(pack.data(), pack.size(), "missing"), 0u);
    // Either out-pointer may be NULL.
    EXPECT_NE(archivefind(pack.data(), pack.size(), "z", 0, nullptr, nullptr), nullptr);
}

TEST(Archive, KindAndDirectoryEnd) {
    const Bytes c0fb = c0fbfixture(), bigf = bigffixture();
    EXPECT_EQ(archivekind(c0fb.data(), c0fb.size()), 1);
    EXPECT_EQ(archivedirsize(c0fb.data(), c0fb.size()), 42u);
    EXPECT_EQ(archivekind(bigf.data(), bigf.size()), 2);
    EXPECT_EQ(archivedirsize(bigf.data(), bigf.size()), 58u);
    const Bytes other = {'B', 'I', 'G', 'G', 0, 0};
    EXPECT_EQ(archivekind(other.data(), other.size()), 0);
    EXPECT_EQ(archivedirsize(other.data(), other.size()), 0u);
    EXPECT_EQ(archivekind(nullptr, 100), 0);
    EXPECT_EQ(archivekind(bigf.data(), 3), 0);  // too short for the magic
}

TEST(Archive, C0fbLookups) { checklookups(c0fbfixture(), 42); }

TEST(Archive, BigfLookups) { checklookups(bigffixture(), 58); }

TEST(Archive, DirectoryLengthTwoHoldsNoEntries) {
    Bytes pack = c0fbfixture();
    // This is the low byte of the length. A length of 2 covers just the count field, so the
    // directory ends at 4 + 2 = 6, although the count still says 3: the length bounds the search,
    // not the count alone.
    pack[3] = 2;
    EXPECT_EQ(archivefind(pack.data(), pack.size(), nullptr, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(archivememberat(pack.data(), pack.size(), "abc.bin"), nullptr);
}

TEST(Archive, OnlyAsciiLettersAreFolded) {
    Bytes pack = {0xC0, 0xFB, 0x00, 0x06, 0x00, 0x01, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0xE4, 0x00};
    // 0xE4 and 0xC4 differ only in bit 0x20, as the two cases of an ASCII letter do. Folding by
    // that bit without a check for A to Z would make the second lookup succeed.
    EXPECT_NE(archivefind(pack.data(), pack.size(), "\xE4", 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(archivefind(pack.data(), pack.size(), "\xC4", 0, nullptr, nullptr), nullptr);
}

TEST(Archive, StaysInsideThePack) {
    const Bytes pack = bigffixture();
    // A directory cut short: entries whose name runs past the given length
    // are not read.
    for (size_t len = 0; len < 58; ++len) {
        // "z" is the last entry and its NUL is byte 57, so each length below 58 cuts the directory
        // before that entry is complete.
        Bytes cut(pack.begin(), pack.begin() + len);
        uint32_t offset = 7, size = 7;
        const char *found = archivefind(cut.data(), cut.size(), "z", 0, &offset, &size);
        EXPECT_EQ(found, nullptr) << len;
        EXPECT_EQ(offset, 0u);
    }
    // The directory is whole but a member runs past the end: the entry is
    // found, the member's address is not given.
    Bytes cut(pack.begin(), pack.begin() + 62);
    // With 62 bytes left, "abc.bin" at 58 to 60 still fits, but "z" needs byte 63. archivefind
    // reports the size stored in the entry, 1, while archivememberat returns null and sets the
    // size to 0.
    uint32_t size = 7;
    EXPECT_NE(archivefind(cut.data(), cut.size(), "z", 0, nullptr, &size), nullptr);
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(archivememberat(cut.data(), cut.size(), "z", &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_NE(archivememberat(cut.data(), cut.size(), "abc.bin"), nullptr);
    // A directory end past the pack's end.
    Bytes big = pack;
    // Byte 12 is the top byte of the big-endian directory end, which becomes 0x7F00003A. Asking
    // for index 3 makes the search go past the last real entry.
    big[12] = 0x7F;
    EXPECT_EQ(archivefind(big.data(), big.size(), nullptr, 3, nullptr, nullptr), nullptr);
}

TEST(Archive, WritersMakePacksTheLookupsRead) {
    // The list holds a mixed-case name, an empty member and a repeated name. By name "car.bin"
    // gives the first, 1000 bytes; the one-byte member behind it is reached only through index 3.
    const std::vector<writers::PackMember> members = {{"car.bin", Bytes(1000, 7)},
                                                      {"Shape.fsh", {1, 2, 3}},
                                                      {"empty", {}},
                                                      {"car.bin", {9}}};
    for (auto write : {writers::writeBigf, writers::writeC0fb}) {
        const Bytes pack = write(members);
        uint32_t size = 0;
        const uint8_t *m = archivememberat(pack.data(), pack.size(), "SHAPE.FSH", &size);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(Bytes(m, m + size), members[1].data);
        m = archivememberat(pack.data(), pack.size(), "car.bin", &size);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(size, 1000u);
        ASSERT_NE(archivemember(pack.data(), pack.size(), 3, &size), nullptr);
        EXPECT_EQ(size, 1u);
        EXPECT_NE(archivefind(pack.data(), pack.size(), "empty", 0, nullptr, nullptr), nullptr);
        EXPECT_EQ(archivemember(pack.data(), pack.size(), 4), nullptr);
    }
}

TEST(PackedData, PackedSize) {
    const struct {
        Bytes header;
        uint32_t size;
    } cases[] = {
        {{0x10, 0xFB, 0x01, 0x02, 0x03}, 0x010203},
        {{0x10, 0x32, 0x00, 0x01, 0x00}, 256},
        {{0x30, 0xFB, 0x00, 0x00, 0x09}, 9},
        {{0x32, 0xFB, 0x00, 0x00, 0x09}, 9},
        {{0x34, 0xFB, 0x00, 0x00, 0x09}, 9},
        {{0x46, 0xFB, 0x00, 0x00, 0x09}, 9},
        {{0x4A, 0xFB, 0x00, 0x00, 0x09}, 9},
        {{0x4B, 0xFB, 0x00, 0x00, 0x09}, 9},  // bit 0 is not part of the method
        {{0x11, 0xFB, 0x00, 0x00, 0x09, 0x00, 0x00, 0x05}, 9},  // bytes 2 to 4 whatever bit 0 says
        {{0x10, 0xFA, 0x00, 0x00, 0x09}, 0},  // second byte neither 0xFB nor 0x32
        {{0x10, 0x00, 0x00, 0x00, 0x09}, 0},
        {{0x12, 0xFB, 0x00, 0x00, 0x09}, 0},  // unknown method
        {{0x00, 0xFB, 0x00, 0x00, 0x09}, 0},
        {{0x10, 0xFB, 0x00, 0x00}, 0},  // shorter than a header
    };
    // The unpacked size is big-endian in bytes 2 to 4: 01 02 03 gives 0x010203. Zero is the answer
    // for each header that is refused, so a caller cannot tell a refusal from a stored size of 0.
    for (const auto &c : cases)
        EXPECT_EQ(packedsize(c.header.data(), c.header.size()), c.size) << int(c.header[0]);
    EXPECT_EQ(packedsize(nullptr, 5), 0u);
}

TEST(PackedData, UnpackDispatchesAndRefusesUnknownHeaders) {
    const Bytes data = {'l', 'a', 'p', 's', 's', 's', 's', 's', 'x'};
    for (uint8_t method : {0x10, 0x30, 0x32, 0x34, 0x46, 0x4A}) {
        Bytes packed = writers::packWith(method, data);
        Bytes out(data.size());
        EXPECT_EQ(unpack(packed.data(), packed.size(), out.data(), out.size()), data.size()) << int(method);
        EXPECT_EQ(out, data);
    }
    // Only the second header byte is spoiled and the packed data stays valid. The 0xEE filling
    // shows that unpack refuses before it writes anything to the output.
    Bytes packed = writers::packLz(data.data(), data.size());
    packed[1] = 0xFA;
    Bytes out(data.size(), 0xEE);
    EXPECT_EQ(unpack(packed.data(), packed.size(), out.data(), out.size()), 0u);
    EXPECT_EQ(out, Bytes(data.size(), 0xEE));
}

}  // namespace
