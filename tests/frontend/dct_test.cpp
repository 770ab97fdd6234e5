// The movie player's picture decoder and its rules: a hand-coded DC-only
// picture to its exact pixels, the multipliers, the inverse transform
// against the textbook formula, a picture coded by our writer decoded back,
// damaged pictures as a table, the tile layout, the frame-drop rule and
// the keys that stop a movie.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "frontend/dct.h"
#include "frontend/showdct_internal.h"
#include "tests/core/rasterfixture.h"
#include "tools/writers/dctmovie.h"

namespace {

// Bits into 16-bit little-endian words, most significant first.
class Bits {
public:
    // Appends the low n bits of value, highest first, so a code reads in the source as it lies in
    // the stream. Higher bits of value are dropped, and the returned reference lets calls be
    // chained.
    Bits &put(uint32_t value, int32_t n) {
        for (int32_t i = n - 1; i >= 0; --i)
            bits_.push_back((value >> i & 1) != 0);
        return *this;
    }
    // The mask keeps ten bits of two's complement, so -16 goes in as 0x3F0 and -512 as 0x200. The
    // two bits 10 then end the block, which makes a DC-only block 12 bits long.
    Bits &dcOnly(int32_t dc) { return put(uint32_t(dc) & 0x3FF, 10).put(0b10, 2); }
    // The order is fixed: Cr, Cb, then the four luma blocks, top row first. Six blocks of 12 bits
    // make 72 bits for a macroblock.
    Bits &macroblock(int32_t cr, int32_t cb, const int32_t (&y)[4]) {
        dcOnly(cr).dcOnly(cb);
        for (int32_t d : y)
            dcOnly(d);
        return *this;
    }
    std::vector<uint8_t> bytes() const {
        // Rounds up to whole 16-bit words and leaves the spare bits 0: 72 + 10 bits need 6 words,
        // or 12 bytes. With no bits put, the result is empty.
        std::vector<uint8_t> out((bits_.size() + 15) / 16 * 2, 0);
        for (size_t i = 0; i < bits_.size(); ++i)
            if (bits_[i]) {
                // Stream bit 0 is bit 15 of word 0. The low byte is stored first, so that bit
                // lands in the top of byte 1, and stream bit 8 in the top of byte 0.
                const size_t word = i / 16, bit = 15 - i % 16;
                out[2 * word + bit / 8] |= uint8_t(1u << (bit % 8));
            }
        return out;
    }

private:
    std::vector<bool> bits_;
};

struct Decoded {
    int32_t macroblocks = 0;
    std::vector<uint32_t> picture;
};

// Runs both stages, bits to tokens and tokens to picture. A negative capacity offers the whole
// token buffer; a smaller one tests what happens when the tokens run out.
Decoded decode(const std::vector<uint8_t> &coded, int32_t width, int32_t height, int32_t quality = 1,
               int32_t capacity = -1) {
    std::vector<uint16_t> tokens(size_t(width * height));
    Decoded d;
    // One 32-bit word holds two pixels. The zero fill matters: a macroblock that was not decoded
    // can be told from a decoded one because its words are still 0.
    d.picture.assign(size_t(width * height / 2), 0);
    const int32_t n = dctdecodetokens(coded.data(), int32_t(coded.size()), tokens.data(),
                                      capacity < 0 ? int32_t(tokens.size()) : capacity);
    // The quantiser is state shared between calls, so it has to be set before the picture is
    // decoded; otherwise the scale of an earlier test would apply.
    dctsetquant(quality);
    d.macroblocks = dctdecodepicture(tokens.data(), n, d.picture.data(), width, height);
    return d;
}

struct PixelPair {
    uint16_t left, right;
    bool operator==(const PixelPair &) const = default;
};

PixelPair pixels(uint32_t pair, int32_t format = 16) {
    PixelPair p{};
    // A fatal ASSERT needs a function returning void, so a refused format is only recorded here
    // and the zeroed pair is returned.
    EXPECT_TRUE(dctpixelpair(pair, format, p.left, p.right));
    return p;
}

TEST(DctPicture, DcOnlyBlocksGiveTheirExactPixels) {
    struct Case {
        const char *what;
        int32_t cr, cb, y[4];
        PixelPair expected[4];  // a pair of each luma block, as RGB 5:6:5
    };
    const Case cases[] = {
        {"grey levels", 0, 0, {8, -16, 80, -512}, {{0x8C31, 0x8410}, {0x83F0, 0x7BEF}, {0x9CB3, 0x94B2}, {0, 0}}},
        {"red difference",
         80,
         0,
         {8, 8, 8, 8},
         {{0xA3B1, 0xA3B0}, {0xA3B1, 0xA3B0}, {0xA3B1, 0xA3B0}, {0xA3B1, 0xA3B0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The ten bits of 511 are the end-of-picture code, which follows the last macroblock.
        const Decoded d = decode(Bits().macroblock(c.cr, c.cb, c.y).put(511, 10).bytes(), 16, 16);
        ASSERT_EQ(d.macroblocks, 1);
        for (int32_t row = 0; row < 16; ++row)
            for (int32_t pair = 0; pair < 8; ++pair) {
                // Eight pairs make a row and four pairs cross a block, so row 9, pair 5 belongs to
                // block 1 * 2 + 1 = 3.
                const int32_t block = (row / 8) * 2 + pair / 4;
                EXPECT_EQ(pixels(d.picture[size_t(row * 8 + pair)]), c.expected[block]) << row << " " << pair;
            }
    }
    // DC 8 is a sample of 1 everywhere (stored + 64), in every luma byte.
    const Decoded ones = decode(Bits().macroblock(0, 0, {8, 8, 8, 8}).bytes(), 16, 16);
    // From the top byte down a word holds left luma, right luma, Cb and Cr. Luma 1 is stored as 65
    // = 0x41 and chroma 0 as 64 = 0x40.
    for (uint32_t pair : ones.picture)
        EXPECT_EQ(pair, 0x41414040u);
    // RGB 5:5:5 rounds the left pixel and truncates the right one too.
    EXPECT_EQ(pixels(ones.picture[0], 15), (PixelPair{0x4611, 0x4210}));
    uint16_t l = 0, r = 0;
    EXPECT_FALSE(dctpixelpair(ones.picture[0], 24, l, r));
}

// A multiplier is a cosine scale times quality times matrix entry times 4096, rounded and divided
// by 65536. An entry of 16 at quality 1 cancels the division, leaving the bare scale: 5906 is 8192
// / (sqrt 2 * cos(pi / 16)).
TEST(DctPicture, MultipliersFollowTheQuantiserMatrixTransposed) {
    dctsetquant(1);
    EXPECT_EQ(dctmultiplier(0, 0), 8192);
    EXPECT_EQ(dctmultiplier(0, 1), 5906);  // W(1, 0) = 16
    EXPECT_EQ(dctmultiplier(1, 1), 4258);
    // The product is about 36.6 thousand million, beyond 32 bits, hence the 64-bit cast on the
    // first factor.
    EXPECT_EQ(dctmultiplier(7, 7), (int64_t(107619) * 83 * 4096 + 32768) / 65536);
    dctsetquant(5);
    // W(2, 0) = 19 lies at u = 0, v = 2: the matrix is applied transposed.
    EXPECT_EQ(dctmultiplier(0, 2),
              (std::llround(8192.0 / (std::sqrt(2.0) * std::cos(2 * M_PI / 16))) * 5 * 19 * 4096 + 32768) / 65536);
    // The DC multiplier stays 8192 at quality 5 as at quality 1: DC is not scaled by the quality.
    EXPECT_EQ(dctmultiplier(0, 0), 8192);
}

// The orthonormal inverse transform of one coefficient, as a sample.
int32_t textbookSample(int32_t u, int32_t v, double f, int32_t x, int32_t y) {
    // These weights make the transform orthonormal. For DC alone they multiply to 1/8, which is
    // why a coefficient of 8 gives a sample of 1. Below, u pairs with y and v with x, so u is the
    // vertical frequency.
    auto c = [](int32_t n) { return n == 0 ? std::sqrt(1.0 / 8) : 0.5; };
    return int32_t(
        std::floor(c(u) * c(v) * f * std::cos((2 * y + 1) * u * M_PI / 16) * std::cos((2 * x + 1) * v * M_PI / 16)));
}

TEST(DctPicture, TheInverseTransformMatchesTheTextbookWithinRounding) {
    struct Case {
        int32_t zigzag, level, quality;
    };
    for (const Case c :
         {Case{1, 12, 2}, Case{2, -9, 3}, Case{4, 7, 2}, Case{9, 5, 4}, Case{20, -6, 2}, Case{63, 3, 8}}) {
        SCOPED_TRACE(c.zigzag);
        // A luma block with this one coefficient; the others DC only.
        Bits bits;
        // The first luma block gets a DC of 0 without an end code, because its one AC coefficient
        // still has to follow.
        bits.dcOnly(0).dcOnly(0).put(0, 10);
        // 000001 is the escape code, followed by a 16-bit run and level. The run counts the zeros
        // skipped after DC, so zigzag position 1 needs run 0 and position 63 needs run 62.
        bits.put(0b000001, 6).put(dcttoken(c.zigzag - 1, c.level), 16).put(0b10, 2);
        bits.dcOnly(0).dcOnly(0).dcOnly(0);
        const Decoded d = decode(bits.bytes(), 16, 16, c.quality);
        ASSERT_EQ(d.macroblocks, 1);
        const int32_t at = kDctZigzag[c.zigzag], u = at / 8, v = at % 8;
        // The matrix index has u and v swapped, matching the transposed multipliers. A matrix
        // entry of 16 cancels the 16 below, so level 12 at quality 2 would give 24.
        const double f = double(c.level) * c.quality * kDctIntraMatrix[v * 8 + u] / 16.0;
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x) {
                const uint32_t pair = d.picture[size_t(y * 8 + x / 2)];
                const int32_t sample = int32_t(x % 2 ? pair >> 16 & 0xFF : pair >> 24) - 64;
                // Stored samples span 0 to 127, so the expected value is clamped to -64..63 before
                // comparing. A difference of 1 is allowed for the decoder's integer rounding.
                EXPECT_NEAR(sample, std::clamp(textbookSample(u, v, f, x, y), -64, 63), 1) << x << "," << y;
            }
    }
}

// A smooth picture with detail: diagonal bands over a gradient.
writers::Canvas testPicture(int32_t w, int32_t h) {
    writers::Canvas c(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // At 48 by 32 the remainders never wrap (x * 3 reaches 141, y * 4 reaches 124), so red
            // and green are smooth ramps. Only blue jumps, in diagonal bands six pixels wide.
            const int32_t r = 40 + x * 3 % 180, g = 60 + y * 4 % 150, b = ((x + y) / 6 % 2) ? 200 : 50;
            c.pixels[size_t(y * w + x)] = 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
        }
    return c;
}

TEST(DctPicture, AWrittenPictureDecodesBackCloseToItsSamples) {
    const writers::MoviePicture p = writers::moviePicture(testPicture(48, 32));
    for (int32_t quality : {1, 4}) {
        SCOPED_TRACE(quality);
        const Decoded d = decode(writers::dctCodedPicture(p, quality), 48, 32, quality);
        ASSERT_EQ(d.macroblocks, 6);
        double lumaError = 0, chromaError = 0;
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 48; ++x) {
                const uint32_t pair = d.picture[size_t(y * 24 + x / 2)];
                lumaError +=
                    std::abs(int32_t(x % 2 ? pair >> 16 & 0xFF : pair >> 24) - 64 - p.luma[size_t(y * 48 + x)]);
                // Chroma has half the resolution both ways, so each sample is compared once, at
                // the top left of its 2 by 2 pixels.
                if (x % 2 == 0 && y % 2 == 0) {
                    const size_t c = size_t(y / 2 * 24 + x / 2);
                    chromaError += std::abs(int32_t(pair & 0xFF) - 64 - p.cr[c]);
                    chromaError += std::abs(int32_t(pair >> 8 & 0xFF) - 64 - p.cb[c]);
                }
            }
        // The limits are on the mean absolute error, in sample steps. The coarser quantiser of
        // quality 4 loses more, so it gets the wider limit.
        EXPECT_LT(lumaError / (48 * 32), quality == 1 ? 0.8 : 2.0);
        EXPECT_LT(chromaError / (24 * 16 * 2), quality == 1 ? 0.8 : 2.0);
    }
}

TEST(DctPicture, DamagedPicturesKeepTheirWholeMacroblocksOnly) {
    const int32_t y[4] = {8, 8, 8, 8};
    // Two macroblocks and the end code are 154 bits, padded to 20 bytes.
    const std::vector<uint8_t> good = Bits().macroblock(0, 0, y).macroblock(0, 0, y).put(511, 10).bytes();
    auto truncated = [&](size_t bytes) { return std::vector<uint8_t>(good.begin(), good.begin() + bytes); };
    struct Case {
        const char *what;
        std::vector<uint8_t> coded;
        int32_t capacity;
        int32_t macroblocks;
    };
    // Sixteen bytes hold 128 bits, one macroblock of 72 and part of the next; eight hold only 64.
    // A ninth byte is the low half of a word, whose stream bits come after those of the missing
    // high half, so it completes nothing. A DC-only block takes two tokens, a macroblock 12:
    // capacity 20 fits one, 11 none. Run 62 fits straight after DC, but not after another
    // coefficient.
    const Case cases[] = {
        {"whole", good, -1, 2},
        {"no bits", {}, -1, 0},
        {"cut inside the second macroblock", truncated(16), -1, 1},
        {"cut inside the first", truncated(8), -1, 0},
        {"an odd byte", truncated(9), -1, 0},
        {"end of picture at the second macroblock", Bits().macroblock(0, 0, y).put(511, 10).bytes(), -1, 1},
        {"end of picture inside it", Bits().macroblock(0, 0, y).dcOnly(0).put(511, 10).bytes(), -1, 1},
        {"a run past the block",
         Bits()
             .macroblock(0, 0, y)
             .put(0, 10)
             .put(0b0101, 4)
             .put(0, 1)
             .put(0b000001, 6)
             .put(dcttoken(62, 1), 16)
             .put(0b10, 2)
             .bytes(),
         -1, 1},
        {"no such code", Bits().macroblock(0, 0, y).put(0, 10).put(0, 16).put(0, 16).bytes(), -1, 1},
        {"too few tokens for both", good, 20, 1},
        {"too few tokens for one", good, 11, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded d = decode(c.coded, 32, 16, 1, c.capacity);
        EXPECT_EQ(d.macroblocks, c.macroblocks);
        // A row is 16 pairs wide, so macroblock m starts at pair 8 * m. A refused one must leave
        // its first word at 0.
        for (int32_t m = 0; m < 2; ++m)
            EXPECT_EQ(d.picture[size_t(m * 8)], m < c.macroblocks ? 0x41414040u : 0u) << m;
    }
    // Tokens from anywhere: a run past the block is refused by the macroblock too.
    std::vector<uint16_t> tokens = {dcttoken(0, 8), dcttoken(40, 1), dcttoken(30, 1), kDctEndOfBlock};
    uint32_t rows[16 * 8] = {};
    dctsetquant(1);
    EXPECT_EQ(dctdecodemacroblock(tokens.data(), int32_t(tokens.size()), rows, 8), 0);
}

TEST(DctPicture, PictureChunksOfAnUnusableSizeAreRefused) {
    const writers::MoviePicture p = writers::moviePicture(testPicture(32, 16));
    const std::vector<uint8_t> chunk = writers::dctPictureChunk(p, 2, 0);
    int32_t w = 0, h = 0;
    ASSERT_TRUE(dctpicturesize(chunk.data(), int32_t(chunk.size()), w, h));
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 16);
    EXPECT_FALSE(dctpicturesize(chunk.data(), kDctHeaderBytes - 1, w, h));
    // In turn: zero, negative, not a multiple of 16, and a multiple of 16 that is too large.
    for (int32_t bad : {0, -16, 24, 336}) {
        std::vector<uint8_t> c = chunk;
        // The field is 16 bits, low byte first: 336 = 0x150 is written as 0x50, 0x01.
        c[0x0C] = uint8_t(bad), c[0x0D] = uint8_t(bad >> 8);
        EXPECT_FALSE(dctpicturesize(c.data(), int32_t(c.size()), w, h)) << bad;
    }
    std::vector<uint16_t> tokens(32 * 16);
    std::vector<uint32_t> picture(32 * 8);
    EXPECT_EQ(dctdecodeframe(chunk.data(), int32_t(chunk.size()), 32, 16, tokens.data(), picture.data()), 2);
    EXPECT_EQ(dctdecodeframe(chunk.data(), kDctHeaderBytes - 1, 32, 16, tokens.data(), picture.data()), 0);
}

TEST(DctPicture, BlitConvertsPairsIntoTheClipRectangle) {
    startrasterlayer(640, 480, 16);
    const Decoded d = decode(Bits().macroblock(0, 0, {8, -16, 80, -512}).bytes(), 16, 16);
    WIND *surface = newwindow(8, 8, 16, 0);
    ASSERT_NE(surface, nullptr);
    selectwindow(surface);
    // The fill comes before the clip is narrowed, so column 0 keeps 0x1234 unless the blit writes
    // outside its clip.
    fillclip(0x1234);
    setclip(1, 0, 8, 8);
    // The picture's corner at (-6, -4): the surface's columns 0..3 are the
    // picture's 6..9, across the boundary of its left and right blocks,
    // and its rows 4..7 the bottom blocks' first rows.
    EXPECT_EQ(dctblit(d.picture.data(), 16, 16, -6, -4), 0);
    setclip(0, 0, 8, 8);
    EXPECT_EQ(readpixel(0, 0), 0x1234u);  // outside the clip rectangle
    EXPECT_EQ(readpixel(1, 0), 0x8410u);  // top-left block, a right pixel
    EXPECT_EQ(readpixel(2, 0), 0x83F0u);  // top-right block, a left pixel
    // Surface (1, 5) is picture (7, 9), the bottom-left block's right pixel; (3, 7) is picture (9,
    // 11), in the black bottom-right block.
    EXPECT_EQ(readpixel(1, 5), 0x94B2u);
    EXPECT_EQ(readpixel(3, 7), 0u);
    freewindow(surface);
    WIND *deep = newwindow(8, 8, 32, 0);
    ASSERT_NE(deep, nullptr);
    selectwindow(deep);
    // A 32-bit surface is refused with -2, since the blit cannot write its pixels there.
    EXPECT_EQ(dctblit(d.picture.data(), 16, 16, 0, 0), -2);
    freewindow(deep);
}

TEST(DctPlayer, TilesCoverThePictureAtTwiceItsSizeCentred) {
    DctTileQuad quads[kDctMaxTiles];
    ASSERT_EQ(dcttilelayout(320, 240, quads), 20);  // 5 x 4
    EXPECT_EQ(quads[0].x0, 0.0f);
    EXPECT_EQ(quads[0].y0, 0.0f);
    EXPECT_EQ(quads[4].x1, 640.0f);
    EXPECT_EQ(quads[4].s1, 1.0f);
    // The last row shows 240 mod 64 = 48 rows of its textures.
    EXPECT_EQ(quads[15].y0, 384.0f);
    // The cut row starts at 384 and shows 48 rows doubled, 96 pixels, less one: 479. Its texture
    // edge stops half a texel short too, at 47.5, while full tiles end at exactly 1.
    EXPECT_EQ(quads[19].y1, 479.0f);
    EXPECT_EQ(quads[19].t1, 47.5f / 64);
    EXPECT_EQ(quads[14].t1, 1.0f);
    // A narrower picture is centred and its last column cut.
    ASSERT_EQ(dcttilelayout(304, 128, quads), 10);
    // Doubled, the picture is 608 by 256, so the margins are (640 - 608) / 2 = 16 and (480 - 256)
    // / 2 = 112.
    EXPECT_EQ(quads[0].x0, 16.0f);
    EXPECT_EQ(quads[0].y0, 112.0f);
    EXPECT_EQ(quads[4].x1, 16.0f + 608 - 1);
    EXPECT_EQ(quads[4].s1, 47.5f / 64);
    EXPECT_EQ(quads[9].y1, 112.0f + 256);
    // A picture wider than 320 would not fit on the 640-pixel screen when doubled, and gives no
    // tiles.
    EXPECT_EQ(dcttilelayout(336, 240, quads), 0);
}

TEST(DctPlayer, AFrameTwoOrMoreBehindTheSoundIsDropped) {
    struct Case {
        int32_t shown, streamTime;
        DctFrameAction action;
    };
    // Only the difference counts: 0 or less waits, 1 shows, 2 or more drops. The last case has the
    // picture ahead of the sound, which must wait as well.
    for (const Case c :
         {Case{0, 0, DctFrameAction::kWait}, Case{0, 1, DctFrameAction::kShow}, Case{0, 2, DctFrameAction::kDrop},
          Case{6, 6, DctFrameAction::kWait}, Case{6, 7, DctFrameAction::kShow}, Case{6, 9, DctFrameAction::kDrop},
          Case{7, 6, DctFrameAction::kWait}})
        EXPECT_EQ(dctframeaction(c.shown, c.streamTime), c.action) << c.shown << " " << c.streamTime;
}

TEST(DctPlayer, AnyKeyButTheArrowsStopsAMovie) {
    // Arrow keys arrive as a scan code in the high byte with a zero low byte. A key value of 0
    // must not stop the movie either.
    for (int32_t key : {0, 0x4800, 0x4B00, 0x4D00, 0x5000})
        EXPECT_FALSE(dctkeystopsmovie(key)) << key;
    // 0x4700, just below the up arrow's 0x4800, shows that the arrows are told apart by exact code
    // and not as a range of extended keys.
    for (int32_t key : {13, 27, int32_t(' '), int32_t('y'), 0x3B00, 0x4700})
        EXPECT_TRUE(dctkeystopsmovie(key)) << key;
}

}  // namespace
