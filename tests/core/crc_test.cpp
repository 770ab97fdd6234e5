/*
 * Checks the 16-bit CRC and the 12-byte trailer that carries it after a block's data. The trailer
 * is written by the tools' appendCrcf and read back by hascrcf, crcvalid and crchook, so writer
 * and reader are tested against each other. crchook strips a good trailer, leaves a block without
 * one alone, and frees a block whose CRC does not match.
 */
#include "core/core.h"
#include "tools/writers/packwriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(Crc, KnownStrings) {
    // The empty string shows the starting value, 0xFBC7, since no byte has changed it.
    const struct {
        const char *text;
        uint16_t crc;
    } cases[] = {{"", 0xFBC7}, {"a", 0x7A7B}, {"123456789", 0x7905}, {"CRCF", 0x1248}};
    for (const auto &c : cases)
        EXPECT_EQ(crc16(c.text, std::strlen(c.text)), c.crc) << c.text;
    // From 0 the table gives the published check value of CRC-16/ARC.
    EXPECT_EQ(crc16more(0, "123456789", 9), 0xBB3D);
    // A CRC can be continued: feeding the first result in as the start gives the same value as one
    // pass.
    EXPECT_EQ(crc16more(crc16("1234", 4), "56789", 5), 0x7905);
}

TEST(Crc, TrailerWriter) {
    Bytes data = {'a'};
    writers::appendCrcf(data);
    // After the magic come four zero bytes, then the CRC 0x7A7B as a little-endian 32-bit word.
    const Bytes expected = {'a', 'C', 'R', 'C', 'F', 0, 0, 0, 0, 0x7B, 0x7A, 0, 0};
    EXPECT_EQ(data, expected);
}

class CrcHook : public ::testing::Test {
protected:
    void SetUp() override {
        // Drops whatever manager an earlier test left, so that each test starts with an empty one.
        releasememory();
        ASSERT_GT(initmemory(256, 1 << 20), 0);
    }
    void TearDown() override { releasememory(); }

    static MemBlock *block(const Bytes &bytes) {
        MemBlock *b = allocblock("data.bin", int32_t(bytes.size()), 0);
        // An empty vector may have a null data pointer, which memcpy must not be given.
        if (b && !bytes.empty())
            std::memcpy(hdrdata(b), bytes.data(), bytes.size());
        return b;
    }
};

Bytes withtrailer(Bytes data) {
    writers::appendCrcf(data);
    return data;
}

Bytes damaged(Bytes data, size_t at, uint8_t value) {
    data[at] = value;
    return data;
}

TEST_F(CrcHook, AcceptsAndRefusesTrailers) {
    // Five data bytes and the trailer make 17. Counted from the end, the CRC word starts at 4 and
    // the unread bytes at 8.
    const Bytes good = withtrailer({'t', 'r', 'a', 'c', 'k'});
    const struct {
        const char *what;
        Bytes bytes;
        int hastrailer, valid;
        int32_t keptsize;  // -1: the block is refused and freed
    } cases[] = {
        {"data with a good trailer", good, 1, 1, 5},
        {"a lone trailer over no bytes", withtrailer({}), 1, 1, 0},
        {"no trailer", {'p', 'l', 'a', 'i', 'n'}, 0, 1, 5},
        {"eleven bytes are never a trailer", Bytes(good.begin() + 6, good.end()), 0, 1, 11},
        {"a damaged byte before the trailer", damaged(good, 2, 'X'), 1, 0, -1},
        {"a damaged CRC", damaged(good, good.size() - 4, 0x00), 1, 0, -1},
        {"the CRC's upper half not zero", damaged(good, good.size() - 1, 0x01), 1, 0, -1},
        {"the bytes after the magic are not read", damaged(good, good.size() - 6, 0x77), 1, 1, 5},
        {"the magic one byte off", Bytes(good.begin(), good.end() - 1), 0, 1, 16},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        MemBlock *b = block(c.bytes);
        ASSERT_NE(b, nullptr);
        // Taken before crchook, which may free the block; afterwards the address serves only as a
        // look-up key.
        void *data = hdrdata(b);
        EXPECT_EQ(hascrcf(b), c.hastrailer);
        EXPECT_EQ(crcvalid(b), c.valid);
        MemBlock *kept = crchook(b, "data.bin", 0);
        if (c.keptsize < 0) {
            EXPECT_EQ(kept, nullptr);
            EXPECT_EQ(findblockdata(data), nullptr);
        } else {
            ASSERT_EQ(kept, b);
            EXPECT_EQ(hdrsize(kept), c.keptsize);
            EXPECT_EQ(std::memcmp(hdrdata(kept), c.bytes.data(), size_t(c.keptsize)), 0);
            freeblock(kept);
        }
    }
    EXPECT_EQ(crchook(nullptr, "missing.bin", 0), nullptr);
    EXPECT_EQ(hascrcf(nullptr), 0);
}

}  // namespace
