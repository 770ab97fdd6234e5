// The movie player's picture decoder: code tables, tokens, dequantisation,
// the inverse transform and the colour conversion.
#include "dct.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "core/core.h"

// Turns a coded movie picture into screen pixels in three stages. dctdecodetokens reads the bit
// stream through lookup tables built on first use and leaves run/level tokens; dctdecodepicture
// runs those through dequantisation and the inverse transform into packed pixel pairs; dctblit
// converts the pairs to the current surface's format. The middle stage depends on shared state:
// dctsetquant must have filled the multipliers for the frame's quality first, because they start
// at zero and the blocks would then come out flat at their DC value.
const DctCode kDctCodes[] = {
    {0b11, 2, 0, 1},  // after a block's first coefficient; "10" ends the block
    {0b011, 3, 1, 1},
    {0b0100, 4, 0, 2},
    {0b0101, 4, 2, 1},
    {0b00101, 5, 0, 3},
    {0b00111, 5, 3, 1},
    {0b00110, 5, 4, 1},
    {0b000110, 6, 1, 2},
    {0b000111, 6, 5, 1},
    {0b000101, 6, 6, 1},
    {0b000100, 6, 7, 1},
    {0b0000110, 7, 0, 4},
    {0b0000100, 7, 2, 2},
    {0b0000111, 7, 8, 1},
    {0b0000101, 7, 9, 1},
    {0b00100110, 8, 0, 5},
    {0b00100001, 8, 0, 6},
    {0b00100101, 8, 1, 3},
    {0b00100100, 8, 3, 2},
    {0b00100111, 8, 10, 1},
    {0b00100011, 8, 11, 1},
    {0b00100010, 8, 12, 1},
    {0b00100000, 8, 13, 1},
    {0b0000001010, 10, 0, 7},
    {0b0000001100, 10, 1, 4},
    {0b0000001011, 10, 2, 3},
    {0b0000001111, 10, 4, 2},
    {0b0000001001, 10, 5, 2},
    {0b0000001110, 10, 14, 1},
    {0b0000001101, 10, 15, 1},
    {0b0000001000, 10, 16, 1},
    {0b000000011101, 12, 0, 8},
    {0b000000011000, 12, 0, 9},
    {0b000000010011, 12, 0, 10},
    {0b000000010000, 12, 0, 11},
    {0b000000011011, 12, 1, 5},
    {0b000000010100, 12, 2, 4},
    {0b000000011100, 12, 3, 3},
    {0b000000010010, 12, 4, 3},
    {0b000000011110, 12, 6, 2},
    {0b000000010101, 12, 7, 2},
    {0b000000010001, 12, 8, 2},
    {0b000000011111, 12, 17, 1},
    {0b000000011010, 12, 18, 1},
    {0b000000011001, 12, 19, 1},
    {0b000000010111, 12, 20, 1},
    {0b000000010110, 12, 21, 1},
    {0b0000000011010, 13, 0, 12},
    {0b0000000011001, 13, 0, 13},
    {0b0000000011000, 13, 0, 14},
    {0b0000000010111, 13, 0, 15},
    {0b0000000010110, 13, 1, 6},
    {0b0000000010101, 13, 1, 7},
    {0b0000000010100, 13, 2, 5},
    {0b0000000010011, 13, 3, 4},
    {0b0000000010010, 13, 5, 3},
    {0b0000000010001, 13, 9, 2},
    {0b0000000010000, 13, 10, 2},
    {0b0000000011111, 13, 22, 1},
    {0b0000000011110, 13, 23, 1},
    {0b0000000011101, 13, 24, 1},
    {0b0000000011100, 13, 25, 1},
    {0b0000000011011, 13, 26, 1},
    {0b00000000011111, 14, 0, 16},
    {0b00000000011110, 14, 0, 17},
    {0b00000000011101, 14, 0, 18},
    {0b00000000011100, 14, 0, 19},
    {0b00000000011011, 14, 0, 20},
    {0b00000000011010, 14, 0, 21},
    {0b00000000011001, 14, 0, 22},
    {0b00000000011000, 14, 0, 23},
    {0b00000000010111, 14, 0, 24},
    {0b00000000010110, 14, 0, 25},
    {0b00000000010101, 14, 0, 26},
    {0b00000000010100, 14, 0, 27},
    {0b00000000010011, 14, 0, 28},
    {0b00000000010010, 14, 0, 29},
    {0b00000000010001, 14, 0, 30},
    {0b00000000010000, 14, 0, 31},
    {0b000000000011000, 15, 0, 32},
    {0b000000000010111, 15, 0, 33},
    {0b000000000010110, 15, 0, 34},
    {0b000000000010101, 15, 0, 35},
    {0b000000000010100, 15, 0, 36},
    {0b000000000010011, 15, 0, 37},
    {0b000000000010010, 15, 0, 38},
    {0b000000000010001, 15, 0, 39},
    {0b000000000010000, 15, 0, 40},
    {0b000000000011111, 15, 1, 8},
    {0b000000000011110, 15, 1, 9},
    {0b000000000011101, 15, 1, 10},
    {0b000000000011100, 15, 1, 11},
    {0b000000000011011, 15, 1, 12},
    {0b000000000011010, 15, 1, 13},
    {0b000000000011001, 15, 1, 14},
    {0b0000000000010011, 16, 1, 15},
    {0b0000000000010010, 16, 1, 16},
    {0b0000000000010001, 16, 1, 17},
    {0b0000000000010000, 16, 1, 18},
    {0b0000000000010100, 16, 6, 3},
    {0b0000000000011010, 16, 11, 2},
    {0b0000000000011001, 16, 12, 2},
    {0b0000000000011000, 16, 13, 2},
    {0b0000000000010111, 16, 14, 2},
    {0b0000000000010110, 16, 15, 2},
    {0b0000000000010101, 16, 16, 2},
    {0b0000000000011111, 16, 27, 1},
    {0b0000000000011110, 16, 28, 1},
    {0b0000000000011101, 16, 29, 1},
    {0b0000000000011100, 16, 30, 1},
    {0b0000000000011011, 16, 31, 1},
};
const int32_t kDctCodeCount = int32_t(sizeof kDctCodes / sizeof kDctCodes[0]);

// Position 2, for example, maps to 8, which is row 1, column 0. Only position 0 maps to index 0,
// so an AC coefficient cannot land on the DC.
const uint8_t kDctZigzag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

const uint8_t kDctIntraMatrix[64] = {
    8,  16, 19, 22, 26, 27, 29, 34,  //
    16, 16, 22, 24, 27, 29, 34, 37,  //
    19, 22, 26, 27, 29, 34, 34, 38,  //
    22, 22, 26, 27, 29, 34, 37, 40,  //
    22, 26, 27, 29, 32, 35, 40, 48,  //
    26, 27, 29, 32, 35, 40, 48, 58,  //
    26, 27, 29, 34, 38, 46, 56, 69,  //
    27, 29, 35, 38, 46, 56, 69, 83,  //
};

namespace {

// ---- code tables ----

constexpr int32_t kFirstBits = 13;
// The longest code has 16 bits plus its sign; without the eight leading zeros 9 bits remain, so a
// longer code would need a larger second table.
constexpr int32_t kSecondBits = 9;
constexpr int32_t kLeadingZeros = 8;  // codes that begin so go through the second table

// kEntryNone has to stay zero: the tables start value-initialised, and an index that no code fills
// must read as "no code".
enum : uint8_t { kEntryNone = 0, kEntryToken, kEntryEscape, kEntrySecond };

struct CodeEntry {
    uint8_t kind;
    uint8_t length;  // bits the code takes, its sign included (after the leading zeros in the second table)
    uint16_t token;
};

// Two levels keep the lookup small: 8192 entries resolve codes of up to 13 bits with sign, and 512
// more serve the longer ones, instead of one table of 131072 for 17 bits.
struct CodeTables {
    std::array<CodeEntry, 1 << kFirstBits> first{};
    std::array<CodeEntry, 1 << kSecondBits> second{};
};

// Fills every entry whose leading bits are the code.
void fill(CodeEntry *table, int32_t tableBits, uint32_t code, int32_t length, CodeEntry entry) {
    // The length must not exceed tableBits, or the shift count goes negative. Example: code 110 of
    // length 3 in the 13-bit table leaves 10 spare bits and fills the 1024 entries 0x1800 to
    // 0x1BFF.
    const int32_t spare = tableBits - length;
    for (uint32_t low = 0; low < (1u << spare); ++low)
        table[(code << spare) | low] = entry;
}

// The code and length passed in already include the sign bit. A code too long for the first table
// must begin with kLeadingZeros zero bits, which holds for every listed code of 13 bits or more
// before its sign.
void addCode(CodeTables &t, uint32_t code, int32_t length, uint16_t token) {
    if (length <= kFirstBits) {
        fill(t.first.data(), kFirstBits, code, length, {kEntryToken, uint8_t(length), token});
        return;
    }
    // The second table holds the bits after the leading zeros.
    const int32_t rest = length - kLeadingZeros;
    // Example: 0000000011010 with sign 0 has 14 bits, so 6 remain (110100, or 52), and entries 416
    // to 423 are filled with length 6.
    fill(t.second.data(), kSecondBits, code & ((1u << rest) - 1), rest, {kEntryToken, uint8_t(rest), token});
}

CodeTables buildTables() {
    // No code is the beginning of another, so the fills do not overlap and their order does not
    // matter. Entries 0 to 31 of the second table stay empty, which makes twelve zero bits in a
    // row an invalid code.
    CodeTables t;
    for (int32_t i = 0; i < kDctCodeCount; ++i) {
        const DctCode &c = kDctCodes[i];
        // The sign is the last bit of the code, so each run/level pair yields two entries, one per
        // sign. Level -1 with run 0 becomes token 0x03FF.
        addCode(t, uint32_t(c.bits) << 1, c.length + 1, dcttoken(c.run, c.level));
        addCode(t, uint32_t(c.bits) << 1 | 1, c.length + 1, dcttoken(c.run, -c.level));
    }
    fill(t.first.data(), kFirstBits, kDctEndOfBlockCode.bits, kDctEndOfBlockCode.length,
         {kEntryToken, kDctEndOfBlockCode.length, kDctEndOfBlock});
    fill(t.first.data(), kFirstBits, kDctEscapeCode.bits, kDctEscapeCode.length,
         {kEntryEscape, kDctEscapeCode.length, 0});
    // The 32 entries that begin with eight zeros hold no token; they only send the reader on to
    // the second table.
    fill(t.first.data(), kFirstBits, 0, kLeadingZeros, {kEntrySecond, kLeadingZeros, 0});
    return t;
}

const CodeTables &dctbuildtables() {
    // Built once, on the first call; the reference stays valid until the program ends.
    static const CodeTables tables = buildTables();
    return tables;
}

// Bits of the coded picture's 16-bit words, most significant first. Past
// the last word it reads zeros and says so: a code that needs them is not
// taken.
class BitReader {
public:
    // An odd last byte is not read, since only whole 16-bit words count.
    BitReader(const uint8_t *coded, int32_t bytes) : coded_(coded), words_(bytes / 2) {}

    // n must be 1 to 16: refill guarantees no more than 16 bits, and n = 0 would shift by the full
    // width of the window.
    uint32_t peek(int32_t n) {
        refill();
        return uint32_t(window_ >> (64 - n));
    }
    // Does not refill, so it may drop no more bits than a preceding peek has made available.
    void skip(int32_t n) {
        window_ <<= n;
        have_ -= n;
        consumed_ += n;
    }
    uint32_t take(int32_t n) {
        const uint32_t bits = peek(n);
        skip(n);
        return bits;
    }
    // Tests the bits consumed, not those peeked. A short code at the very end may therefore be
    // looked up with padding zeros behind it and still count.
    bool overrun() const { return consumed_ > int64_t(words_) * 16; }

private:
    // Keeps at least 16 bits in the 32-bit window.
    void refill() {
        while (have_ < 16) {
            const uint32_t word = next_ < words_ ? loadle16(coded_ + 2 * next_) : 0;
            ++next_;
            // Places the new word directly below the bits still held. With 5 bits held the shift
            // is 43, and the word fills bits 58 down to 43.
            window_ |= uint64_t(word) << (48 - have_);
            have_ += 16;
        }
    }

    const uint8_t *coded_;
    int32_t words_;
    int32_t next_ = 0;
    uint64_t window_ = 0;  // the next bits from bit 63 down
    int32_t have_ = 0;
    int64_t consumed_ = 0;
};

// Takes a value of at most 0x3FF. 0x3FF becomes 0x1FF - 0x200 = -1, and 0x1FF becomes 511.
int32_t signExtend10(uint32_t bits) { return int32_t(bits ^ 0x200u) - 0x200; }
int32_t tokenRun(uint16_t token) { return token >> 10; }
int32_t tokenLevel(uint16_t token) { return signExtend10(token & 0x3FFu); }

// One AC token; false for no code at all.
bool readAcToken(BitReader &bits, const CodeTables &t, uint16_t &token) {
    const CodeEntry *e = &t.first[bits.peek(kFirstBits)];
    if (e->kind == kEntrySecond) {
        // Lengths in the second table do not count these zeros, so they are dropped here, before
        // the second lookup.
        bits.skip(kLeadingZeros);
        e = &t.second[bits.peek(kSecondBits)];
    }
    switch (e->kind) {
    case kEntryToken:
        bits.skip(e->length);
        token = e->token;
        return true;
    case kEntryEscape:
        bits.skip(e->length);
        // The 16 raw bits already have the token layout. Run 63 with level -512 equals
        // kDctEndOfBlock, and both the token reader and decodeBlock take it as the end of the
        // block.
        token = uint16_t(bits.take(kDctEscapeBits));
        return true;
    default: return false;
    }
}

// ---- dequantisation and the inverse transform ----

// a(n) = sqrt(2) cos(n pi / 16), a(0) = 1: the transform's scale factors.
double scaleFactor(int32_t n) { return n == 0 ? 1.0 : std::sqrt(2.0) * std::cos(n * M_PI / 16.0); }

// S(u, v) = 8192 k(u) k(v), k = 1 / a, by u x 8 + v.
const std::array<int64_t, 64> &stepScales() {
    static const std::array<int64_t, 64> table = [] {
        std::array<int64_t, 64> t{};
        for (int32_t u = 0; u < 8; ++u)
            for (int32_t v = 0; v < 8; ++v)
                t[size_t(u * 8 + v)] = std::llround(8192.0 / (scaleFactor(u) * scaleFactor(v)));
        return t;
    }();
    return table;
}

// The multipliers of the current quality, by row (u) x 8 + column (v).
int64_t gMultiplier[64];
// What the transform takes in beside each multiplier: a(u)^2 a(v)^2.
double gTransformScale[64];

// Runs during static initialisation. The multipliers carry a factor 1 / a while the scaled
// transform expects its input times a, so a squared is what makes up the difference.
struct TransformScaleInit {
    TransformScaleInit() {
        for (int32_t u = 0; u < 8; ++u)
            for (int32_t v = 0; v < 8; ++v) {
                const double a = scaleFactor(u) * scaleFactor(v);
                gTransformScale[u * 8 + v] = a * a;
            }
    }
} gTransformScaleInit;

// One 8-point pass of the scaled inverse transform over in[0], in[step],
// ... (Arai, Agui and Nakajima's flow graph).
void idctPass(double *d, int32_t step) {
    // All eight inputs are read before any output is written, which lets the pass work in place.
    // With only d[0] set, all eight outputs equal d[0].
    const double t0 = d[0], t1 = d[2 * step], t2 = d[4 * step], t3 = d[6 * step];
    const double e10 = t0 + t2, e11 = t0 - t2;
    const double e13 = t1 + t3, e12 = (t1 - t3) * M_SQRT2 - e13;
    const double e0 = e10 + e13, e3 = e10 - e13, e1 = e11 + e12, e2 = e11 - e12;

    const double o4 = d[step], o5 = d[3 * step], o6 = d[5 * step], o7 = d[7 * step];
    const double z13 = o6 + o5, z10 = o6 - o5, z11 = o4 + o7, z12 = o4 - o7;
    const double p7 = z11 + z13;
    const double p11 = (z11 - z13) * M_SQRT2;
    const double z5 = (z10 + z12) * 1.847759065022573;
    const double p10 = z5 - z12 * 1.082392200292394;
    const double p12 = z5 - z10 * 2.613125929752753;
    const double p6 = p12 - p7;
    const double p5 = p11 - p6;
    const double p4 = p10 - p5;

    // Outputs k and 7 - k share the same even part and differ only in the sign of the odd part.
    d[0] = e0 + p7, d[7 * step] = e0 - p7;
    d[step] = e1 + p6, d[6 * step] = e1 - p6;
    d[2 * step] = e2 + p5, d[5 * step] = e2 - p5;
    d[3 * step] = e3 + p4, d[4 * step] = e3 - p4;
}

// A transformed value to its sample: bits 16..23 as a signed byte, clamped
// to -64..63, stored + 64.
uint8_t sampleOf(int64_t value) {
    // Dropping the low 16 bits rounds down, also for negatives: a value of -1 gives the byte 0xFF,
    // sample -1, stored as 63.
    const int32_t s = int8_t(uint8_t(uint64_t(value) >> 16));
    return uint8_t(std::clamp(s, -64, 63) + 64);
}

// One block's tokens into 64 samples (row x 8 + column): the tokens taken,
// 0 when the block does not end within count or a run leaves it.
int32_t decodeBlock(const uint16_t *tokens, int32_t count, uint8_t out[64]) {
    // The shortest block is a DC token and an end-of-block token.
    if (count < 2)
        return 0;
    const int32_t dc = tokenLevel(tokens[0]);
    double coefficient[64] = {};
    bool anyAc = false;
    int32_t position = 0;
    int32_t n = 1;
    for (;; ++n) {
        if (n >= count)
            return 0;
        const uint16_t token = tokens[n];
        if (token == kDctEndOfBlock)
            break;
        // The run counts the zero coefficients skipped, so run 0 right after the DC gives position
        // 1 and run 62 gives 63, the last one. The range check has to come before the zigzag
        // lookup.
        position += tokenRun(token) + 1;
        if (position > 63)
            return 0;
        const int32_t at = kDctZigzag[position];
        coefficient[at] = double(tokenLevel(token)) * double(gMultiplier[at]) * gTransformScale[at];
        anyAc = anyAc || tokenLevel(token) != 0;
    }
    // Without AC the transform would give the same value everywhere, so it is skipped. A DC of 80
    // gives 80 x 8192 / 65536 = 10, stored as 74 in all 64 samples.
    if (!anyAc) {
        std::memset(out, sampleOf(int64_t(dc) * 8192), 64);
        // n is the index of the end-of-block token, so n + 1 tokens were used, the DC included.
        return n + 1;
    }
    coefficient[0] = double(dc) * 8192.0;
    // Columns first, then rows over the column results; both passes share the one array.
    for (int32_t c = 0; c < 8; ++c)
        idctPass(coefficient + c, 8);
    for (int32_t r = 0; r < 8; ++r)
        idctPass(coefficient + 8 * r, 1);
    constexpr double kLimit = 1e15;  // far beyond any sample; keeps the conversion defined
    for (int32_t i = 0; i < 64; ++i)
        out[i] = sampleOf(std::llround(std::clamp(coefficient[i], -kLimit, kLimit)));
    return n + 1;
}

// ---- colour conversion ----

// x rounded half away from zero.
int32_t roundAway(double x) { return int32_t(std::lround(x)); }

// Maps -64 to 1, 0 to 129 and 63 to 255; the clamp matters once a chroma offset pushes the sum
// outside that range.
int32_t channel(int32_t value) { return std::clamp(2 * value + 129, 0, 255); }

// What each chroma sample (stored, 0..127) adds to the channels.
struct ColourTables {
    int32_t red[128], greenOfCb[128], greenOfCr[128], blue[128];
};

const ColourTables &colourTables() {
    static const ColourTables tables = [] {
        ColourTables t{};
        for (int32_t i = 0; i < 128; ++i) {
            // The half step centres the 128 stored values, so entries i and 127 - i are exact
            // opposites: red[0] is -89 and red[127] is 89.
            const double c = i - 64 + 0.5;
            t.red[i] = roundAway(c * 1.402);
            t.greenOfCb[i] = roundAway(c * -0.3441);
            t.greenOfCr[i] = roundAway(c * -0.7141);
            t.blue[i] = roundAway(c * 1.772);
        }
        return t;
    }();
    return tables;
}

}  // namespace

int32_t dctdecodetokens(const uint8_t *coded, int32_t bytes, uint16_t *tokens, int32_t capacity) {
    const CodeTables &tables = dctbuildtables();
    BitReader bits(coded, std::max(bytes, 0));
    int32_t count = 0;  // tokens written
    int32_t kept = 0;  // tokens of the whole macroblocks
    for (int32_t block = 0;; ++block) {
        // Moves only at a macroblock boundary, so whatever ends the loop, the tokens of an
        // unfinished macroblock are written but not counted.
        if (block % kDctBlocksPerMacroblock == 0)
            kept = count;
        const uint32_t dc = bits.take(kDctDcBits);
        // The overrun test rejects a DC made of padding zeros, and the capacity test must come
        // before the write below. The end marker is accepted at any block, not just the first of a
        // macroblock.
        if (bits.overrun() || dc == uint32_t(kDctEndOfPicture) || count >= capacity)
            return kept;
        tokens[count++] = dcttoken(0, signExtend10(dc));
        for (int32_t position = 0;;) {
            uint16_t token = 0;
            if (!readAcToken(bits, tables, token) || bits.overrun() || count >= capacity)
                return kept;
            tokens[count++] = token;
            if (token == kDctEndOfBlock)
                break;
            // The same position rule as in decodeBlock, so the blocks counted here do not fail
            // there for a run that is too long.
            position += tokenRun(token) + 1;
            if (position > 63)
                return kept;
        }
    }
}

void dctsetquant(int32_t quality) {
    const std::array<int64_t, 64> &scales = stepScales();
    for (int32_t u = 0; u < 8; ++u)
        for (int32_t v = 0; v < 8; ++v) {
            const int64_t weighted = int64_t(quality) * kDctIntraMatrix[v * 8 + u] * 4096;
            // Rounds to nearest. The factors 4096 and 65536 leave scale x quality x matrix / 16:
            // at quality 1 a matrix entry of 16 with scale 5906 gives 5906.
            gMultiplier[u * 8 + v] = (scales[size_t(u * 8 + v)] * weighted + 32768) / 65536;
        }
    // The DC does not depend on the quality. decodeBlock applies the same 8192 as its own
    // constant, so the two must be kept equal.
    gMultiplier[0] = 8192;
}

// Indices wrap modulo 8, so no argument reads outside the table.
int64_t dctmultiplier(int32_t u, int32_t v) { return gMultiplier[(u & 7) * 8 + (v & 7)]; }

int32_t dctdecodemacroblock(const uint16_t *tokens, int32_t count, uint32_t *rows, int32_t pitch) {
    uint8_t blocks[kDctBlocksPerMacroblock][64];
    int32_t used = 0;
    // All six blocks are decoded before any pixel is stored, so a failure leaves the picture rows
    // untouched.
    for (auto &block : blocks) {
        const int32_t n = decodeBlock(tokens + used, count - used, block);
        if (n == 0)
            return 0;
        used += n;
    }
    const uint8_t *cr = blocks[0], *cb = blocks[1];
    for (int32_t row = 0; row < 16; ++row) {
        // Blocks 2 and 3 hold the upper luma half, 4 and 5 the lower. Row 10 reads row 2 of blocks
        // 4 and 5.
        const uint8_t *leftLuma = blocks[2 + (row / 8) * 2] + (row % 8) * 8;
        const uint8_t *rightLuma = blocks[3 + (row / 8) * 2] + (row % 8) * 8;
        uint32_t *out = rows + row * pitch;
        for (int32_t pair = 0; pair < 8; ++pair) {
            const uint8_t *y = pair < 4 ? leftLuma + 2 * pair : rightLuma + 2 * (pair - 4);
            // One chroma sample covers 2 x 2 pixels, so two rows share a chroma row: row 7, pair 5
            // uses index 3 x 8 + 5 = 29.
            const int32_t c = (row / 2) * 8 + pair;
            out[pair] = uint32_t(cr[c]) | uint32_t(cb[c]) << 8 | uint32_t(y[1]) << 16 | uint32_t(y[0]) << 24;
        }
    }
    return used;
}

int32_t dctdecodepicture(const uint16_t *tokens, int32_t count, uint32_t *picture, int32_t width, int32_t height) {
    const int32_t pitch = width / 2;
    int32_t used = 0, decoded = 0;
    for (int32_t column = 0; column < width / 16; ++column)
        for (int32_t row = 0; row < height / 16; ++row) {
            // A macroblock is 8 words wide and 16 rows high. At width 320 the pitch is 160, and
            // column 1, row 1 starts at word 16 x 160 + 8 = 2568.
            const int32_t n =
                dctdecodemacroblock(tokens + used, count - used, picture + row * 16 * pitch + column * 8, pitch);
            // The tokens give no way to find the next macroblock after a failure, so decoding
            // stops and the rest of the buffer keeps its earlier contents.
            if (n == 0)
                return decoded;
            used += n;
            ++decoded;
        }
    return decoded;
}

// For an unsupported format left and right are not written.
bool dctpixelpair(uint32_t pair, int32_t format, uint16_t &left, uint16_t &right) {
    if (format != 15 && format != 16)
        return false;
    const ColourTables &t = colourTables();
    // The 7-bit masks keep the indices within the 128-entry tables whatever the pair holds.
    const uint32_t cr = pair & 0x7F, cb = pair >> 8 & 0x7F;
    const int32_t dr = t.red[cr], dg = t.greenOfCb[cb] + t.greenOfCr[cr], db = t.blue[cb];
    const int32_t lumas[2] = {int32_t(pair >> 24 & 0x7F) - 64, int32_t(pair >> 16 & 0x7F) - 64};
    uint16_t out[2];
    for (int32_t side = 0; side < 2; ++side) {
        const int32_t y = lumas[side];
        const int32_t r = channel(y + dr), g = channel(y + dg), b = channel(y + db);
        const bool rounded = side == 0;
        // Adding half a step can carry past the top, hence the minimum: 255 gives 259 / 8 = 32,
        // cut to 31. A value of 100 becomes 13 on the left and 12 on the right.
        const int32_t r5 = rounded ? std::min((r + 4) / 8, 31) : r / 8;
        const int32_t b5 = rounded ? std::min((b + 4) / 8, 31) : b / 8;
        if (format == 16) {
            const int32_t g6 = rounded ? std::min((g + 2) / 4, 63) : g / 4;
            out[side] = uint16_t(r5 << 11 | g6 << 5 | b5);
        } else {
            const int32_t g5 = rounded ? std::min((g + 4) / 8, 31) : g / 8;
            out[side] = uint16_t(r5 << 10 | g5 << 5 | b5);
        }
    }
    left = out[0], right = out[1];
    return true;
}

int32_t dctblit(const uint32_t *picture, int32_t width, int32_t height, int32_t x, int32_t y) {
    const WIND &w = Raster_gWindow;
    if (w.depth != 15 && w.depth != 16)
        return -2;
    // The right and bottom edges are exclusive, and the picture may start left of or above the
    // clip rectangle.
    const int32_t x0 = std::max(w.x0, x), x1 = std::min(w.x1, x + width);
    const int32_t y0 = std::max(w.y0, y), y1 = std::min(w.y1, y + height);
    if (x0 >= x1 || y0 >= y1 || !w.pixels || !w.rows || !w.columns)
        return 0;
    // Whole pairs: the first pair that reaches the clip rectangle on.
    const int32_t firstPair = (x0 - x) / 2, endPair = (x1 - x + 1) / 2;
    for (int32_t sy = y0; sy < y1; ++sy) {
        const uint32_t *row = picture + (sy - y) * (width / 2);
        uint8_t *line = w.pixels + w.rows[sy];
        for (int32_t p = firstPair; p < endPair; ++p) {
            uint16_t left = 0, right = 0;
            // The result can be ignored because the depth was checked on entry.
            dctpixelpair(row[p], w.depth, left, right);
            const int32_t sx = x + 2 * p;
            // Only the left pixel of the first pair can fall before x0 and only the right pixel of
            // the last pair can reach x1, so one test per pixel is enough.
            if (sx >= x0)
                std::memcpy(line + w.columns[sx], &left, 2);
            if (sx + 1 < x1)
                std::memcpy(line + w.columns[sx + 1], &right, 2);
        }
    }
    return 0;
}
