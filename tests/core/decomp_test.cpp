#include "core/core.h"
#include "tools/writers/compress.h"
#include "tools/writers/sampledata.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes header(uint8_t method, uint32_t size) {
    return {method, 0xFB, uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)};
}

Bytes cat(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes text(const std::string &s) { return Bytes(s.begin(), s.end()); }

// A bit stream written as '0' and '1' characters (spaces ignored), most
// significant bit first, padded with zero bits to whole bytes.
Bytes bits(const std::string &s) {
    Bytes out;
    int n = 0;
    for (char c : s) {
        if (c == ' ')
            continue;
        if (n % 8 == 0)
            out.push_back(0);
        if (c == '1')
            out.back() |= uint8_t(0x80 >> (n % 8));
        ++n;
    }
    return out;
}

std::string repeat(const std::string &s, int n) {
    std::string out;
    while (n-- > 0)
        out += s;
    return out;
}

using Decoder = uint32_t (*)(const void *, size_t, void *, size_t);

uint32_t lz(const void *s, size_t sl, void *d, size_t dl) { return unpacklz(s, sl, d, dl); }
uint32_t huff(const void *s, size_t sl, void *d, size_t dl) { return unpackhuff(s, sl, d, dl); }

struct Case {
    const char *what;
    Decoder decode;
    Bytes packed;
    Bytes expected;  // empty with ok false: the stream must be refused
    bool ok = true;
};

// Decodes into a buffer with guard bytes after the header's size and checks
// the result, the output and that the guard is untouched.
void check(const Case &c) {
    SCOPED_TRACE(c.what);
    const uint32_t size = (uint32_t(c.packed[2]) << 16) | (c.packed[3] << 8) | c.packed[4];
    Bytes dst(size + 16, 0xEE);
    uint32_t got = c.decode(c.packed.data(), c.packed.size(), dst.data(), size);
    if (!c.ok) {
        EXPECT_EQ(got, 0u);
    } else {
        ASSERT_EQ(got, c.expected.size());
        EXPECT_EQ(Bytes(dst.begin(), dst.begin() + got), c.expected);
    }
    for (size_t i = size; i < dst.size(); ++i)
        ASSERT_EQ(dst[i], 0xEE) << "write past the output at " << i;
}

TEST(Unpack, LzCommands) {
    const Case cases[] = {
        {"end command alone", lz, cat(header(0x10, 0), {0xFC}), {}},
        {"end command with one literal", lz, cat(header(0x10, 1), {0xFD, 'A'}), text("A")},
        {"one literal, offset 1, length 10", lz, cat(header(0x10, 11), {0x1D, 0x00, 'x', 0xFC}), Bytes(11, 'x')},
        {"3-byte form: two literals, offset 2, length 4", lz, cat(header(0x10, 6), {0x80, 0x80, 0x01, 'a', 'b', 0xFC}),
         text("ababab")},
        {"4-byte form: three literals, offset 3, length 6", lz,
         cat(header(0x10, 9), {0xC3, 0x00, 0x02, 0x01, 'x', 'y', 'z', 0xFC}), text("xyzxyzxyz")},
        {"4-byte form: length from bits 2-3 and b3", lz,
         cat(header(0x10, 1 + 261), {0xC5, 0x00, 0x00, 0x00, 'r', 0xFC}), Bytes(262, 'r')},
        {"literal runs of 4 and 8", lz,
         cat(header(0x10, 12), cat(cat({0xE0}, text("abcd")), cat({0xE1}, text("efghijkl")))), text("abcdefghijkl")},
        {"match before the output's start", lz, cat(header(0x10, 3), {0x00, 0x00, 0xFC}), {}, false},
        {"literals cut short", lz, cat(header(0x10, 4), {0xE0, 'a', 'b'}), {}, false},
        {"no end command", lz, cat(header(0x10, 4), {0x01, 'a'}), {}, false},
        {"stops at the header's size", lz, cat(header(0x10, 5), {0x1D, 0x00, 'x', 0xFC}), Bytes(5, 'x')},
    };
    for (const auto &c : cases)
        check(c);
}

TEST(Unpack, LzTwoByteOffsetBits) {
    // 0x60 | (length 3 - 3) << 2: offset bits 3 * 256 + 0xFF + 1 = 1024.
    Bytes data = text("0123");
    for (int i = 0; i < 1020; ++i)
        data.push_back(uint8_t(i));
    Bytes packed = header(0x10, uint32_t(data.size() + 3));
    // 1024 literals in runs of 112 and 32, then a match of 3 at offset 1024.
    size_t at = 0;
    while (at < data.size()) {
        size_t run = std::min<size_t>(112, data.size() - at);
        packed.push_back(uint8_t(0xE0 + run / 4 - 1));
        packed.insert(packed.end(), data.begin() + at, data.begin() + at + run);
        at += run;
    }
    packed.insert(packed.end(), {0x60, 0xFF, 0xFC});
    Bytes expected = data;
    expected.insert(expected.end(), {'0', '1', '2'});
    check({"2-byte form at offset 1024", lz, packed, expected});
}

TEST(Unpack, LzSkipsFieldWhenBitZeroIsSet) {
    // The size comes from bytes 5 to 7; bytes 2 to 4 are what packedsize reads.
    const Bytes packed = {0x11, 0xFB, 0x00, 0x00, 0x07, 0x00, 0x00, 0x01, 0xFD, 'A'};
    Bytes dst(8, 0);
    EXPECT_EQ(packedsize(packed.data(), packed.size()), 7u);
    EXPECT_EQ(unpacklz(packed.data(), packed.size(), dst.data(), dst.size()), 1u);
    EXPECT_EQ(dst[0], 'A');
    EXPECT_EQ(unpacklz(packed.data(), packed.size(), nullptr, 0, 0), 1u);
}

// Two codes of length 1: 'A' (0) and the escape 'B' (1). The table is the
// escape byte, count(1) = readnum 6, then 'A' as the 66th unused value after
// 255 (readnum 69) and 'B' as the first after 'A' (readnum 4).
const std::string kTwoCodeTable = "01000010 110 0000100 0101 100";

TEST(Unpack, HuffmanStreams) {
    const Case cases[] = {
        {"literal codes then end", huff, cat(header(0x30, 2), bits(kTwoCodeTable + " 0 0  1 100 1")), text("AA")},
        {"escape with readnum 7 repeats three times", huff,
         cat(header(0x30, 4), bits(kTwoCodeTable + " 0  1 111  1 100 1")), text("AAAA")},
        {"escaped literal", huff, cat(header(0x30, 2), bits(kTwoCodeTable + " 0  1 100 0 01000010  1 100 1")),
         text("AB")},
        {"repeat before any output", huff, cat(header(0x30, 3), bits(kTwoCodeTable + " 1 111  1 100 1")), {}, false},
        {"no end code", huff, cat(header(0x30, 9), bits(kTwoCodeTable + " 0 0 0")), {}, false},
        // Counts 1 at each length 1..8 and 2 at length 9 (readnum 5 and 6),
        // symbols 1..10 (readnum 5, then readnum 4 nine times); 9 has code
        // 111111110 and the escape 10 has 111111111.
        {"codes longer than eight bits", huff,
         cat(header(0x30, 2),
             bits("00001010 101 101 101 101 101 101 101 101 110  101 100 100 100 100 100 100 100 100 100"
                  " 111111110 0  111111111 100 1")),
         Bytes{9, 1}},
        {"code space never full", huff, cat(header(0x30, 1), bits("00000000" + repeat("100", 16))), {}, false},
        {"counts overfill the code space", huff, cat(header(0x30, 1), bits("00000000 111")), {}, false},
    };
    for (const auto &c : cases)
        check(c);
}

TEST(Unpack, HuffmanRunningSums) {
    // Codes for 0x01 (0) and the escape 0x42 (1): 0x01 is the second unused
    // value after 255 (readnum 5), 0x42 the 65th after 0x01 (readnum 68).
    const std::string stream = "01000010 110 101 0000100 0100  0 0 0  1 100 1";
    struct {
        uint8_t method, second;
        Bytes expected;
    } cases[] = {
        {0x30, 0xFB, {1, 1, 1}},
        {0x32, 0xFB, {1, 2, 3}},
        {0x34, 0xFB, {1, 3, 6}},
        {0x34, 0x32, {1, 1, 1}},  // the passes need 0xFB
    };
    for (const auto &c : cases) {
        Bytes packed = cat({c.method, c.second, 0, 0, 3}, bits(stream));
        Bytes dst(3);
        ASSERT_EQ(unpackhuff(packed.data(), packed.size(), dst.data(), dst.size()), 3u);
        EXPECT_EQ(dst, c.expected) << "method " << int(c.method);
    }
}

TEST(Unpack, PairStreams) {
    Decoder pairs = unpackpairs;
    // Escape 0xFF; 0x80 = "ab", 0x81 = (0x80, 'c'), 0x82 = (escape, 'z').
    const Bytes table = {0xFF, 3, 0x80, 'a', 'b', 0x81, 0x80, 'c', 0x82, 0xFF, 'z'};
    const Case cases[] = {
        {"nested pairs expand depth first", pairs, cat(header(0x46, 6), cat(table, {0x81, 'x', 0x80, 0xFF, 0x00})),
         text("abcxab")},
        {"escaped bytes stand for themselves", pairs,
         cat(header(0x46, 2), cat(table, {0xFF, 0xFF, 0xFF, 0x80, 0xFF, 0x00})), Bytes{0xFF, 0x80}},
        {"the escape inside a pair", pairs, cat(header(0x46, 2), cat(table, {0x82, 0xFF, 0x00})), Bytes{0xFF, 'z'}},
        {"no end code", pairs, cat(header(0x46, 4), cat(table, {0x81})), {}, false},
        {"table cut short", pairs, cat(header(0x46, 1), {0xFF, 3, 0x80, 'a'}), {}, false},
        {"a pair made of itself",
         pairs,
         cat(header(0x46, 4), {0xFF, 1, 0x80, 0x80, 0x80, 0x80, 0xFF, 0x00}),
         {},
         false},
        {"a looping pair stops at the size", pairs, cat(header(0x46, 4), {0xFF, 1, 0x80, 'q', 0x80, 0x80}),
         text("qqqq")},
    };
    for (const auto &c : cases)
        check(c);
}

TEST(Unpack, RleStreams) {
    Decoder rle = unpackrle;
    const Case cases[] = {
        {"literals, runs and repeats", rle, cat(header(0x4A, 9), {0x03, 'a', 'b', 'c', 0x44, 'z', 0x82}),
         text("abczzzzzz")},
        {"repeat before any run is zero", rle, cat(header(0x4A, 3), {0x83}), Bytes{0, 0, 0}},
        {"shared high nibble, count 5", rle, cat(header(0x4A, 5), {0xC5, 0x37, 0x12, 0x34}),
         Bytes{0x37, 0x31, 0x32, 0x33, 0x34}},
        {"shared high nibble, count 4", rle, cat(header(0x4A, 4), {0xC4, 0xA0, 0x12, 0x30}),
         Bytes{0xA0, 0xA1, 0xA2, 0xA3}},
        {"shared high nibble, count 0 gives one byte", rle, cat(header(0x4A, 2), {0xC0, 0x5A, 0x01, 'q'}),
         Bytes{0x5A, 'q'}},
        {"a run past the size stops there", rle, cat(header(0x4A, 2), {0x45, 'q'}), text("qq")},
        {"literals cut short", rle, cat(header(0x4A, 3), {0x03, 'a'}), {}, false},
        {"input ends before the size", rle, cat(header(0x4A, 5), {0x42, 'a'}), {}, false},
    };
    for (const auto &c : cases)
        check(c);
}

TEST(Unpack, StopsAtTheSmallerOfHeaderAndOutput) {
    const Bytes data = writers::gameLikeData(5000, 7);
    for (uint8_t method : {0x10, 0x30, 0x32, 0x34, 0x46, 0x4A}) {
        SCOPED_TRACE(int(method));
        const Bytes packed = writers::packWith(method, data);
        Bytes dst(1000 + 8, 0xEE);
        ASSERT_EQ(unpack(packed.data(), packed.size(), dst.data(), 1000), 1000u);
        EXPECT_TRUE(std::equal(dst.begin(), dst.begin() + 1000, data.begin()));
        for (size_t i = 1000; i < dst.size(); ++i)
            ASSERT_EQ(dst[i], 0xEE);
    }
}

// Every cut of the output buffer gives the bytes up to it, whatever command
// the cut falls in: a back-reference behind literals that filled the buffer
// is no reason for 0.
TEST(Unpack, EveryShorterBufferGetsTheBytesUpToItsEnd) {
    // Three literals, then a match three back: "abcabc".
    const Bytes lz = {0x10, 0xFB, 0x00, 0x00, 0x06, 0x03, 0x02, 'a', 'b', 'c', 0xFC};
    for (size_t cut = 0; cut <= 6; ++cut) {
        Bytes dst(8, 0xEE);
        EXPECT_EQ(unpacklz(lz.data(), lz.size(), dst.data(), cut), cut) << cut;
        EXPECT_TRUE(std::equal(dst.begin(), dst.begin() + cut, "abcabc")) << cut;
        EXPECT_EQ(dst[cut], 0xEE) << cut;
    }
    const Bytes data = writers::gameLikeData(700, 9);
    for (uint8_t method : {0x10, 0x30, 0x32, 0x34, 0x46, 0x4A}) {
        const Bytes packed = writers::packWith(method, data);
        for (size_t cut = 0; cut < data.size(); ++cut) {
            Bytes dst(cut + 1, 0xEE);
            ASSERT_EQ(unpack(packed.data(), packed.size(), dst.data(), cut), cut) << int(method) << " cut " << cut;
            ASSERT_TRUE(std::equal(dst.begin(), dst.begin() + cut, data.begin())) << int(method) << " cut " << cut;
            ASSERT_EQ(dst[cut], 0xEE) << int(method) << " cut " << cut;
        }
    }
}

Bytes largeoffsetdata() {
    Bytes d = writers::gameLikeData(70000, 3);
    for (size_t i = 0; i < 70000; i += 7)
        d[i] ^= uint8_t(i);
    d.insert(d.end(), d.begin() + 10, d.begin() + 1200);  // a match 70000 back
    return d;
}

// Byte i appears fib(i) times, shuffled: a Huffman tree of this is deeper
// than 16 levels, so the code lengths must be limited; and its rarest value
// is 0, which the pair packer must not take for a code while 0 is a literal.
Bytes skeweddata() {
    Bytes d;
    uint32_t a = 1, b = 1;
    for (int v = 0; v < 26; ++v) {
        d.insert(d.end(), a, uint8_t(v));
        uint32_t next = a + b;
        a = b;
        b = next;
    }
    uint32_t state = 5;
    for (size_t i = d.size() - 1; i > 0; --i) {
        state = state * 1664525u + 1013904223u;
        std::swap(d[i], d[(state >> 8) % (i + 1)]);
    }
    return d;
}

TEST(Unpack, RoundTripsEveryCompressor) {
    Bytes allvalues;
    for (int r = 0; r < 3; ++r)
        for (int v = 0; v < 256; ++v)
            allvalues.push_back(uint8_t(v * 7 + r));
    const struct {
        const char *what;
        Bytes data;
    } inputs[] = {
        {"empty", {}},
        {"one byte", {0x42}},
        {"one long run", Bytes(5000, 0)},
        {"every byte value", allvalues},
        {"text", text("the quick brown fox jumps over the lazy dog, the quick brown fox")},
        {"game-like", writers::gameLikeData(300000, 11)},
        {"a match from far back", largeoffsetdata()},
        {"skewed byte counts", skeweddata()},
    };
    for (uint8_t method : {0x10, 0x30, 0x32, 0x34, 0x46, 0x4A}) {
        for (const auto &in : inputs) {
            SCOPED_TRACE(std::string(in.what) + ", method " + std::to_string(method));
            const Bytes packed = writers::packWith(method, in.data);
            ASSERT_EQ(packedsize(packed.data(), packed.size()), in.data.size());
            Bytes out(in.data.size() + 1, 0xEE);
            ASSERT_EQ(unpack(packed.data(), packed.size(), out.data(), in.data.size()), in.data.size());
            out.pop_back();
            EXPECT_TRUE(out == in.data);
        }
    }
}

// Output cut anywhere near its end, for the wide table of long output (up to
// three literals a look-up) and the narrow one of short output, with codes
// both within and beyond the table's bits; the running sums cross their
// 16-byte steps at every cut.
TEST(Unpack, HuffmanCutsAnywhereInLongAndShortOutput) {
    Bytes skewed = skeweddata();  // codes up to 16 bits
    skewed.resize(40000);
    const Bytes inputs[] = {writers::gameLikeData(50000, 9), skewed, writers::gameLikeData(3000, 4)};
    for (const Bytes &data : inputs)
        for (uint8_t method : {0x30, 0x32, 0x34}) {
            SCOPED_TRACE("method " + std::to_string(method) + ", " + std::to_string(data.size()) + " bytes");
            const Bytes packed = writers::packWith(method, data);
            for (size_t cut = data.size() - 40; cut <= data.size(); ++cut) {
                Bytes dst(cut + 16, 0xEE);
                ASSERT_EQ(unpackhuff(packed.data(), packed.size(), dst.data(), cut), cut);
                ASSERT_TRUE(std::equal(dst.begin(), dst.begin() + cut, data.begin())) << cut;
                for (size_t i = cut; i < dst.size(); ++i)
                    ASSERT_EQ(dst[i], 0xEE) << "write past the output at " << i;
            }
        }
}

TEST(Unpack, CompressorsShrinkGameLikeData) {
    const Bytes data = writers::gameLikeData(200000, 5);
    for (uint8_t method : {0x10, 0x30, 0x46, 0x4A}) {
        const Bytes packed = writers::packWith(method, data);
        EXPECT_LT(packed.size(), data.size() * 9 / 10) << "method " << int(method);
    }
}

}  // namespace
