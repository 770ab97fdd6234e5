#include "core/core.h"

#include <array>
#include <gtest/gtest.h>

namespace {

TEST(ByteOrder, WritesTheLowBytesInEachOrder) {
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
    }
}

}  // namespace
