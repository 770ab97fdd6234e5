/*
 * Builds a reproducible byte stream by joining random-length chunks of different character until
 * the requested size is reached. One Lcg, seeded by the caller, decides the kind of chunk, its
 * length and its contents, so an extra draw anywhere changes the bytes that follow. The chunk
 * writers append exactly n bytes to the shared vector, which keeps the final size exact.
 */
#include "tools/writers/sampledata.h"

#include <algorithm>
#include <cstring>

namespace writers {

namespace {

class Lcg {
public:
    explicit Lcg(uint32_t seed) : state_(seed) {}
    uint32_t next() {
        state_ = state_ * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after few steps, so eight are dropped before
        // below() takes a remainder.
        return state_ >> 8;
    }
    uint32_t below(uint32_t n) { return next() % n; }

private:
    uint32_t state_;
};

void pixels(std::vector<uint8_t> &out, Lcg &rng, size_t n) {
    const size_t width = 64 << rng.below(3);
    const unsigned base = rng.below(256);
    for (size_t i = 0; i < n; ++i) {
        size_t x = i % width, y = i / width;
        unsigned v = (x / 8 + y / 4 + base) & 0xFF;
        if ((x / 16 + y / 16) % 3 == 0)
            v = base;  // flat area
        if (rng.below(16) == 0)
            v = (v + rng.below(5)) & 0xFF;  // noise
        out.push_back(uint8_t(v));
    }
}

void records(std::vector<uint8_t> &out, Lcg &rng, size_t n) {
    int32_t a = int32_t(rng.below(100000)), b = int32_t(rng.below(1000));
    while (n >= 8) {
        // Steps run from -16 to 47, so a drifts upwards while b moves by at most one.
        a += int32_t(rng.below(64)) - 16;
        b += int32_t(rng.below(3)) - 1;
        uint8_t rec[8];
        std::memcpy(rec, &a, 4);
        std::memcpy(rec + 4, &b, 4);
        out.insert(out.end(), rec, rec + 8);
        n -= 8;
    }
    // Fewer than eight bytes are left here; zeros fill them up to n.
    out.insert(out.end(), n, 0);
}

void text(std::vector<uint8_t> &out, Lcg &rng, size_t n) {
    static const char *words[] = {"race ",  "car ",  "track ", "lap ", "time ",  "best ",   "player ",
                                  "speed ", "gear ", "turbo ", "pit ", "wheel ", "engine ", "\n"};
    while (n) {
        const char *w = words[rng.below(sizeof words / sizeof *words)];
        size_t len = std::min(std::strlen(w), n);
        out.insert(out.end(), w, w + len);
        n -= len;
    }
}

}  // namespace

std::vector<uint8_t> gameLikeData(size_t size, uint32_t seed) {
    std::vector<uint8_t> out;
    out.reserve(size);
    Lcg rng(seed);
    while (out.size() < size) {
        // Lengths run from 256 to 8447 before the cut to the space left.
        size_t n = std::min<size_t>(size - out.size(), 256 + rng.below(8192));
        switch (rng.below(8)) {
        case 0:
        case 1:
        case 2: pixels(out, rng, n); break;
        case 3:
        case 4: records(out, rng, n); break;
        case 5: text(out, rng, n); break;
        case 6: out.insert(out.end(), n, 0); break;
        default:
            for (size_t i = 0; i < n; ++i)
                out.push_back(uint8_t(rng.next()));
            break;
        }
    }
    return out;
}

}  // namespace writers
