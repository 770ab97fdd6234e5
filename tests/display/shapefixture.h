// Shape files for the display tests: written in code with the data
// builder's shape writer and held in a memory block, as a loaded file is.
#pragma once

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/core.h"
#include "tools/writers/shapewriter.h"

namespace shapefixture {

// The file's bytes in a block of their own, freed by the memory manager's
// release at the end of each test.
inline ShapeFile *held(const writers::Bytes &bytes) {
    void *block = allocmem("test shapes", static_cast<int32_t>(bytes.size()), 0);
    std::memcpy(block, bytes.data(), bytes.size());
    return static_cast<ShapeFile *>(block);
}

inline ShapeFile *file(const std::vector<writers::ShapeEntrySpec> &entries) {
    return held(writers::writeShapeFile(entries));
}

// An image whose pixel at (x, y) is f(x, y).
inline writers::ShapeBlock image(uint8_t format, uint16_t w, uint16_t h, const std::function<uint32_t(int, int)> &f) {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels.push_back(f(x, y));
    return writers::shapeImage(format, w, h, pixels);
}

inline writers::ShapeEntrySpec entry(const std::string &name, writers::ShapeBlock shape,
                                     std::vector<writers::ShapeBlock> attachments = {}) {
    return {name, std::move(shape), std::move(attachments)};
}

// A single shape, reached by its name in a file of its own.
inline const ShapeHeader *single(writers::ShapeBlock shape) {
    return getshape(file({entry("one_", std::move(shape))}), "one_");
}

}  // namespace shapefixture
