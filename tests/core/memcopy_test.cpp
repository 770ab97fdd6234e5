#include "core/core.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr uint8_t kGuard = 0xEE;

// A guarded, 8-aligned work area; the region under test starts at base + offset.
struct Area {
    alignas(8) uint8_t bytes[256];
    Area() { std::memset(bytes, kGuard, sizeof bytes); }
    uint8_t *at(int offset) { return bytes + 64 + offset; }
};

// Bytes of the pattern 0x44332211 spelled A B C D in memory order.
std::string spell(const uint8_t *p, int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += p[i] >= 0x11 && p[i] <= 0x44 ? char('A' + (p[i] >> 4) - 1) : '?';
    return s;
}

TEST(Fill, PatternBytesLandByTheAlignmentOfEachStore) {
    // Head: 1 byte at an odd address, 2 at 4k + 2, 4 at 8k + 4; then 8-byte
    // stores; then 4, 2 and 1 bytes by the count left.
    const char *want[8] = {
        "ABCDABCDABCDA", "AABABCDABCDAB", "ABABCDABCDABA", "AABCDABCDABCD",
        "ABCDABCDABCDA", "AABABCDABCDAB", "ABABCDABCDABA", "AABCDABCDABCD",
    };
    for (int offset = 0; offset < 8; ++offset) {
        Area a;
        fillmem32(a.at(offset), 13, 0x44332211);
        EXPECT_EQ(spell(a.at(offset), 13), want[offset]) << "offset " << offset;
        EXPECT_EQ(a.at(offset)[-1], kGuard);
        EXPECT_EQ(a.at(offset)[13], kGuard);
    }
    Area a;
    fillmem32(a.at(3), 3, 0x44332211);  // odd byte, then too short for the 4-byte step
    EXPECT_EQ(spell(a.at(3), 3), "AAB");
}

TEST(Fill, UniformFillsAtEveryAlignmentAndLength) {
    for (int offset = 0; offset < 8; ++offset)
        for (int n = 0; n <= 72; ++n) {
            Area f, ones, all, zero;
            fillmem(f.at(offset), n, 0x5A);
            fillmem32(ones.at(offset), n, 0x01010101);  // the 64-bit store path
            fillmem32(all.at(offset), n, 0xFFFFFFFF);  // the 32-bit store path
            zeromem(zero.at(offset), n);
            for (int i = -1; i <= n; ++i) {
                const bool inside = i >= 0 && i < n;
                ASSERT_EQ(f.at(offset)[i], inside ? 0x5A : kGuard) << offset << " " << n << " " << i;
                ASSERT_EQ(ones.at(offset)[i], inside ? 0x01 : kGuard) << offset << " " << n;
                ASSERT_EQ(all.at(offset)[i], inside ? 0xFF : kGuard) << offset << " " << n;
                ASSERT_EQ(zero.at(offset)[i], inside ? 0x00 : kGuard) << offset << " " << n;
            }
        }
}

// The sizes of the stores of a fill or the passes of a copier, in order, at
// a destination address and count: 1, 2 and 4 bytes towards an 8-aligned
// address as the count allows (when alignFirst), 32 and 8 bytes while the
// count lasts, then 4, 2 and 1 bytes by the count left.
template <typename Step>
void inPasses(uintptr_t address, int32_t n, bool alignFirst, Step step) {
    auto take = [&](int size) {
        step(size);
        address += uintptr_t(size);
        n -= size;
    };
    if (alignFirst)
        for (int size = 1; size <= 4; size *= 2)
            if ((address & uintptr_t(size)) && n >= size)
                take(size);
    for (int size : {32, 8})
        while (n >= size)
            take(size);
    for (int size = 4; size >= 1; size /= 2)
        if (n & size)
            take(size);
}

// The fill as its stores lay it down; every store starts with the pattern's
// low byte (the 8-byte stores hold the pattern twice).
void storesOfTheFill(uint8_t *p, int32_t n, uint32_t pattern) {
    inPasses(reinterpret_cast<uintptr_t>(p), n, true, [&](int size) {
        for (int i = 0; i < size; ++i)
            p[i] = uint8_t(pattern >> (8 * (i % 4)));
        p += size;
    });
}

TEST(Fill, PatternsOfDifferentBytesAtEveryAlignmentAndLength) {
    std::vector<int32_t> lengths;
    for (int32_t n = 0; n <= 200; ++n)
        lengths.push_back(n);
    for (int32_t n : {255, 256, 1000, 1283, 4099})
        lengths.push_back(n);
    for (uint32_t pattern : {0x44332211u, 0x12341234u, 0x00FF00FFu, 0xFF000000u})
        for (int offset = 0; offset < 8; ++offset)
            for (int32_t n : lengths) {
                std::vector<uint8_t> got(4200 + 80, kGuard), want(got);
                uint8_t *const g = got.data() + (64 - reinterpret_cast<uintptr_t>(got.data()) % 64) + offset;
                uint8_t *const w = want.data() + (64 - reinterpret_cast<uintptr_t>(want.data()) % 64) + offset;
                fillmem32(g, n, pattern);
                storesOfTheFill(w, n, pattern);
                ASSERT_EQ(std::memcmp(g - 8, w - 8, size_t(n) + 16), 0)
                    << std::hex << pattern << std::dec << " offset " << offset << " n " << n;
            }
}

TEST(Fill, NegativeCountFillsNothing) {
    Area a;
    fillmem(a.at(0), -5, 1);
    zeromem(a.at(0), -1);
    for (uint8_t b : a.bytes)
        EXPECT_EQ(b, kGuard);
}

void numbered(Area &a) {
    for (int i = 0; i < 256; ++i)
        a.bytes[i] = static_cast<uint8_t>(i * 7 + 1);
}

// Restores the processor flags that choose movemem's copier.
struct FlagsGuard {
    int32_t mmx = Cpu_gHasMmx, family5 = Cpu_gFamily5;
    ~FlagsGuard() {
        Cpu_gHasMmx = mmx;
        Cpu_gFamily5 = family5;
    }
};

TEST(Copy, MovememHandlesEveryOverlapWithEachCopier) {
    FlagsGuard keep;
    const struct { int32_t mmx, family5; } copiers[] = {{1, 1}, {0, 1}, {0, 0}};
    const int lengths[] = {0, 1, 2, 3, 7, 8, 9, 31, 32, 33, 64, 100};
    for (const auto &c : copiers) {
        Cpu_gHasMmx = c.mmx;
        Cpu_gFamily5 = c.family5;
        for (int src = 0; src < 8; ++src)
            for (int shift = -40; shift <= 40; ++shift)
                for (int n : lengths) {
                    Area got, want;
                    numbered(got);
                    numbered(want);
                    movemem(got.at(src), got.at(src + shift), n);
                    std::memmove(want.at(src + shift), want.at(src), n);
                    ASSERT_EQ(std::memcmp(got.bytes, want.bytes, sizeof got.bytes), 0)
                        << "mmx " << c.mmx << " fpu " << c.family5 << " src " << src << " shift " << shift << " n "
                        << n;
                }
    }
}

// A forward copier as its passes read and write: each chunk is read whole
// before it is written, so a destination overlapping the source from above
// sees some source bytes only after they were overwritten.
void passesOfTheCopier(uint8_t *d, const uint8_t *s, int32_t n, uintptr_t alignWhen) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(d);
    inPasses(address, n, (address & alignWhen) != 0, [&](int size) {
        uint8_t chunk[32];
        for (int i = 0; i < size; ++i)
            chunk[i] = s[i];
        for (int i = 0; i < size; ++i)
            d[i] = chunk[i];
        d += size;
        s += size;
    });
}

TEST(Copy, ForwardCopiersOverlappingFromAboveRepeatByTheirPasses) {
    using Copier = void (*)(void *, const void *, int32_t);
    const struct {
        Copier copy;
        uintptr_t alignWhen;  // the word copier aligns only a destination that is not 4-aligned
    } copiers[] = {{copymemword, 3}, {copymemfpu, 7}, {copymemmmx, 7}};
    for (const auto &c : copiers)
        for (int src = 0; src < 8; ++src)
            for (int shift = -40; shift <= 40; ++shift)
                for (int n : {1, 2, 3, 7, 8, 9, 31, 32, 33, 64, 100}) {
                    Area got, want;
                    numbered(got);
                    numbered(want);
                    c.copy(got.at(src + shift), got.at(src), n);
                    if (shift > 0 && shift < n)
                        passesOfTheCopier(want.at(src + shift), want.at(src), n, c.alignWhen);
                    else
                        std::memmove(want.at(src + shift), want.at(src), size_t(n));
                    ASSERT_EQ(std::memcmp(got.bytes, want.bytes, sizeof got.bytes), 0)
                        << "align " << c.alignWhen << " src " << src << " shift " << shift << " n " << n;
                }
}

TEST(Copy, DestinationJustAboveTheSourceCopiesBackwards) {
    uint8_t b[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    movemem(b, b + 1, 9);  // a forward copy would smear the first byte
    EXPECT_EQ(std::vector<uint8_t>(b, b + 10), (std::vector<uint8_t>{1, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    movemem(b + 1, b, 9);
    EXPECT_EQ(std::vector<uint8_t>(b, b + 10), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 9}));
    movemem(b, b, 10);
    EXPECT_EQ(b[0], 1);
}

TEST(Copy, ForwardCopiersTakeTheDestinationFirst) {
    using Copier = void (*)(void *, const void *, int32_t);
    for (Copier copy : {Copier{copymemword}, Copier{copymemfpu}, Copier{copymemmmx}})
        for (int dst = 0; dst < 8; ++dst)
            for (int n : {1, 5, 12, 45, 77}) {
                Area from, to;
                numbered(from);
                copy(to.at(dst), from.at(3), n);
                ASSERT_EQ(std::memcmp(to.at(dst), from.at(3), n), 0) << dst << " " << n;
                ASSERT_EQ(to.at(dst)[-1], kGuard);
                ASSERT_EQ(to.at(dst)[n], kGuard);
            }
    Area from, to;
    numbered(from);
    rowopaque8(from.at(0), to.at(1), 20);  // source first
    EXPECT_EQ(std::memcmp(to.at(1), from.at(0), 20), 0);
}

}  // namespace
