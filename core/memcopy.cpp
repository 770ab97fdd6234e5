#include "memcopy.h"

#include <bit>
#include <cstring>

#include "cpu.h"

static_assert(std::endian::native == std::endian::little, "the fill patterns are laid down in little-endian order");

namespace {

uintptr_t address(const void *p) { return reinterpret_cast<uintptr_t>(p); }

// Moves size bytes through a local word, so a chunk is read before it is
// written: a forward copy stays correct when the destination is below the
// source.
template <int size>
void moveChunk(uint8_t *&d, const uint8_t *&s, uint32_t &n) {
    uint8_t chunk[size];
    std::memcpy(chunk, s, size);
    std::memcpy(d, chunk, size);
    d += size;
    s += size;
    n -= size;
}

// The 1-, 2- and 4-byte steps towards an 8-aligned address, each taken when
// the address needs it and the count allows: bit k set = a step of 2^k bytes.
uint32_t headSteps(uintptr_t a, uint32_t n) {
    uint32_t steps = 0;
    for (uint32_t size = 1; size <= 4; size <<= 1) {
        if ((a & size) && n >= size) {
            steps |= size;
            a += size;
            n -= size;
        }
    }
    return steps;
}

void forwardCopy(void *dst, const void *src, int32_t count, uintptr_t alignWhen) {
    if (count <= 0)
        return;
    auto *d = static_cast<uint8_t *>(dst);
    auto *s = static_cast<const uint8_t *>(src);
    uint32_t n = static_cast<uint32_t>(count);
    const uint32_t head = (address(d) & alignWhen) ? headSteps(address(d), n) : 0;
    if (head & 1)
        moveChunk<1>(d, s, n);
    if (head & 2)
        moveChunk<2>(d, s, n);
    if (head & 4)
        moveChunk<4>(d, s, n);
    while (n >= 32)
        moveChunk<32>(d, s, n);
    while (n >= 8)
        moveChunk<8>(d, s, n);
    if (n & 4)
        moveChunk<4>(d, s, n);
    if (n & 2)
        moveChunk<2>(d, s, n);
    if (n & 1)
        moveChunk<1>(d, s, n);
}

template <typename Word>
void store(uint8_t *&d, uint32_t &n, Word w) {
    std::memcpy(d, &w, sizeof w);
    d += sizeof w;
    n -= sizeof w;
}

}  // namespace

void fillmem32(void *p, int32_t count, uint32_t pattern) {
    if (count <= 0)
        return;
    auto *d = static_cast<uint8_t *>(p);
    uint32_t n = static_cast<uint32_t>(count);
    const uint32_t head = headSteps(address(d), n);
    if (head & 1)
        store(d, n, static_cast<uint8_t>(pattern));
    if (head & 2)
        store(d, n, static_cast<uint16_t>(pattern));
    if (head & 4)
        store(d, n, pattern);
    // The original took 64-bit stores through the FPU for most patterns and
    // 32-bit stores for the rest; both lay down the same bytes.
    const uint64_t doubled = pattern | uint64_t{pattern} << 32;
    while (n >= 32) {
        for (int i = 0; i < 4; ++i)
            store(d, n, doubled);
    }
    while (n >= 8)
        store(d, n, doubled);
    if (n & 4)
        store(d, n, pattern);
    if (n & 2)
        store(d, n, static_cast<uint16_t>(pattern));
    if (n & 1)
        store(d, n, static_cast<uint8_t>(pattern));
}

void fillmem(void *p, int32_t n, uint8_t byte) { fillmem32(p, n, byte * 0x01010101u); }

void zeromem(void *p, int32_t n) { fillmem32(p, n, 0); }

void copymemword(void *dst, const void *src, int32_t n) { forwardCopy(dst, src, n, 3); }

void copymemfpu(void *dst, const void *src, int32_t n) { forwardCopy(dst, src, n, 7); }

void copymemmmx(void *dst, const void *src, int32_t n) { forwardCopy(dst, src, n, 7); }

void rowopaque8(const void *src, void *dst, int32_t n) { copymemword(dst, src, n); }

void movemem(const void *src, void *dst, int32_t n) {
    if (n <= 0)
        return;
    const uintptr_t s = address(src), d = address(dst);
    if (d > s && d < s + static_cast<uint32_t>(n)) {
        auto *to = static_cast<uint8_t *>(dst);
        auto *from = static_cast<const uint8_t *>(src);
        for (int32_t i = n - 1; i >= 0; --i)
            to[i] = from[i];
        return;
    }
    if (Cpu_gHasMmx)
        copymemmmx(dst, src, n);
    else if (Cpu_gFamily5)
        copymemfpu(dst, src, n);
    else
        copymemword(dst, src, n);
}
