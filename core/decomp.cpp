#include "decomp.h"

#include "byteorder.h"

#include <algorithm>
#include <cstring>

namespace {

uint32_t be24(const uint8_t *p) { return loadbe24(p); }

// Copies a back-reference byte by byte in effect: out[i] = out[i - offset],
// so a match shorter than its offset repeats the bytes it has just written.
// Each memcpy covers only bytes already written, doubling as it goes.
void copymatch(uint8_t *out, size_t offset, size_t length) {
    const uint8_t *from = out - offset;
    if (offset >= length) {
        std::memcpy(out, from, length);
        return;
    }
    if (offset == 1) {
        std::memset(out, *from, length);
        return;
    }
    size_t done = 0;
    while (done < length) {
        size_t n = std::min(size_t(out + done - from), length - done);
        std::memcpy(out + done, from, n);
        done += n;
    }
}

// The bounded output shared by the decoders: writes stop at the limit.
struct Output {
    uint8_t *base;
    size_t limit;
    size_t pos = 0;

    size_t room() const { return limit - pos; }
    bool full() const { return pos >= limit; }
    void put(uint8_t b) {
        if (pos < limit)
            base[pos++] = b;
    }
    void fill(uint8_t b, size_t n) {
        n = std::min(n, room());
        std::memset(base + pos, b, n);
        pos += n;
    }
    void copy(const uint8_t *from, size_t n) {
        n = std::min(n, room());
        std::memcpy(base + pos, from, n);
        pos += n;
    }
};

Output makeoutput(void *dst, size_t dstlen, const PackedStream &s) {
    return Output{static_cast<uint8_t *>(dst), std::min<size_t>(s.size, dst ? dstlen : 0)};
}

bool skipsfield(uint8_t first, uint8_t second) {
    if (!(first & 1))
        return false;
    uint8_t method = first & 0xFE;
    if (method == 0x46)
        return second == 0xFB;
    return method != 0x4A;
}

}  // namespace

bool readpackedstream(const void *src, size_t srclen, PackedStream &s) {
    const uint8_t *p = static_cast<const uint8_t *>(src);
    if (!p || srclen < 5)
        return false;
    size_t at = skipsfield(p[0], p[1]) ? 5 : 2;
    if (srclen < at + 3)
        return false;
    s.method = p[0] & 0xFE;
    s.second = p[1];
    s.size = be24(p + at);
    s.body = p + at + 3;
    s.end = p + srclen;
    return true;
}

// ---------------------------------------------------------------- LZ (0x10)

uint32_t unpacklz(const void *src, size_t srclen, void *dst, size_t dstlen, int decode) {
    PackedStream s;
    if (!readpackedstream(src, srclen, s))
        return 0;
    if (!decode)
        return s.size;
    Output out = makeoutput(dst, dstlen, s);
    const uint8_t *in = s.body, *end = s.end;
    while (!out.full()) {
        size_t avail = size_t(end - in);
        if (avail == 0)
            return 0;
        const uint8_t b0 = in[0];
        size_t literals, offset = 0, length = 0;
        bool stop = false;
        if (b0 < 0x80) {
            if (avail < 2)
                return 0;
            literals = b0 & 3;
            offset = ((b0 >> 5) & 3) * 256 + in[1] + 1;
            length = ((b0 >> 2) & 7) + 3;
            in += 2;
        } else if (b0 < 0xC0) {
            if (avail < 3)
                return 0;
            literals = in[1] >> 6;
            offset = (in[1] & 0x3F) * 256 + in[2] + 1;
            length = (b0 & 0x3F) + 4;
            in += 3;
        } else if (b0 < 0xE0) {
            if (avail < 4)
                return 0;
            literals = b0 & 3;
            offset = ((b0 >> 4) & 1) * 65536 + in[1] * 256 + in[2] + 1;
            length = ((b0 >> 2) & 3) * 256 + in[3] + 5;
            in += 4;
        } else if (b0 < 0xFC) {
            literals = ((b0 & 0x1F) + 1) * 4;
            in += 1;
        } else {
            literals = b0 & 3;
            stop = true;
            in += 1;
        }
        if (size_t(end - in) < literals)
            return 0;
        out.copy(in, literals);
        in += literals;
        // Literals that filled a smaller buffer leave pos short of where the
        // stream stands, so a back-reference can no longer be checked: the
        // bytes up to the buffer's end are all there is to give.
        if (stop || out.full())
            break;
        if (length) {
            if (offset > out.pos)
                return 0;
            size_t n = std::min(length, out.room());
            copymatch(out.base + out.pos, offset, n);
            out.pos += n;
        }
    }
    return uint32_t(out.pos);
}

// ------------------------------------------------- Huffman (0x30, 0x32, 0x34)

namespace {

// Most significant bit first. The buffer holds `bits` valid bits at its top;
// past the input's end it is fed zero bits, and taking any of those marks
// the stream bad.
class BitReader {
public:
    BitReader(const uint8_t *p, size_t n) : p_(p), end_(p + n) { refill(); }

    bool bad() const { return bad_; }

    uint32_t peek(int n) {
        if (bits_ < n)
            refill();
        return uint32_t(buf_ >> (64 - n));
    }
    void skip(int n) {
        buf_ <<= n;
        bits_ -= n;
        if (bits_ < padded_)
            bad_ = true;
    }
    uint32_t get(int n) {
        uint32_t v = peek(n);
        skip(n);
        return v;
    }
    // z zero bits, a one bit, then z + 2 bits v: the number 2^(z+2) + v.
    uint32_t readnum() {
        if (bits_ < 32)
            refill();
        int z = buf_ ? __builtin_clzll(buf_) : 64;
        if (z > 24) {
            bad_ = true;
            return 4;
        }
        skip(z + 1);
        return (1u << (z + 2)) + get(z + 2);
    }

    // Runs decode(window) while eight input bytes remain: each call sees at
    // least 56 valid bits at the top of the window (refilled without a
    // branch, from real bytes only, so nothing need check for the end),
    // shifts out the ones it takes and returns how many, or -1 to stop
    // without taking any.
    template <typename Decode>
    void fastrun(Decode decode) {
        uint64_t buf = buf_;
        int bits = bits_;
        const uint8_t *p = p_;
        while (end_ - p >= 8) {
            uint64_t word;
            std::memcpy(&word, p, 8);
            buf |= __builtin_bswap64(word) >> bits;
            p += (63 - bits) >> 3;
            bits |= 56;
            const int took = decode(buf);
            if (took < 0)
                break;
            bits -= took;
        }
        buf_ = buf;
        bits_ = bits;
        p_ = p;
    }

private:
    // Whole bytes up to at least 56 bits. The fast form also ORs in part of
    // the next byte below the valid bits: those are the stream's own next
    // bits, which the following refill ORs in again.
    void refill() {
        if (end_ - p_ >= 8) {
            uint64_t word;
            std::memcpy(&word, p_, 8);
            buf_ |= __builtin_bswap64(word) >> bits_;
            int bytes = (63 - bits_) >> 3;
            p_ += bytes;
            bits_ += bytes * 8;
            return;
        }
        while (bits_ <= 56) {
            uint64_t byte = 0;
            if (p_ < end_) {
                byte = *p_++;
            } else {
                padded_ += 8;
            }
            buf_ |= byte << (56 - bits_);
            bits_ += 8;
        }
    }

    const uint8_t *p_;
    const uint8_t *end_;
    uint64_t buf_ = 0;
    int bits_ = 0;
    int padded_ = 0;
    bool bad_ = false;
};

constexpr int kMaxCodeLength = 16;
// The first-level table resolves every code of up to 12 bits in one
// look-up, and holds up to three literal codes that fit its bits together.
// Output too short to pay for building 4096 entries gets 10 bits, and output
// of under 1 KB single codes only.
constexpr int kTableBits = 12;
constexpr int kSmallTableBits = 10;
constexpr size_t kSmallOutput = 32768;
constexpr size_t kSeveralOutput = 1024;

// A table entry: the literals its bits hold (1 to 3 in bits 6 and 7, the
// symbols from bit 8 up) and their total length in the low six bits, where a
// shift by the entry takes it. An entry holds no literal when its first code
// is the escape (then the escape's length) or longer than the table's bits
// (length 0).
constexpr uint32_t entry(uint32_t symbols, uint32_t literals, uint32_t total) {
    return total | literals << 6 | symbols << 8;
}
constexpr uint32_t entrytotal(uint32_t e) { return e & 63; }
constexpr uint32_t entryliterals(uint32_t e) { return (e >> 6) & 3; }
constexpr uint8_t entrysymbol(uint32_t e) { return uint8_t(e >> 8); }

struct HuffTable {
    uint8_t escape = 0;
    int maxlength = 0;
    int tablebits = 0;
    uint32_t first[kMaxCodeLength + 2] = {};
    uint32_t count[kMaxCodeLength + 2] = {};
    uint32_t shorter[kMaxCodeLength + 2] = {};  // codes shorter than L
    uint32_t limit[kMaxCodeLength + 2] = {};  // (first + count) << (16 - L)
    uint8_t symbols[256] = {};
    uint32_t entries[1 << kTableBits];
};

bool readcounts(BitReader &br, HuffTable &t) {
    uint32_t first = 0, total = 0;
    for (int L = 1; L <= kMaxCodeLength; ++L) {
        uint32_t count = br.readnum() - 4;
        if (br.bad() || first + count > (1u << L))
            return false;
        t.first[L] = first;
        t.count[L] = count;
        t.shorter[L] = total;
        t.limit[L] = (first + count) << (16 - L);
        total += count;
        if (total > 256)
            return false;
        if (count > 0 && first + count == (1u << L)) {
            t.maxlength = L;
            return true;
        }
        first = (first + count) * 2;
    }
    return false;
}

// Without a population-count instruction in the base instruction set, the
// compiler's own would be a library call.
uint32_t bitcount(uint64_t w) {
    w -= (w >> 1) & 0x5555555555555555ull;
    w = (w & 0x3333333333333333ull) + ((w >> 2) & 0x3333333333333333ull);
    w = (w + (w >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return uint32_t((w * 0x0101010101010101ull) >> 56);
}

// The d-th value (d >= 1) set in the 256-bit map after `value`, stepping
// upward and wrapping from 255 to 0; the map holds at least d values.
unsigned nthafter(const uint64_t (&map)[4], unsigned value, uint32_t d) {
    const unsigned start = (value + 1) & 0xFF;
    // The start's word from the start on, the three others, then the start's
    // word below the start.
    for (unsigned step = 0; step < 5; ++step) {
        const unsigned word = ((start >> 6) + step) & 3;
        uint64_t w = map[word];
        const uint64_t from = ~uint64_t(0) << (start & 63);
        if (step == 0)
            w &= from;
        else if (step == 4)
            w &= ~from;
        const uint32_t here = bitcount(w);
        if (d > here) {
            d -= here;
            continue;
        }
        while (--d)
            w &= w - 1;
        return word * 64 + unsigned(__builtin_ctzll(w));
    }
    return value;  // not reached: d never exceeds the values in the map
}

// Each symbol is the d-th unused byte value stepping upward from the
// previous symbol, wrapping from 255 to 0.
bool readsymbols(BitReader &br, HuffTable &t) {
    uint32_t total = t.shorter[t.maxlength] + t.count[t.maxlength];
    uint64_t unused[4] = {~uint64_t(0), ~uint64_t(0), ~uint64_t(0), ~uint64_t(0)};
    uint32_t left = 256;
    unsigned value = 255;
    for (uint32_t i = 0; i < total; ++i) {
        uint32_t d = br.readnum() - 3;
        if (br.bad())
            return false;
        d = (d - 1) % left + 1;
        value = nthafter(unused, value, d);
        unused[value >> 6] &= ~(uint64_t(1) << (value & 63));
        --left;
        t.symbols[i] = uint8_t(value);
    }
    return true;
}

struct Code {
    uint32_t code;
    int length;
    uint8_t symbol;
};

// Fills the 2^rest entries of the table that start at `start` (a multiple
// of 2^rest), four at a time when there are as many.
void fillentries(uint32_t *entries, uint32_t start, int rest, uint32_t e) {
    typedef uint32_t Four __attribute__((vector_size(16)));
    uint32_t *at = entries + start;
    if (rest < 2) {
        at[0] = e;
        if (rest)
            at[1] = e;
        return;
    }
    const Four four = {e, e, e, e};
    for (uint32_t i = 0; i < (1u << rest); i += 4)
        std::memcpy(at + i, &four, sizeof four);
}

// Every entry holds its first code and, with several, then as many literal
// codes as fit its bits one after the other, up to three. Canonical codes
// rise with their length, so the entries past the last code of up to the
// table's bits lead to longer codes.
void buildtable(HuffTable &t, int bits, bool several) {
    t.tablebits = bits;
    Code codes[256], literals[256];
    size_t ncodes = 0, nliterals = 0;
    for (int L = 1; L <= std::min(bits, t.maxlength); ++L)
        for (uint32_t k = 0; k < t.count[L]; ++k) {
            const Code c{t.first[L] + k, L, t.symbols[t.shorter[L] + k]};
            codes[ncodes++] = c;
            if (c.symbol != t.escape)
                literals[nliterals++] = c;
        }
    uint32_t end = 0;
    for (size_t i = 0; i < ncodes; ++i) {
        const Code &c = codes[i];
        const bool escape = c.symbol == t.escape;
        fillentries(t.entries, c.code << (bits - c.length), bits - c.length,
                    entry(c.symbol, escape ? 0 : 1, uint32_t(c.length)));
        end = (c.code + 1) << (bits - c.length);
    }
    std::memset(t.entries + end, 0, sizeof(uint32_t) * ((size_t(1) << bits) - end));  // entry(0, 0, 0)
    if (!several)
        return;
    for (size_t i = 0; i < nliterals; ++i) {
        const Code &c1 = literals[i];
        const int rest1 = bits - c1.length;
        for (size_t j = 0; j < nliterals && literals[j].length <= rest1; ++j) {
            const Code &c2 = literals[j];
            const int rest2 = rest1 - c2.length;
            const uint32_t start2 = c1.code << rest1 | c2.code << rest2;
            const uint32_t two = uint32_t(c1.symbol) | uint32_t(c2.symbol) << 8;
            fillentries(t.entries, start2, rest2, entry(two, 2, uint32_t(bits - rest2)));
            for (size_t k = 0; k < nliterals && literals[k].length <= rest2; ++k) {
                const Code &c3 = literals[k];
                const int rest3 = rest2 - c3.length;
                fillentries(t.entries, start2 | c3.code << rest3, rest3,
                            entry(two | uint32_t(c3.symbol) << 16, 3, uint32_t(bits - rest3)));
            }
        }
    }
}

// One symbol, every bit checked. The table gives the escape and single
// literals with their lengths; the first of several literals, and codes
// longer than the table's bits, are found by the limits of each length.
uint8_t decodesymbol(BitReader &br, const HuffTable &t) {
    const uint32_t e = t.entries[br.peek(t.tablebits)];
    const uint32_t literals = entryliterals(e), total = entrytotal(e);
    if (literals <= 1 && total) {
        br.skip(int(total));
        return entrysymbol(e);
    }
    uint32_t window = br.peek(16);
    int L = literals ? 1 : t.tablebits + 1;
    while (L < t.maxlength && window >= t.limit[L])
        ++L;
    uint32_t code = window >> (16 - L);
    br.skip(L);
    return t.symbols[(code - t.first[L]) + t.shorter[L]];
}

typedef uint8_t Bytes16 __attribute__((vector_size(16)));

// The running sums within 16 bytes: byte i becomes v[0] + ... + v[i].
Bytes16 sums16(Bytes16 v) {
    const Bytes16 zero = {};
    v += __builtin_shufflevector(v, zero, 16, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14);
    v += __builtin_shufflevector(v, zero, 16, 16, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13);
    v += __builtin_shufflevector(v, zero, 16, 16, 16, 16, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11);
    v += __builtin_shufflevector(v, zero, 16, 16, 16, 16, 16, 16, 16, 16, 0, 1, 2, 3, 4, 5, 6, 7);
    return v;
}

Bytes16 lastbyte(Bytes16 v) {
    return __builtin_shufflevector(v, v, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15);
}

// Method 0x32 replaces each byte by the running sum of the bytes so far,
// method 0x34 by the running sum of those sums (all mod 256), 16 bytes at a
// time with the sum so far carried in every byte of a vector.
void runningsums(uint8_t *p, size_t n, uint8_t method) {
    if (method != 0x32 && method != 0x34)
        return;
    const bool twice = method == 0x34;
    Bytes16 carry1 = {}, carry2 = {};
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        Bytes16 v;
        std::memcpy(&v, p + i, 16);
        v = sums16(v) + carry1;
        carry1 = lastbyte(v);
        if (twice) {
            v = sums16(v) + carry2;
            carry2 = lastbyte(v);
        }
        std::memcpy(p + i, &v, 16);
    }
    uint8_t s1 = carry1[0], s2 = carry2[0];
    for (; i < n; ++i) {
        s1 = uint8_t(s1 + p[i]);
        s2 = uint8_t(s2 + s1);
        p[i] = twice ? s2 : s1;
    }
}

// Literal codes while at least twelve output bytes and eight input bytes
// are left, three look-ups of up to three symbols each per refill; stops at
// anything else.
void decodeliterals(BitReader &br, const HuffTable &t, Output &out) {
    uint8_t *const base = out.base;
    size_t pos = out.pos;
    const size_t limit = out.limit;
    const int shift = 64 - t.tablebits;
    const uint32_t *const entries = t.entries;
    br.fastrun([&](uint64_t &window) {
        if (limit - pos < 12)
            return -1;
        int took = 0;
        for (int k = 0; k < 3; ++k) {
            const uint32_t e = entries[window >> shift];
            if (!entryliterals(e))
                return k ? took : -1;
            // Four bytes are stored whatever the entry holds: the next store
            // covers the bytes past its literals, and a well-formed stream
            // goes on to write every byte up to the limit.
            const uint32_t symbols = e >> 8;
            std::memcpy(base + pos, &symbols, 4);
            pos += entryliterals(e);
            window <<= entrytotal(e);
            took += int(entrytotal(e));
        }
        return took;
    });
    out.pos = pos;
}

}  // namespace

uint32_t unpackhuff(const void *src, size_t srclen, void *dst, size_t dstlen, int decode) {
    PackedStream s;
    if (!readpackedstream(src, srclen, s))
        return 0;
    if (!decode)
        return s.size;
    Output out = makeoutput(dst, dstlen, s);
    BitReader br(s.body, size_t(s.end - s.body));
    HuffTable t;
    t.escape = uint8_t(br.get(8));
    if (!readcounts(br, t) || !readsymbols(br, t))
        return 0;
    // Entries of several literals take more passes over the table than
    // short output repays.
    const bool small = out.limit < kSmallOutput;
    buildtable(t, small ? kSmallTableBits : kTableBits, out.limit >= kSeveralOutput);
    while (!out.full()) {
        decodeliterals(br, t, out);
        if (out.full())
            break;
        uint8_t sym = decodesymbol(br, t);
        if (br.bad())
            return 0;
        if (sym != t.escape) {
            out.base[out.pos++] = sym;
            continue;
        }
        uint32_t repeats = br.readnum() - 4;
        if (br.bad())
            return 0;
        if (repeats > 0) {
            if (out.pos == 0)
                return 0;
            out.fill(out.base[out.pos - 1], repeats);
            continue;
        }
        bool end = br.get(1);
        if (end)
            break;
        uint8_t literal = uint8_t(br.get(8));
        if (br.bad())
            return 0;
        out.put(literal);
    }
    if (br.bad())
        return 0;
    if (s.second == 0xFB)
        runningsums(out.base, out.pos, s.method);
    return uint32_t(out.pos);
}

// ---------------------------------------------------------- byte pairs (0x46)

namespace {

constexpr size_t kFlatPair = 16;

struct PairTable {
    bool ispair[256] = {};
    uint8_t left[256] = {};
    uint8_t right[256] = {};
    // Expansions of at most 16 bytes, worked out once; 0: expand each time.
    uint8_t flatlen[256] = {};
    uint8_t flat[256][kFlatPair];
};

// Expands pair code c depth first, left part before right, until the output
// is full. False when the pairs loop: without a loop a pair nests at most
// 256 deep and each level adds one entry to the stack.
bool expandpair(const PairTable &t, uint8_t c, Output &out) {
    uint8_t stack[512];
    size_t depth = 0;
    stack[depth++] = c;
    while (depth && !out.full()) {
        c = stack[--depth];
        if (!t.ispair[c]) {
            out.put(c);
        } else if (depth + 2 > sizeof stack) {
            return false;
        } else {
            stack[depth++] = t.right[c];
            stack[depth++] = t.left[c];
        }
    }
    return true;
}

void flattenpairs(PairTable &t) {
    for (int c = 0; c < 256; ++c) {
        if (!t.ispair[c])
            continue;
        uint8_t buf[kFlatPair + 1];
        Output tmp{buf, sizeof buf};
        if (expandpair(t, uint8_t(c), tmp) && tmp.pos <= kFlatPair) {
            std::memcpy(t.flat[c], buf, tmp.pos);
            t.flatlen[c] = uint8_t(tmp.pos);
        }
    }
}

}  // namespace

uint32_t unpackpairs(const void *src, size_t srclen, void *dst, size_t dstlen) {
    PackedStream s;
    if (!readpackedstream(src, srclen, s))
        return 0;
    Output out = makeoutput(dst, dstlen, s);
    const uint8_t *in = s.body, *end = s.end;
    if (end - in < 2)
        return 0;
    const uint8_t escape = in[0];
    const size_t npairs = in[1];
    in += 2;
    if (size_t(end - in) < npairs * 3)
        return 0;
    PairTable t;
    for (size_t i = 0; i < npairs; ++i, in += 3) {
        // The escape keeps its meaning in the stream; inside a pair it
        // stands for itself.
        if (in[0] == escape)
            continue;
        t.ispair[in[0]] = true;
        t.left[in[0]] = in[1];
        t.right[in[0]] = in[2];
    }
    flattenpairs(t);
    while (!out.full()) {
        if (in == end)
            return 0;
        uint8_t b = *in++;
        if (b == escape) {
            if (in == end)
                return 0;
            uint8_t x = *in++;
            if (x == 0)
                break;
            out.put(x);
        } else if (!t.ispair[b]) {
            out.put(b);
        } else if (t.flatlen[b] && out.room() >= kFlatPair) {
            std::memcpy(out.base + out.pos, t.flat[b], kFlatPair);
            out.pos += t.flatlen[b];
        } else if (t.flatlen[b]) {
            out.copy(t.flat[b], t.flatlen[b]);
        } else if (!expandpair(t, b, out)) {
            return 0;
        }
    }
    return uint32_t(out.pos);
}

// ------------------------------------------------------ run-length (0x4A)

uint32_t unpackrle(const void *src, size_t srclen, void *dst, size_t dstlen) {
    PackedStream s;
    if (!readpackedstream(src, srclen, s))
        return 0;
    Output out = makeoutput(dst, dstlen, s);
    const uint8_t *in = s.body, *end = s.end;
    uint8_t run = 0;
    while (!out.full()) {
        if (in == end)
            return 0;
        const uint8_t c = *in++;
        size_t count = c & 0x3F;
        size_t avail = size_t(end - in);
        switch (c >> 6) {
        case 0:
            if (avail < count)
                return 0;
            out.copy(in, count);
            in += count;
            break;
        case 1:
            if (avail < 1)
                return 0;
            run = *in++;
            out.fill(run, count);
            break;
        case 2: out.fill(run, count); break;
        default: {
            // A count of 0 still outputs its first byte, and counts it.
            count = std::max<size_t>(count, 1);
            size_t packed = 1 + count / 2;
            if (avail < packed)
                return 0;
            const uint8_t high = in[0] & 0xF0;
            out.put(in[0]);
            for (size_t i = 0; i + 1 < count; ++i) {
                uint8_t pair = in[1 + i / 2];
                out.put(uint8_t(high | ((i & 1) ? (pair & 0x0F) : (pair >> 4))));
            }
            in += packed;
            break;
        }
        }
    }
    return uint32_t(out.pos);
}
