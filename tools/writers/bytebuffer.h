// A growing little-endian byte image for the writers of the game's files:
// fields appended in order, patched in place once a later offset is known.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace writers {

class ByteWriter {
public:
    std::vector<uint8_t> bytes;

    size_t size() const { return bytes.size(); }
    void u8(uint32_t v) { bytes.push_back(uint8_t(v)); }
    void u16(uint32_t v) { put(v, 2); }
    void u32(uint32_t v) { put(v, 4); }
    void i16(int32_t v) { put(uint32_t(v), 2); }
    void i32(int32_t v) { put(uint32_t(v), 4); }
    void append(const std::vector<uint8_t> &more) { bytes.insert(bytes.end(), more.begin(), more.end()); }
    void text(const char *s, size_t n) { bytes.insert(bytes.end(), s, s + n); }
    void zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
    void align(size_t n) {
        while (bytes.size() % n)
            bytes.push_back(0);
    }
    void patch16(size_t at, uint32_t v) { set(at, v, 2); }
    void patch32(size_t at, uint32_t v) { set(at, v, 4); }

private:
    void put(uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
    }
    void set(size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            bytes[at + i] = uint8_t(v >> (8 * i));
    }
};

// Writes the bytes as the whole file; false when it cannot be written.
bool saveBytes(const std::string &path, const std::vector<uint8_t> &data);

}  // namespace writers
