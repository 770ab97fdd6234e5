// Garbage, truncated and damaged input for the decoders and the pack
// reader. Every buffer is a vector of exactly its size, so that the
// sanitizer build catches a read or write past either end.
#include "core/core.h"
#include "tools/writers/compress.h"
#include "tools/writers/packwriter.h"
#include "tools/writers/sampledata.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

const uint8_t kMethods[] = {0x10, 0x11, 0x30, 0x31, 0x32, 0x34, 0x35, 0x46, 0x47, 0x4A, 0x4B};

// Runs unpack into a buffer of exactly dstlen bytes and checks the result
// against the smaller of the header's size and the buffer.
void decode(const Bytes &packed, size_t dstlen) {
    Bytes src = packed;  // exactly sized
    Bytes dst(dstlen);
    uint32_t size = packedsize(src.data(), src.size());
    uint32_t got = unpack(src.data(), src.size(), dstlen ? dst.data() : nullptr, dstlen);
    ASSERT_LE(got, dstlen);
    // Bit 0 moves the decoders' size field; only bound by the buffer then.
    if (!src.empty() && !(src[0] & 1)) {
        ASSERT_LE(got, size);
    }
}

Bytes randombytes(std::mt19937 &rng, size_t n) {
    Bytes b(n);
    for (auto &x : b)
        x = uint8_t(rng());
    return b;
}

TEST(UnpackRandom, GarbageAfterEveryHeader) {
    std::mt19937 rng(1234);
    for (int round = 0; round < 3000; ++round) {
        Bytes b = randombytes(rng, rng() % 200);
        if (b.size() >= 5) {
            b[0] = kMethods[rng() % sizeof kMethods];
            b[1] = (rng() & 1) ? 0xFB : 0x32;
            b[2] = 0;
            b[3] = uint8_t(rng() % 8);  // up to 2 KB of output
        }
        decode(b, rng() % 2500);
    }
}

// Small valid streams for every method, then every truncation and a few
// thousand single-byte and bit damages of each.
TEST(UnpackRandom, TruncatedAndDamagedStreams) {
    std::mt19937 rng(99);
    const Bytes data = writers::gameLikeData(1500, 21);
    for (uint8_t method : {0x10, 0x30, 0x32, 0x34, 0x46, 0x4A}) {
        SCOPED_TRACE(int(method));
        const Bytes packed = writers::packWith(method, data);
        for (size_t len = 0; len <= packed.size(); ++len)
            decode(Bytes(packed.begin(), packed.begin() + len), data.size());
        for (int round = 0; round < 1500; ++round) {
            Bytes damaged = packed;
            size_t at = 5 + rng() % (damaged.size() - 5);
            if (rng() & 1)
                damaged[at] = uint8_t(rng());
            else
                damaged[at] ^= uint8_t(1 << (rng() % 8));
            decode(damaged, data.size());
            decode(damaged, rng() % data.size());
        }
    }
}

TEST(UnpackRandom, PackReaderOnGarbage) {
    std::mt19937 rng(7);
    const std::vector<writers::PackMember> members = {{"a", Bytes(40, 1)}, {"bb", Bytes(3, 2)}, {"ccc", {}}};
    const Bytes packs[] = {writers::writeBigf(members), writers::writeC0fb(members)};
    auto probe = [](const Bytes &pack) {
        Bytes p = pack;
        for (int index = -1; index < 5; ++index) {
            uint32_t size = 0;
            const uint8_t *m = archivemember(p.data(), p.size(), index, &size);
            if (m) {
                ASSERT_LE(size_t(m - p.data()) + size, p.size());
            }
        }
        for (const char *name : {"a", "BB", "ccc", "d", ""}) {
            uint32_t size = 0;
            const uint8_t *m = archivememberat(p.data(), p.size(), name, &size);
            if (m) {
                ASSERT_LE(size_t(m - p.data()) + size, p.size());
            }
            archiveindexoffset(p.data(), p.size(), name);
        }
    };
    for (const Bytes &pack : packs) {
        for (size_t len = 0; len <= pack.size(); ++len)
            probe(Bytes(pack.begin(), pack.begin() + len));
        for (int round = 0; round < 2000; ++round) {
            Bytes damaged = pack;
            damaged[rng() % damaged.size()] = uint8_t(rng());
            probe(damaged);
        }
    }
    for (int round = 0; round < 2000; ++round) {
        Bytes b = randombytes(rng, rng() % 64);
        if (b.size() >= 4) {
            if (rng() & 1) {
                b[0] = 0xC0;
                b[1] = 0xFB;
            } else {
                b[0] = 'B', b[1] = 'I', b[2] = 'G', b[3] = 'F';
                if (b.size() >= 16)
                    b[12] = b[13] = 0;
            }
        }
        probe(b);
    }
}

}  // namespace
