#include "core/core.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace {

TEST(Rand, SequencesFollowFromTheSeedAlone) {
    const struct {
        uint32_t seed;
        uint32_t first[5];
    } cases[] = {
        {0, {0x559a51ed, 0x274ea7f5, 0xe827f7e0, 0x76b65632, 0x7f1b3feb}},
        {12345, {0x559b7343, 0x27529ca2, 0xe8328458, 0x76ce1240, 0x7f4ab807}},
        // w5 starts at 0xFFFFFFFF: the first step's counter carries into w4.
        {0x9020c49b, {0xb65eed8f, 0xf9fec8ae, 0x6f52f9ce, 0x66d71a8a, 0x5f5cc89c}},
    };
    for (const auto &c : cases) {
        randnext();  // whatever came before must not matter
        randseed(c.seed);
        for (uint32_t want : c.first)
            EXPECT_EQ(randnext(), want) << "seed " << c.seed;
    }
}

TEST(Rand, LongRunFromSeedZero) {
    randseed(0);
    uint32_t r = 0;
    for (int i = 0; i < 1000; ++i)
        r = randnext();
    EXPECT_EQ(r, 0x9213d468u);
}

}  // namespace
