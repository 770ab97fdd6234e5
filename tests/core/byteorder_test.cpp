/*
 * Checks the helpers that store and load integers in big-endian and little-endian byte order, at
 * widths from zero to four bytes. Literal byte arrays pin down the order, and a value written by a
 * put helper is then read back by the matching load helper.
 */
#include "core/core.h"

#include <array>
#include <gtest/gtest.h>

namespace {

TEST(ByteOrder, WritesTheLowBytesInEachOrder) {
    const struct {
        int32_t n;
        // The 0xEE filler shows which bytes were left alone: for n = 3 only the low three bytes of
        // 0x11223344 may appear, and the fifth byte never changes.
        std::array<uint8_t, 5> big, little;
    } cases[] = {
        {0, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE}, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
        {1, {0x44, 0xEE, 0xEE, 0xEE, 0xEE}, {0x44, 0xEE, 0xEE, 0xEE, 0xEE}},
        {3, {0x22, 0x33, 0x44, 0xEE, 0xEE}, {0x44, 0x33, 0x22, 0xEE, 0xEE}},
        {4, {0x11, 0x22, 0x33, 0x44, 0xEE}, {0x44, 0x33, 0x22, 0x11, 0xEE}},
    };
    for (const auto &c : cases) {
        std::array<uint8_t, 5> out;
        out.fill(0xEE);
        putbigendian(out.data(), 0x11223344, c.n);
        EXPECT_EQ(out, c.big) << "n " << c.n;
        out.fill(0xEE);
        putlittleendian(out.data(), 0x11223344, c.n);
        EXPECT_EQ(out, c.little) << "n " << c.n;
    }
}

TEST(ByteOrder, ReadsLittleEndianFieldsAtAnyAddress) {
    const uint8_t bytes[] = {0xEE, 0x44, 0x33, 0x22, 0x81};
    EXPECT_EQ(getlittleendian(bytes + 1, 0), 0u);
    EXPECT_EQ(getlittleendian(bytes + 1, 3), 0x223344u);
    EXPECT_EQ(loadle32(bytes + 1), 0x81223344u);
    EXPECT_EQ(loadles32(bytes + 1), int32_t(0x81223344u));
    // Bytes 0x22, 0x81 give 0x8122, whose top bit is set, so the result must be negative and not
    // 33058.
    EXPECT_EQ(loadles16(bytes + 3), int16_t(0x8122));
    uint8_t out[4];
    putlittleendian(out, 0xA1B2C3D4, 4);
    EXPECT_EQ(loadle32(out), 0xA1B2C3D4u);
}

TEST(ByteOrder, ReadsBigEndianValuesOfEachWidthAtAnyAddress) {
    const uint8_t bytes[] = {0xEE, 0xAC, 0x44, 0x01, 0x02};
    EXPECT_EQ(loadbe16(bytes + 1), 0xAC44u);
    EXPECT_EQ(loadbe24(bytes + 1), 0xAC4401u);
    EXPECT_EQ(loadbe32(bytes + 1), 0xAC440102u);
    uint8_t out[4];
    putbigendian(out, 0xA1B2C3D4, 4);
    EXPECT_EQ(loadbe32(out), 0xA1B2C3D4u);
}

}  // namespace
