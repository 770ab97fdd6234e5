#include "memcopy.h"

#include <bit>
#include <cstring>
#include <cwchar>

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

// The 32-, 8-, 4-, 2- and 1-byte passes of the original copiers, each chunk
// read before it is written. Only a destination that overlaps the source
// from above tells them from memmove: the passes then repeat source bytes
// they have already overwritten.
void chunkedCopy(uint8_t *d, const uint8_t *s, uint32_t n, uintptr_t alignWhen) {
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

bool overlapsFromAbove(uintptr_t d, uintptr_t s, uint32_t n) { return d > s && d - s < n; }

void forwardCopy(void *dst, const void *src, int32_t count, uintptr_t alignWhen) {
    if (count <= 0)
        return;
    auto *d = static_cast<uint8_t *>(dst);
    auto *s = static_cast<const uint8_t *>(src);
    const uint32_t n = static_cast<uint32_t>(count);
    // With the destination below the source, or apart from it, every chunk
    // reads bytes not yet written: the result is memmove's.
    if (!overlapsFromAbove(address(d), address(s), n))
        std::memmove(d, s, n);
    else
        chunkedCopy(d, s, n, alignWhen);
}

// The pattern over n bytes at d (4-aligned when n is 4 or more), its byte
// k at every offset of the form 4i + k: what the original's 8-, 4- and
// 2-byte stores lay down. The C library's wide-character fill stores 32-bit
// units in exactly that order, at memset's speed.
void periodicFill(uint8_t *d, uint32_t n, uint32_t pattern) {
    static_assert(sizeof(wchar_t) == 4, "wmemset must store 32-bit units");
    const uint32_t words = n / 4;
    if (words)
        std::wmemset(reinterpret_cast<wchar_t *>(d), static_cast<wchar_t>(pattern), words);
    if (n & 2)
        std::memcpy(d + 4 * words, &pattern, 2);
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
    // Four equal bytes land the same whatever the alignment of each store.
    if (pattern == (pattern & 0xFF) * 0x01010101u) {
        std::memset(p, int(pattern & 0xFF), size_t(count));
        return;
    }
    auto *d = static_cast<uint8_t *>(p);
    uint32_t n = static_cast<uint32_t>(count);
    // Towards an 8-aligned address: the low byte alone at an odd address, the
    // low two bytes at 4k + 2, the whole pattern at 8k + 4.
    const uint32_t head = headSteps(address(d), n);
    if (head & 1)
        store(d, n, static_cast<uint8_t>(pattern));
    if (head & 2)
        store(d, n, static_cast<uint16_t>(pattern));
    if (head & 4)
        store(d, n, pattern);
    // Then 8-, 4- and 2-byte stores of the pattern from there on (an 8-aligned
    // address unless fewer than 4 bytes are left), and a last odd byte that is
    // the pattern's low byte again.
    periodicFill(d, n & ~1u, pattern);
    if (n & 1)
        d[n - 1] = static_cast<uint8_t>(pattern);
}

void fillmem(void *p, int32_t n, uint8_t byte) { fillmem32(p, n, byte * 0x01010101u); }

void zeromem(void *p, int32_t n) { fillmem32(p, n, 0); }

void copymemword(void *dst, const void *src, int32_t n) { forwardCopy(dst, src, n, 3); }

void copymemfpu(void *dst, const void *src, int32_t n) { forwardCopy(dst, src, n, 7); }

void copymemmmx(void *dst, const void *src, int32_t n) { forwardCopy(dst, src, n, 7); }

void rowopaque8(const void *src, void *dst, int32_t n) { copymemword(dst, src, n); }

// Backwards byte by byte when the destination overlaps the source from
// above, else the forward copier the processor flags choose: either way each
// byte ends up as memmove puts it.
void movemem(const void *src, void *dst, int32_t n) {
    if (n > 0)
        std::memmove(dst, src, size_t(n));
}
