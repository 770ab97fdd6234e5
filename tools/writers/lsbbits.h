// A bit writer for streams read least significant bit first: a field's low
// bit is written first, and each byte fills from its bit 0 up. With no
// output it only counts, so an encoder can price a choice with the same
// code that writes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace writers {

class LsbBitWriter {
public:
    explicit LsbBitWriter(std::vector<uint8_t> *out = nullptr) : out_(out) {}

    // The low n bits of value (n at most 32).
    void put(uint32_t value, int n) {
        for (int i = 0; i < n; ++i)
            putbit((value >> i) & 1);
    }
    // Bits in reading order, as a string of '0' and '1'.
    void putcode(const char *bits) {
        for (; *bits; ++bits)
            putbit(*bits == '1');
    }
    // n copies of one bit.
    void putrun(uint32_t bit, size_t n) {
        if (!out_) {
            count_ += n;
            return;
        }
        for (; n; --n)
            putbit(bit);
    }
    void putbit(uint32_t bit) {
        if (out_) {
            if (count_ % 8 == 0)
                out_->push_back(0);
            out_->back() = uint8_t(out_->back() | (bit & 1) << (count_ % 8));
        }
        ++count_;
    }
    size_t bits() const { return count_; }

private:
    std::vector<uint8_t> *out_;
    size_t count_ = 0;
};

}  // namespace writers
