/*
 * Turns a byte buffer into one of four kinds of packed stream: LZ back references, a Huffman code
 * with repeat tokens, byte-pair substitution or run-length commands. Each packer starts with the
 * same five-byte header and appends its stream, and packWith picks the packer from the method
 * byte. The packers share no state between calls: the matcher, the bit writer and the pair packer
 * live for one call. Three kinds of stream carry their own end mark, while the run-length one just
 * stops with the data, so there the header's size is what bounds it.
 */
#include "tools/writers/compress.h"

#include <algorithm>
#include <array>
#include <queue>
#include <stdexcept>

namespace writers {

// The size goes out in 24 bits, so 2^24 and more is refused rather than cut. A size of 300 (0x12C)
// gives 00 01 2C after the 0xFB.
Bytes packedHeader(uint8_t method, size_t size) {
    if (size >= (size_t(1) << 24))
        throw std::length_error("packed data is limited to 16 MB");
    return Bytes{method, 0xFB, uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)};
}

// ---------------------------------------------------------------- LZ (0x10)

namespace {

// The window and the greatest length are what the longest command can hold: 17 bits of offset less
// one, and 10 bits of length less five (1023 + 5 = 1028).
constexpr size_t kLzWindow = 131072;
constexpr size_t kLzMaxLength = 1028;
// Candidates tried for one position; this trades time against size and does not affect whether the
// stream can be decoded.
constexpr int kLzChainDepth = 48;

// Length 0 means no match; otherwise find returns at least 3, as encodable refuses anything
// shorter.
struct Match {
    size_t offset = 0;
    size_t length = 0;
};

// Longest match a command can carry: length 3 reaches back 1024 bytes,
// length 4 16384 and longer ones 131072.
bool encodable(const Match &m) {
    if (m.length >= 5)
        return m.offset <= kLzWindow;
    if (m.length == 4)
        return m.offset <= 16384;
    return m.length == 3 && m.offset <= 1024;
}

// Hash chains over three-byte strings: head_ holds the newest position for a hash, and prev_, a
// ring indexed by position modulo the window, links it to the one before. Positions must be
// inserted in ascending order.
class LzMatcher {
public:
    LzMatcher(const uint8_t *data, size_t n) : data_(data), n_(n), head_(1 << 16, kNone), prev_(kLzWindow, kNone) {}

    void insert(size_t pos) {
        // Hashing reads three bytes, so the last two positions of the data are left out.
        if (pos + 3 > n_)
            return;
        uint32_t h = hash(pos);
        prev_[pos % kLzWindow] = head_[h];
        head_[h] = pos;
    }

    // Walks from the nearest candidate backwards; a later one must be strictly longer, so ties
    // keep the smaller offset. The position must not be inserted yet, or it would match itself at
    // offset 0.
    Match find(size_t pos) const {
        Match best;
        if (pos + 3 > n_)
            return best;
        size_t maxlen = std::min(kLzMaxLength, n_ - pos);
        size_t cand = head_[hash(pos)];
        for (int depth = 0; depth < kLzChainDepth && cand != kNone && pos - cand <= kLzWindow; ++depth) {
            size_t len = 0;
            // The comparison starts at the first byte because different strings can share a hash.
            // It may run past pos, so a run of one byte value is found as a match at offset 1.
            while (len < maxlen && data_[cand + len] == data_[pos + len])
                ++len;
            Match m{pos - cand, len};
            // A match that no command can carry, such as length 3 at offset 2000, is passed over
            // and the search goes on.
            if (len > best.length && encodable(m)) {
                best = m;
                if (len == maxlen)
                    break;
            }
            // The slot still belongs to cand: its next owner would be cand + kLzWindow, which is
            // not inserted before pos has been searched.
            size_t next = prev_[cand % kLzWindow];
            if (next == kNone || next >= cand)
                break;
            cand = next;
        }
        return best;
    }

private:
    static constexpr size_t kNone = ~size_t(0);
    uint32_t hash(size_t pos) const {
        uint32_t v = data_[pos] | (data_[pos + 1] << 8) | (data_[pos + 2] << 16);
        // The top 16 bits of the product index the 65536 entries of head_.
        return (v * 2654435761u) >> 16;
    }
    const uint8_t *data_;
    size_t n_;
    std::vector<size_t> head_;
    std::vector<size_t> prev_;
};

// Sends pending literals in runs of 4..112, leaving 0..3 for the next command.
void flushliterals(Bytes &out, const uint8_t *lits, size_t &count) {
    while (count >= 4) {
        // The command byte holds run / 4 - 1, so runs are multiples of four: 30 literals send a
        // run of 28 (0xE6) and leave 2. The cap of 112 gives 0xFB, just below 0xFC, where the end
        // commands start.
        size_t run = std::min<size_t>(count & ~size_t(3), 112);
        out.push_back(uint8_t(0xE0 | (run / 4 - 1)));
        out.insert(out.end(), lits, lits + run);
        lits += run;
        count -= run;
    }
}

// Uses the shortest of the 2-, 3- and 4-byte commands that holds the match. The match must satisfy
// encodable and lits must be 0..3. Length 20 at offset 5000 with 2 literals gives 90 93 87.
void putmatch(Bytes &out, const Match &m, size_t lits) {
    size_t off = m.offset - 1;
    if (m.length <= 10 && m.offset <= 1024) {
        out.push_back(uint8_t(((off >> 8) << 5) | ((m.length - 3) << 2) | lits));
        out.push_back(uint8_t(off));
    } else if (m.length <= 67 && m.offset <= 16384) {
        out.push_back(uint8_t(0x80 | (m.length - 4)));
        out.push_back(uint8_t((lits << 6) | (off >> 8)));
        out.push_back(uint8_t(off));
    } else {
        // One offset bit, two length bits and the literal count share the first byte, which stays
        // below 0xE0, where the literal runs begin.
        size_t len = m.length - 5;
        out.push_back(uint8_t(0xC0 | ((off >> 16) << 4) | ((len >> 8) << 2) | lits));
        out.push_back(uint8_t(off >> 8));
        out.push_back(uint8_t(off));
        out.push_back(uint8_t(len));
    }
}

}  // namespace

// Greedy: the longest match found at a position is taken without looking at the next position.
// Literals are not copied as they are met; litstart marks where the pending ones begin.
Bytes packLz(const uint8_t *data, size_t n) {
    Bytes out = packedHeader(0x10, n);
    LzMatcher matcher(data, n);
    size_t litstart = 0, pos = 0;
    while (pos < n) {
        Match m = matcher.find(pos);
        if (m.length == 0) {
            matcher.insert(pos++);
            continue;
        }
        size_t lits = pos - litstart;
        flushliterals(out, data + litstart, lits);
        // The 0..3 literals that flushliterals left are the last ones before pos, and they follow
        // the command that counts them.
        size_t from = pos - lits;
        putmatch(out, m, lits);
        out.insert(out.end(), data + from, data + pos);
        // Positions inside the match are inserted too, so that later matches can start there.
        for (size_t i = 0; i < m.length; ++i)
            matcher.insert(pos + i);
        pos += m.length;
        litstart = pos;
    }
    size_t lits = n - litstart;
    flushliterals(out, data + litstart, lits);
    // The end command carries the last 0..3 literals; empty input gets it as well.
    out.push_back(uint8_t(0xFC | lits));
    out.insert(out.end(), data + n - lits, data + n);
    return out;
}

// ------------------------------------------------- Huffman (0x30, 0x32, 0x34)

namespace {

constexpr int kHuffMaxLength = 16;

// Fills bytes from the most significant bit down. Without finish, up to seven trailing bits would
// be lost.
class BitWriter {
public:
    explicit BitWriter(Bytes &out) : out_(out) {}
    void put(uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            acc_ = uint8_t((acc_ << 1) | ((value >> i) & 1));
            if (++used_ == 8) {
                out_.push_back(acc_);
                acc_ = 0;
                used_ = 0;
            }
        }
    }
    // z zero bits, a one bit, then v - 2^(z+2) in z + 2 bits, for v >= 4.
    void putnum(uint32_t v) {
        // 4 goes out as 1 00 and 9 as 0 1 001. Below 4 the count z would be negative, so callers
        // add an offset to small values.
        int z = 31 - __builtin_clz(v) - 2;
        put(0, z);
        put(1, 1);
        put(v - (1u << (z + 2)), z + 2);
    }
    void finish() {
        if (used_)
            put(0, 8 - used_);
    }

private:
    Bytes &out_;
    uint8_t acc_ = 0;
    int used_ = 0;
};

// Code lengths of at most 16 bits for every symbol with a nonzero count;
// counts are halved until the Huffman tree is shallow enough.
std::array<int, 256> codelengths(std::array<uint64_t, 256> freq) {
    for (;;) {
        std::array<int, 256> length{};
        struct Node {
            uint64_t weight;
            int index;
        };
        // The comparison is reversed because priority_queue yields its greatest element, and the
        // lightest node is wanted first.
        auto heavier = [](const Node &a, const Node &b) { return a.weight > b.weight; };
        std::priority_queue<Node, std::vector<Node>, decltype(heavier)> queue(heavier);
        // The tree as parent links: the leaves come first, in order of symbol value, and joined
        // nodes follow; -1 marks the root.
        std::vector<int> parent;
        for (int s = 0; s < 256; ++s) {
            if (freq[s]) {
                queue.push({freq[s], int(parent.size())});
                parent.push_back(-1);
            }
        }
        std::vector<int> leafof(parent.size());
        for (int s = 0, i = 0; s < 256; ++s)
            if (freq[s])
                leafof[i++] = s;
        const size_t leaves = parent.size();
        while (queue.size() > 1) {
            Node a = queue.top();
            queue.pop();
            Node b = queue.top();
            queue.pop();
            int joined = int(parent.size());
            parent.push_back(-1);
            parent[a.index] = parent[b.index] = joined;
            queue.push({a.weight + b.weight, joined});
        }
        int longest = 0;
        for (size_t i = 0; i < leaves; ++i) {
            // A code length is the number of steps to the root. A lone leaf would get length 0, so
            // packHuff makes sure there are two symbols.
            int depth = 0;
            for (int p = parent[i]; p >= 0; p = parent[p])
                ++depth;
            length[leafof[i]] = depth;
            longest = std::max(longest, depth);
        }
        if (longest <= kHuffMaxLength)
            return length;
        // Halving evens out the weights, and the + 1 keeps a used symbol from falling to zero and
        // losing its code. The weights settle at 1 or 2, which makes the tree shallow enough, so
        // the loop ends.
        for (auto &f : freq)
            if (f)
                f = f / 2 + 1;
    }
}

// The bytes the decoder must produce before its running-sum passes.
Bytes differences(const uint8_t *data, size_t n, int passes) {
    Bytes d(data, data + n);
    for (int pass = 0; pass < passes; ++pass) {
        // The value before the first byte counts as 0 in each pass: 10 12 15 becomes 10 2 3, and a
        // second pass makes that 10 248 1.
        uint8_t prev = 0;
        for (auto &b : d) {
            uint8_t cur = b;
            b = uint8_t(cur - prev);
            prev = cur;
        }
    }
    return d;
}

// The data as symbols: a byte, or a repeat of the last byte.
struct HuffToken {
    uint8_t byte;
    uint32_t repeats;  // 0: the byte itself
};

constexpr uint32_t kMinRepeat = 3;

// Five equal bytes become the byte and a repeat of 4. Three equal bytes stay three single tokens,
// as two repeats are below kMinRepeat.
std::vector<HuffToken> tokenize(const Bytes &d) {
    std::vector<HuffToken> tokens;
    for (size_t i = 0; i < d.size();) {
        tokens.push_back({d[i], 0});
        size_t run = 1;
        while (i + run < d.size() && d[i + run] == d[i])
            ++run;
        if (run - 1 >= kMinRepeat) {
            tokens.push_back({d[i], uint32_t(run - 1)});
            i += run;
        } else {
            ++i;
        }
    }
    return tokens;
}

}  // namespace

// The stream holds the escape value, the number of codes of each length, the symbols in code
// order, then the coded tokens and an end mark.
Bytes packHuff(const uint8_t *data, size_t n, uint8_t method) {
    Bytes out = packedHeader(method, n);
    const int passes = method == 0x32 ? 1 : method == 0x34 ? 2 : 0;
    std::vector<HuffToken> tokens = tokenize(differences(data, n, passes));

    std::array<uint64_t, 256> bytecount{};
    for (const auto &t : tokens)
        if (!t.repeats)
            ++bytecount[t.byte];
    // The escape takes a byte value that does not occur when there is one;
    // otherwise the rarest, whose bytes then go out as escaped literals.
    const uint8_t escape = uint8_t(std::min_element(bytecount.begin(), bytecount.end()) - bytecount.begin());
    std::array<uint64_t, 256> freq = bytecount;
    // The extra one stands for the escape in front of the end mark.
    freq[escape] = 1 + bytecount[escape];
    for (const auto &t : tokens)
        if (t.repeats)
            ++freq[escape];
    // A full code needs two symbols at least.
    if (std::count_if(freq.begin(), freq.end(), [](uint64_t f) { return f > 0; }) < 2)
        freq[escape == 0 ? 1 : 0] = 1;

    const std::array<int, 256> length = codelengths(freq);
    int maxlength = 0;
    uint32_t count[kHuffMaxLength + 1] = {};
    for (int s = 0; s < 256; ++s) {
        count[length[s]] += length[s] ? 1 : 0;
        maxlength = std::max(maxlength, length[s]);
    }
    std::vector<uint8_t> order;  // code order: length, then value
    for (int L = 1; L <= maxlength; ++L)
        for (int s = 0; s < 256; ++s)
            if (length[s] == L)
                order.push_back(uint8_t(s));
    std::array<uint32_t, 256> code{};
    // Codes of one length are consecutive, and the next length goes on from the doubled next code.
    // One code of length 1, one of length 2 and two of length 3 give 0, 10, 110 and 111.
    uint32_t first = 0;
    for (int L = 1, next = 0; L <= maxlength; ++L) {
        for (uint32_t k = 0; k < count[L]; ++k)
            code[order[next++]] = first + k;
        first = (first + count[L]) * 2;
    }

    BitWriter bits(out);
    bits.put(escape, 8);
    // The + 4 lifts a count of 0 into putnum's range.
    for (int L = 1; L <= maxlength; ++L)
        bits.putnum(count[L] + 4);
    bool used[256] = {};
    // Symbols go out as distances: how many values not yet listed lie from the previous symbol up
    // to and including this one, wrapping after 255. A first symbol of 2 gives 3 (0, 1, 2), and a
    // 5 after it gives 3 again.
    unsigned prev = 255;
    for (uint8_t s : order) {
        uint32_t d = 0;
        for (unsigned v = prev; v != s;) {
            v = (v + 1) & 0xFF;
            if (!used[v])
                ++d;
        }
        if (d == 0)
            d = 256;  // first symbol 255: a full turn from 255
        // The distance is at least 1 here, so + 3 reaches putnum's lowest value.
        bits.putnum(d + 3);
        used[s] = true;
        prev = s;
    }
    auto putsym = [&](uint8_t s) { bits.put(code[s], length[s]); };
    // After the escape, a number above 4 is a repeat count plus 4. Exactly 4 means no repeat, and
    // one more bit then tells an escaped literal (0) from the end (1).
    for (const auto &t : tokens) {
        if (t.repeats) {
            putsym(escape);
            bits.putnum(t.repeats + 4);
        } else if (t.byte == escape) {
            putsym(escape);
            bits.putnum(4);
            bits.put(0, 1);
            bits.put(t.byte, 8);
        } else {
            putsym(t.byte);
        }
    }
    putsym(escape);
    bits.putnum(4);
    bits.put(1, 1);
    bits.finish();
    return out;
}

// ---------------------------------------------------------- byte pairs (0x46)

namespace {

struct PairCode {
    uint8_t code, left, right;
};

// The data as tokens: a byte value (a literal, or a pair code once pairs
// are made) below 256, or 256 + v for a literal v that must go out escaped
// because v is the escape or a pair code.
using PairTokens = std::vector<uint16_t>;
constexpr uint16_t kEscaped = 256;

// Construct, run, then write. literals_ counts the unescaped literals and is kept in step by
// escapeliterals and replace, since cheapestcode and run weigh the cost of a code by it.
class PairPacker {
public:
    explicit PairPacker(const uint8_t *data, size_t n) : tokens_(data, data + n) {
        for (size_t i = 0; i < n; ++i)
            ++literals_[data[i]];
        // The escape is the rarest value other than 0, which would end the
        // data when escaped.
        escape_ = uint8_t(std::min_element(literals_.begin() + 1, literals_.end()) - literals_.begin());
        taken_[escape_] = true;
        // Marked before pairs are counted, so that no pair can contain the escape value.
        escapeliterals(escape_);
    }

    // Replaces the most frequent adjacent pair by a byte value again and
    // again while that saves bytes: a value still in the data as a literal
    // costs one escape byte per occurrence.
    void run() {
        std::vector<uint32_t> freq(65536);
        // The number of pairs goes out in one byte.
        while (pairs_.size() < 255) {
            countpairs(freq);
            size_t best = size_t(std::max_element(freq.begin(), freq.end()) - freq.begin());
            int code = cheapestcode(uint8_t(best >> 8), uint8_t(best));
            // A replacement saves one byte per pair and costs three table bytes plus one escape
            // per literal of the code's value. With 2 such literals the pair must occur at least 6
            // times.
            if (code < 0 || freq[best] < 3 + literals_[code] + 1)
                break;
            PairCode pc{uint8_t(code), uint8_t(best >> 8), uint8_t(best)};
            taken_[pc.code] = true;
            incomponent_[pc.left] = incomponent_[pc.right] = true;
            // Must come before replace: afterwards the new code tokens would be taken for literals
            // and escaped.
            escapeliterals(pc.code);
            replace(pc);
            pairs_.push_back(pc);
        }
    }

    Bytes write(Bytes out) const {
        out.push_back(escape_);
        out.push_back(uint8_t(pairs_.size()));
        // The entries stand in the order the pairs were made, and a later pair may have an earlier
        // code as a part.
        for (const auto &p : pairs_)
            out.insert(out.end(), {p.code, p.left, p.right});
        for (uint16_t t : tokens_) {
            if (t >= kEscaped)
                out.push_back(escape_);
            // The cast drops the 256 of an escaped token and leaves its literal value.
            out.push_back(uint8_t(t));
        }
        out.push_back(escape_);
        out.push_back(0);
        return out;
    }

private:
    // A run of one token counts its pairs without overlap.
    void countpairs(std::vector<uint32_t> &freq) const {
        std::fill(freq.begin(), freq.end(), 0);
        bool prevcounted = false;
        for (size_t i = 0; i + 1 < tokens_.size(); ++i) {
            uint16_t a = tokens_[i], b = tokens_[i + 1];
            if (a >= kEscaped || b >= kEscaped) {
                prevcounted = false;
                continue;
            }
            // In a a a a the pairs at 0 and 2 count and the one at 1 does not, which is what
            // replace can achieve from left to right.
            if (a == b && prevcounted && tokens_[i - 1] == a) {
                prevcounted = false;
                continue;
            }
            ++freq[(a << 8) | b];
            prevcounted = true;
        }
    }

    // A value that is neither the escape nor a code yet, and that no pair
    // uses as a literal part (it would expand there once it is a code).
    int cheapestcode(uint8_t left, uint8_t right) const {
        int best = -1;
        for (int v = 0; v < 256; ++v) {
            if (taken_[v] || incomponent_[v] || v == left || v == right)
                continue;
            // A literal 0 could not be escaped: escape, 0 ends the data.
            if (v == 0 && literals_[0] > 0)
                continue;
            if (best < 0 || literals_[v] < literals_[best])
                best = v;
        }
        return best;
    }

    void escapeliterals(uint8_t v) {
        if (!literals_[v])
            return;
        for (auto &t : tokens_)
            if (t == v)
                t = uint16_t(kEscaped + v);
        literals_[v] = 0;
    }

    // Compacts the tokens in place; the write index w cannot overtake the read index r.
    void replace(const PairCode &pc) {
        size_t w = 0;
        for (size_t r = 0; r < tokens_.size();) {
            if (r + 1 < tokens_.size() && tokens_[r] == pc.left && tokens_[r + 1] == pc.right) {
                // Parts that are pair codes themselves are not literals, so they are not counted
                // down.
                if (!taken_[pc.left])
                    --literals_[pc.left];
                tokens_[w++] = pc.code;
                r += 2;
                if (!taken_[pc.right])
                    --literals_[pc.right];
            } else {
                tokens_[w++] = tokens_[r++];
            }
        }
        tokens_.resize(w);
    }

    PairTokens tokens_;
    std::array<size_t, 256> literals_{};  // literal tokens of each value
    bool taken_[256] = {};  // the escape and the pair codes
    bool incomponent_[256] = {};
    uint8_t escape_ = 1;
    std::vector<PairCode> pairs_;
};

}  // namespace

Bytes packPairs(const uint8_t *data, size_t n) {
    Bytes out = packedHeader(0x46, n);
    PairPacker packer(data, n);
    packer.run();
    return packer.write(std::move(out));
}

// ------------------------------------------------------ run-length (0x4A)

namespace {

// The count has the six low bits of the command byte.
constexpr size_t kRleMaxCount = 63;

size_t runat(const uint8_t *data, size_t n, size_t i) {
    size_t r = 1;
    while (i + r < n && r < kRleMaxCount && data[i + r] == data[i])
        ++r;
    return r;
}

// Stops where three equal bytes begin, so that they can go out as a run.
size_t samenibbleat(const uint8_t *data, size_t n, size_t i) {
    size_t r = 1;
    while (i + r < n && r < kRleMaxCount && (data[i + r] & 0xF0) == (data[i] & 0xF0) && runat(data, n, i + r) < 3)
        ++r;
    return r;
}

}  // namespace

// The top two bits of a command tell its kind: 00 literals, 01 a run of a new byte, 10 a run of
// the remembered byte, 11 bytes with the same high nibble.
Bytes packRle(const uint8_t *data, size_t n) {
    Bytes out = packedHeader(0x4A, n);
    size_t litstart = 0;
    // The remembered byte starts as 0, so two zeros at the very start already count as a run.
    int runbyte = 0;
    auto flush = [&](size_t upto) {
        while (litstart < upto) {
            size_t k = std::min(kRleMaxCount, upto - litstart);
            out.push_back(uint8_t(k));
            out.insert(out.end(), data + litstart, data + litstart + k);
            litstart += k;
        }
    };
    for (size_t i = 0; i < n;) {
        size_t run = runat(data, n, i);
        // A run of two is taken just for the remembered byte, whose command needs a single byte.
        if (run >= 3 || (run == 2 && data[i] == runbyte)) {
            flush(i);
            if (data[i] == runbyte) {
                out.push_back(uint8_t(0x80 | run));
            } else {
                out.push_back(uint8_t(0x40 | run));
                out.push_back(data[i]);
                runbyte = data[i];
            }
            i += run;
            litstart = i;
            continue;
        }
        size_t same = samenibbleat(data, n, i);
        if (same >= 4) {
            flush(i);
            // 41 42 43 44 goes out as C4 41 23 40: the first byte whole, then the low nibbles in
            // pairs, with 0 for a missing last one.
            out.push_back(uint8_t(0xC0 | same));
            out.push_back(data[i]);
            for (size_t k = 1; k < same; k += 2) {
                uint8_t hi = data[i + k] & 0x0F;
                uint8_t lo = k + 1 < same ? data[i + k + 1] & 0x0F : 0;
                out.push_back(uint8_t((hi << 4) | lo));
            }
            i += same;
            litstart = i;
            continue;
        }
        // The byte stays pending as a literal until the next flush.
        ++i;
    }
    flush(n);
    return out;
}

Bytes packWith(uint8_t method, const Bytes &data) {
    switch (method) {
    case 0x10: return packLz(data.data(), data.size());
    case 0x30:
    case 0x32:
    case 0x34: return packHuff(data.data(), data.size(), method);
    case 0x46: return packPairs(data.data(), data.size());
    case 0x4A: return packRle(data.data(), data.size());
    default: throw std::invalid_argument("unknown packing method");
    }
}

}  // namespace writers
