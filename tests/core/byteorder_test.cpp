#include "core/core.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>

namespace {

TEST(ByteOrder, WritesAndReadsTheLowBytesInEachOrder) {
    const struct {
        int32_t n;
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
        // Reading the written bytes back gives the low n bytes, unaligned too.
        const uint32_t low = c.n == 4 ? 0x11223344u : 0x11223344u & ((1u << (8 * c.n)) - 1);
        std::array<uint8_t, 6> shifted{};
        std::copy(c.big.begin(), c.big.end(), shifted.begin() + 1);
        EXPECT_EQ(getbigendian(shifted.data() + 1, c.n), low) << "n " << c.n;
        EXPECT_EQ(getlittleendian(c.little.data(), c.n), low) << "n " << c.n;
    }
}

}  // namespace
